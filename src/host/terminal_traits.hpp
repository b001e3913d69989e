#pragma once
// What this terminal can do, from its environment and its size.
#include "host/render.hpp"

namespace veltrane {

// The environment entries the traits come from (null when unset).
struct TraitSources {
    const char* colorTerm = nullptr;  // COLORTERM
    const char* lcAll = nullptr;      // LC_ALL
    const char* lcCtype = nullptr;    // LC_CTYPE
    const char* lang = nullptr;       // LANG
    const char* term = nullptr;       // TERM
};

// Colour depth, character set and cursor-shape dialect; rows and columns
// are left at their defaults.
TerminalTraits traitsFrom(const TraitSources& sources);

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
