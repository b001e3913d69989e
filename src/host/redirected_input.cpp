/*
 * Callers fill inputSpace, report the count to inputRead, then drain by byte or block through one
 * shared position until wantsMoreInput holds.
 */
#include "host/redirected_input.hpp"

#include <algorithm>

namespace veltrane {

bool wantsMoreInput(const RedirectedInput& input) { return !input.ended && input.at == input.length; }

std::span<char> inputSpace(RedirectedInput& input) { return input.bytes; }

void inputRead(RedirectedInput& input, std::size_t got) {
    // Restarting at 0 drops bytes not yet handed out, so read only once wantsMoreInput is true.
    input.at = 0;
    input.length = got;
    if (got == 0) input.ended = true;
}

std::optional<StreamInput> nextInputByte(RedirectedInput& input) {
    if (input.at < input.length) return StreamInput{StreamInputKind::byte, static_cast<std::uint8_t>(input.bytes[input.at++])};
    if (input.ended) return StreamInput{StreamInputKind::endOfInput, 0};
    return std::nullopt;
}

std::string_view waitingInputBytes(const RedirectedInput& input) {
    return {input.bytes.data() + input.at, input.length - input.at};
}

void takeInputBytes(RedirectedInput& input, std::size_t count) {
    // Clamped, or the unsigned difference would wrap: with 3 bytes left, a count of 10 takes 3.
    input.at += std::min(count, input.length - input.at);
}

}  // namespace veltrane
