#include "terminal/known_terminals.hpp"

#include <array>

namespace veltrane {
namespace {

constexpr auto linuxShapes = CursorShapeControl::linux;
constexpr auto rxvtPalette = CursorColourControl::rxvtPalette;
constexpr auto vteMarker = TerminalMarker::vteVersion;

// Only what differs from a row's defaults is written. Where the cursor style
// is 2: CSI 0 SP q is a blinking block there, and its own shape is steady.
// Where the cursor colour is kept: once OSC 12 has set it, most VTE terminals
// draw the block as a solid cell of that colour and hide the character under
// it, where VTE's own cursor (the cell's colours reversed) shows on the black cells.
constexpr std::array rows{
    // The Linux console: its own cursor form (kernel vga-softcursor.rst, terminfo linux).
    KnownTerminal{.family = "linux", .cursorShapes = linuxShapes, .erasesInBackground = true},
    // xterm 379 under Xvfb, and those calling themselves xterm-something (kitty 0.26.5, Konsole,
    // Windows Terminal, xterm.js).
    KnownTerminal{.family = "xterm", .erasesInBackground = true},
    // VTE 0.70.6 in LXTerminal, xfce4-terminal, GNOME Terminal, Sakura and Terminator under Xvfb, and
    // through its widget.
    KnownTerminal{.family = "vte", .marker = vteMarker, .erasesInBackground = true, .zeroIsOwnCursorStyle = true,
                  .keepsOwnCursorColour = true},
    // GNOME Terminal's own TERM: VTE 0.70.6, as above.
    KnownTerminal{.family = "gnome", .erasesInBackground = true, .zeroIsOwnCursorStyle = true,
                  .keepsOwnCursorColour = true},
    // Konsole 22.12.3 under Xvfb.
    KnownTerminal{.family = "konsole", .marker = TerminalMarker::konsoleVersion, .erasesInBackground = true,
                  .zeroIsOwnCursorStyle = true},
    // rxvt-unicode 9.30 under Xvfb: an unset cursor is drawn in the default foreground, given back by its
    // palette number (COLORFGBG), else as the terminal reports it.
    KnownTerminal{.family = "rxvt", .erasesInBackground = true, .ownCursorStyle = 2, .cursorColours = rxvtPalette,
                  .cursorColoursByAnswer = CursorColourControl::rxvtForeground},
    // mlterm 3.9.0 under Xvfb: takes no OSC 12, and draws its underline cursor in the default foreground.
    KnownTerminal{.family = "mlterm", .ownCursorStyle = 2,
                  .cursorColoursByAnswer = CursorColourControl::mltermForeground},
    // st 0.9 under Xvfb (its entry says bce).
    KnownTerminal{.family = "st"},
    // Alacritty 0.11.0 under Xvfb: keypad Enter sends LF.
    KnownTerminal{.family = "alacritty", .erasesInBackground = true, .keypadEnter = '\n'},
    // kitty 0.26.5 under Xvfb sets xterm-kitty (the xterm row); its own name takes DECSCUSR.
    KnownTerminal{.family = "kitty"},
    // foot: DECSCUSR and bce from its own terminfo entry and manual; not measured here.
    KnownTerminal{.family = "foot", .erasesInBackground = true},
    // tmux 3.3a in a pane: keeps the background of what it erases whatever the terminal outside does (its
    // entry leaves bce out); keypad Enter reaches a program outside keypad mode as LF (send-keys KPEnter).
    KnownTerminal{.family = "tmux", .erasesInBackground = true, .keypadEnter = '\n'},
    // GNU screen 4.9 in a tmux pane: erases in the default colours unless told (defbce); passes the keypad
    // in its keypad forms (send-keys KPEnter gave SS3 M, Enter everywhere). Its TERM is also tmux's where
    // the tmux entries are missing (and older tmux's always): LF as in tmux.
    KnownTerminal{.family = "screen", .keypadEnter = '\n'},
};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::span<const KnownTerminal> knownTerminals() { return rows; }

bool ofFamily(std::string_view name, std::string_view family) {
    if (!name.starts_with(family)) return false;
    return name.size() == family.size() || !isLetter(name[family.size()]);
}

const KnownTerminal* knownTerminalOf(const char* term) {
    if (term == nullptr) return nullptr;
    for (const KnownTerminal& row : rows)
        if (ofFamily(term, row.family)) return &row;
    return nullptr;
}

const KnownTerminal* markedTerminal(const TraitSources& sources) {
    const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
    for (const KnownTerminal& row : rows) {
        if ((row.marker == TerminalMarker::vteVersion && set(sources.vteVersion)) ||
            (row.marker == TerminalMarker::konsoleVersion && set(sources.konsoleVersion)))
            return &row;
    }
    return nullptr;
}

bool lineFeedIsEnter(const char* term) {
    const KnownTerminal* row = knownTerminalOf(term);
    return row != nullptr && row->keypadEnter == '\n';
}

}  // namespace veltrane
