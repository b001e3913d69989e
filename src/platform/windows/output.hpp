#pragma once
// Every byte for standard output, whether the console or a file or pipe; a
// write that fails ends the run the way its failure asks.
#include <cstddef>
#include <string_view>

namespace veltrane {

// All of `bytes` to the console (a frame, the bell).
void writeAllToTerminal(std::string_view bytes);

// At least one byte of `bytes` (non-empty) to standard output; returns how
// many. `toTerminal` tells a console gone from a failed redirected output.
std::size_t writeSomeToOutput(std::string_view bytes, bool toTerminal);

}  // namespace veltrane
