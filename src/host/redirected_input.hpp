#pragma once
// Redirected standard input, read a buffer at a time and handed out a byte
// at a time.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "console/host_port.hpp"

namespace veltrane {

struct RedirectedInput {
    std::array<char, 16 * 1024> bytes{};
    std::size_t at = 0;
    std::size_t length = 0;
    bool ended = false;
};

// Whether the bytes read before are used up and more may come: only then is
// the input read again.
bool wantsMoreInput(const RedirectedInput& input);
// Where the next read goes, and what it brought: `got` bytes, 0 at the end.
std::span<char> inputSpace(RedirectedInput& input);
void inputRead(RedirectedInput& input, std::size_t got);

// The next byte, or the end; none while a read is still to come.
std::optional<StreamInput> nextInputByte(RedirectedInput& input);

// The bytes read and not yet handed out, and handing out the first `count`
// of them at once.
std::string_view waitingInputBytes(const RedirectedInput& input);
void takeInputBytes(RedirectedInput& input, std::size_t count);

}  // namespace veltrane
