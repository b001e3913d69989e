#pragma once
// The terminfo entry of a terminal, found where ncurses looks for it and
// read from its file.
#include "terminal/terminal_description.hpp"

namespace veltrane {

// The description of terminal type `term` (a TERM value): the capabilities
// the host asks for, or found false when there is no readable entry (or no
// name, or a name that is no entry's file name).
TerminalDescription readTerminalDescription(const char* term);

}  // namespace veltrane
