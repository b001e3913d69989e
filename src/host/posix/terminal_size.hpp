#pragma once
// The terminal on a descriptor: its size, and its traits from this process's
// environment.
#include "host/terminal_traits.hpp"

namespace veltrane {

// The size of terminal `fd` as rows and columns, 25 by 80 when it cannot
// be told.
struct TerminalSize {
    int rows = 25;
    int columns = 80;
};
TerminalSize terminalSizeOf(int fd);

// The traits of the terminal on `fd`, from this process's environment.
TerminalTraits traitsOfTerminal(int fd);

}  // namespace veltrane
