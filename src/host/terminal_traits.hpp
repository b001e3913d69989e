#pragma once
// What this terminal can do, from its environment and its size.
#include <cstdint>

namespace veltrane {

enum class CursorShapeControl : std::uint8_t {
    none,     // an unknown terminal: never send cursor shapes
    decscusr, // xterm and its kind: CSI Ps SP q
    linux,    // the Linux console: CSI ? n c
};

struct TerminalTraits {
    bool trueColour = false;  // COLORTERM truecolor or 24bit
    bool colours = true;      // false under NO_COLOR: blink only, the terminal's own colours
    bool utf8 = true;
    CursorShapeControl cursorShapes = CursorShapeControl::decscusr;
    // An erase fills with the current background colour (bce), so one erase
    // leaves every cell a black blank; elsewhere blanks are painted one by one.
    bool erasesInBackground = false;
    int rows = 25;            // the terminal's size
    int columns = 80;
};

// The environment entries the traits come from (null when unset).
struct TraitSources {
    const char* colorTerm = nullptr;  // COLORTERM
    const char* lcAll = nullptr;      // LC_ALL
    const char* lcCtype = nullptr;    // LC_CTYPE
    const char* lang = nullptr;       // LANG
    const char* term = nullptr;       // TERM
    const char* noColor = nullptr;    // NO_COLOR
};

// Colour depth, character set, cursor-shape dialect and erasing; rows and
// columns are left at their defaults.
TerminalTraits traitsFrom(const TraitSources& sources);

// Whether a terminal of this TERM (null when unset) can place the cursor;
// one that cannot gets the plain stream of redirected output.
bool terminalPlacesCursor(const char* term);

}  // namespace veltrane
