#pragma once
// The terminfo entry of a terminal, read through the system's terminfo
// library.
#include "host/terminal_description.hpp"

namespace veltrane {

// The description of terminal type `term` (a TERM value): the capabilities
// the host asks for, or found false when there is no entry (or no name).
TerminalDescription readTerminalDescription(const char* term);

}  // namespace veltrane
