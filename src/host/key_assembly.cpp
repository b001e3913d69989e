#include "host/key_assembly.hpp"

#include <algorithm>

#include "host/key_decoder.hpp"

namespace veltrane {
namespace {

// Past its own deadline by this much, a decoder that still asks for more
// bytes is not going to decide: the bytes are swallowed like an unknown
// sequence rather than waited on forever.
constexpr std::chrono::milliseconds undecidedGrace{200};
// A decoder that decides only once its deadline has strictly passed.
constexpr std::chrono::milliseconds decideMoment{2};

void dropPending(KeyAssembly& assembly, std::size_t count) {
    count = std::min(count, assembly.pending.size());
    assembly.pending.erase(0, count);
    assembly.arrivals.erase(assembly.arrivals.begin(), assembly.arrivals.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace

void addBytes(KeyAssembly& assembly, std::string_view bytes, HostClock::time_point now) {
    assembly.pending.append(bytes);
    assembly.arrivals.insert(assembly.arrivals.end(), bytes.size(), now);
}

void decodePending(KeyAssembly& assembly, HostClock::time_point now) {
    while (!assembly.pending.empty()) {
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - assembly.arrivals.front());
        const KeyDecoding decoding = decodeKey(assembly.pending, since);
        if (decoding.outcome == DecodeOutcome::needMoreBytes) {
            if (since < decodeDeadline(assembly.pending) + undecidedGrace) return;
            dropPending(assembly, assembly.pending.size());
            return;
        }
        if (decoding.outcome == DecodeOutcome::key) assembly.typeAhead.push_back(decoding.key);
        // Always move on by at least one byte, so no answer can stall the loop.
        dropPending(assembly, std::max<std::size_t>(decoding.consumed, 1));
    }
}

std::optional<HostClock::time_point> nextDecodeTime(const KeyAssembly& assembly, HostClock::time_point now) {
    if (assembly.pending.empty()) return std::nullopt;
    const HostClock::time_point deadline = assembly.arrivals.front() + decodeDeadline(assembly.pending);
    if (now < deadline) return deadline;
    if (now < deadline + decideMoment) return deadline + decideMoment;
    return deadline + undecidedGrace;
}

void discardKeys(KeyAssembly& assembly) {
    assembly.pending.clear();
    assembly.arrivals.clear();
    assembly.typeAhead.clear();
}

}  // namespace veltrane
