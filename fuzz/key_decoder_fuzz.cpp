// The key decoder on any bytes at any time: it decides the first key of
// what is pending, uses up at least one byte and at most all of them, and
// asks for more only before its own deadline.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/key_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::chrono::milliseconds elapsed{(data[0] << 8 | data[1]) % 2000};
    std::string_view pending(reinterpret_cast<const char*>(data) + 2, size - 2);
    while (!pending.empty()) {
        const veltrane::KeyDecoding decoding = veltrane::decodeKey(pending, elapsed);
        if (decoding.outcome == veltrane::DecodeOutcome::needMoreBytes) {
            if (elapsed >= decoding.deadline) std::abort();  // would wait past its own deadline
            // Whatever comes next, the deadline decides: the same bytes later are decided.
            const auto late = veltrane::decodeKey(pending, decoding.deadline);
            if (late.outcome == veltrane::DecodeOutcome::needMoreBytes) std::abort();
            return 0;
        }
        if (decoding.consumed == 0 || decoding.consumed > pending.size()) std::abort();
        pending.remove_prefix(decoding.consumed);
    }
    return 0;
}
