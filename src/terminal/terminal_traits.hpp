#pragma once
// What this terminal can do, from its environment and its size.
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/terminal_description.hpp"

namespace veltrane {

enum class CursorShapeControl : std::uint8_t {
    none,     // an unknown terminal: never send cursor shapes
    decscusr, // xterm and its kind: CSI Ps SP q
    linux,    // the Linux console: CSI ? n c
};

enum class CursorColourControl : std::uint8_t {
    none,   // the terminal's own cursor colour, untouched
    xterm,  // OSC 12 sets it, OSC 112 gives the terminal's own back
    // rxvt-unicode: OSC 12 sets it, and nothing gives the unset colour back,
    // so the exit sets the default foreground (its palette number from
    // COLORFGBG), the colour rxvt draws an unset cursor in.
    rxvtPalette,
    // rxvt-unicode where COLORFGBG does not tell: OSC 12 sets it, and the
    // exit sets the default foreground as the terminal reported it at start.
    rxvtForeground,
    // mlterm: takes no OSC 12 and draws its underline cursor in the default
    // foreground, so that colour (OSC 10) is set instead, and given back as
    // the terminal reported it at start.
    mltermForeground,
};

struct TerminalTraits {
    bool trueColour = false;  // COLORTERM truecolor or 24bit
    bool colours = true;      // false under NO_COLOR: blink only, the terminal's own colours
    bool utf8 = true;
    CursorShapeControl cursorShapes = CursorShapeControl::decscusr;
    // With decscusr: the DECSCUSR parameter that gives the terminal's own
    // shape back at exit (0 where the terminal reads 0 as its own setting).
    int defaultCursorStyle = 0;
    // An erase fills with the current background colour (bce), so one erase
    // leaves every cell a black blank; elsewhere blanks are painted one by one.
    bool erasesInBackground = false;
    // The cursor drawn in the typing colour, where the default one (the
    // profile's foreground) can vanish on the black cells.
    CursorColourControl cursorColours = CursorColourControl::none;
    int defaultForeground = 0;  // with rxvtPalette: the palette number to give back
    // Where nothing else sets the cursor colour, the terminal is asked for its
    // default foreground at start: the control its answer gives (none: not asked).
    CursorColourControl cursorColoursByAnswer = CursorColourControl::none;
    std::string savedForeground;  // with rxvtForeground and mltermForeground: the colour to give back, "rgb:r/g/b"
    // The terminal draws blinking cells blinking; where it does not (xterm.js),
    // the host loop draws the blink, unless blinking is to be shown steady
    // (a page that asks for reduced motion).
    bool blinksItself = true;
    bool blinksSteady = false;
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
    const char* colorFgBg = nullptr;  // COLORFGBG: "foreground;background" palette numbers, rxvt's convention
    const char* vteVersion = nullptr; // VTE_VERSION: set by every terminal built on VTE, whatever TERM says
    const char* konsoleVersion = nullptr;  // KONSOLE_VERSION: set by Konsole
};

// Colour depth, character set, cursor-shape dialect, cursor colour and
// erasing, in three steps: what the terminal's description says (Ss, Se, Cs,
// Cr, bce), then its row among the known terminals, then the defaults. Rows
// and columns are left at their defaults.
TerminalTraits traitsFrom(const TraitSources& sources, const TerminalDescription& description = {});

// Whether a terminal of this TERM (null when unset) can place the cursor;
// one that cannot gets the plain stream of redirected output.
bool terminalPlacesCursor(const char* term);

}  // namespace veltrane
