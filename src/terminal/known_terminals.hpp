#pragma once
// What the terminals measured do, where their descriptions say nothing or
// say wrong: one row per terminal family, every question about a terminal
// ("do we set its cursor colour?", "is its LF Enter?") answered by its row.
#include <cstdint>
#include <span>
#include <string_view>

#include "terminal/terminal_traits.hpp"

namespace veltrane {

// An environment entry a terminal sets whatever TERM says.
enum class TerminalMarker : std::uint8_t { none, vteVersion, konsoleVersion };

struct KnownTerminal {
    // The family's TERM: the name itself, or the name and a suffix that
    // starts with anything but a letter (xterm-256color, screen.xterm,
    // linux2.6; "st" is not the start of "stterm").
    std::string_view family;
    // Where this marker is set, this row says how the cursor looks, whatever
    // the row of TERM says (which may be a multiplexer's inside it).
    TerminalMarker marker = TerminalMarker::none;
    // Where the description has no cursor style capability (Ss).
    CursorShapeControl cursorShapes = CursorShapeControl::decscusr;
    // Measured to erase in the current background, whatever the description says (bce).
    bool erasesInBackground = false;
    // The DECSCUSR parameter of the terminal's own shape, where the description
    // has no plain reset (Se); its own shape is what the exit gives back.
    int ownCursorStyle = 0;
    // CSI 0 SP q gives the user's own shape back, whatever Se says.
    bool zeroIsOwnCursorStyle = false;
    // The cursor colour where the description has no set and reset (Cs, Cr):
    // rxvtPalette where COLORFGBG tells the foreground.
    CursorColourControl cursorColours = CursorColourControl::none;
    // Never set the cursor colour, whatever the description says.
    bool keepsOwnCursorColour = false;
    // Where nothing else set the cursor colour: the control taken once the
    // terminal has answered the foreground query at start; none: not asked.
    CursorColourControl cursorColoursByAnswer = CursorColourControl::none;
    // What its keypad Enter sends outside keypad mode: CR, or LF.
    char keypadEnter = '\r';
};

// Every row, first match first.
std::span<const KnownTerminal> knownTerminals();

// Whether TERM `name` is of `family`, by the one rule above.
bool ofFamily(std::string_view name, std::string_view family);

// The row of this TERM (null when unset or unknown).
const KnownTerminal* knownTerminalOf(const char* term);

// The row whose marker the environment sets (null when none).
const KnownTerminal* markedTerminal(const TraitSources& sources);

// Whether the terminal of this TERM (null when unset) sends LF for keypad
// Enter, so that a LF it sends is read as Enter; elsewhere LF is Ctrl+J.
bool lineFeedIsEnter(const char* term);

}  // namespace veltrane
