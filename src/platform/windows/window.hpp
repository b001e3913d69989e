#pragma once
// The console's window: its size, and its traits from this process's
// environment.
#include <windows.h>

#include "host/frames.hpp"
#include "terminal/terminal_traits.hpp"

namespace veltrane {

// The console's visible window; 25 by 80 when it cannot be told.
WindowSize windowSize(HANDLE output);

// The traits of the console on `output`, its size among them.
TerminalTraits windowTraits(HANDLE output);

}  // namespace veltrane
