#pragma once
// Every byte the host writes goes through one write loop, so a short write,
// an interrupted call or a full non-blocking descriptor never loses or
// repeats a byte; a write that fails ends the run the way its failure asks.
#include <cstddef>
#include <string_view>

namespace veltrane {

// All of `bytes` to the terminal on standard output (a frame, the bell).
void writeAllToTerminal(std::string_view bytes);

// At least one byte of `bytes` (non-empty) to standard output; returns how
// many. `toTerminal` tells a hung-up terminal from a failed redirected output.
std::size_t writeSomeToOutput(std::string_view bytes, bool toTerminal);

}  // namespace veltrane
