#pragma once
// The terminal's window on a descriptor: its size, and its traits from this
// process's environment and the terminal's description.
#include "host/frames.hpp"
#include "terminal/terminal_traits.hpp"

namespace veltrane {

// The size of the terminal on `fd`; 25 by 80 when it cannot be told.
WindowSize windowSize(int fd);

// The traits of the terminal on `fd`, its size among them.
TerminalTraits windowTraits(int fd, const TerminalDescription& description);

}  // namespace veltrane
