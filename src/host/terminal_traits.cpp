#include "host/terminal_traits.hpp"

#include <string_view>

namespace veltrane {
namespace {

bool contains(const char* text, const char* part) { return text != nullptr && std::string_view(text).find(part) != std::string_view::npos; }

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; i < part.size() && same; ++i) same = lowerAscii(text[at + i]) == lowerAscii(part[i]);
        if (same) return true;
    }
    return false;
}

bool nonEmpty(const char* text) { return text != nullptr && *text != '\0'; }

// The locale that decides the character set, as the C library picks it.
const char* characterLocale(const TraitSources& sources) {
    if (nonEmpty(sources.lcAll)) return sources.lcAll;
    if (nonEmpty(sources.lcCtype)) return sources.lcCtype;
    if (nonEmpty(sources.lang)) return sources.lang;
    return nullptr;
}

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

CursorShapeControl cursorShapesOf(const char* term) {
    if (term == nullptr) return CursorShapeControl::none;
    const std::string_view name(term);
    if (name == "linux" || startsWith(name, "linux-")) return CursorShapeControl::linux;
    // Families known to take DECSCUSR; their TERM names come with suffixes
    // (xterm-256color, tmux-256color, alacritty-direct, foot-extra).
    for (std::string_view family : {"xterm", "screen", "tmux", "rxvt", "vte", "alacritty", "kitty", "foot"}) {
        if (startsWith(name, family)) return CursorShapeControl::decscusr;
    }
    // Elsewhere an unknown DECSCUSR shows as a stray "q": send no shapes.
    return CursorShapeControl::none;
}

// Terminals known to erase in the current background: xterm and those that
// follow it (VTE, Konsole, kitty, Windows Terminal and xterm.js all call
// themselves xterm-something), rxvt, the Linux console, tmux (which keeps the
// background of what it erases whatever the terminal outside it does),
// Alacritty and foot. GNU screen erases in the default colours unless told
// otherwise ("defbce"), so screen and screen-256color (also what older tmux
// sets) take the slow path, as does any TERM not named here.
bool erasesInBackground(const char* term) {
    if (term == nullptr) return false;
    const std::string_view name(term);
    for (std::string_view family : {"xterm", "vte", "gnome", "konsole", "rxvt", "linux", "tmux", "alacritty", "foot"}) {
        if (startsWith(name, family)) return true;
    }
    return false;
}

}  // namespace

TerminalTraits traitsFrom(const TraitSources& sources) {
    TerminalTraits traits;
    traits.trueColour = contains(sources.colorTerm, "truecolor") || contains(sources.colorTerm, "24bit");
    // The convention: present and not empty, whatever the value.
    traits.colours = !nonEmpty(sources.noColor);
    const char* locale = characterLocale(sources);
    traits.utf8 = locale != nullptr && (containsIgnoringCase(locale, "UTF-8") || containsIgnoringCase(locale, "UTF8"));
    traits.cursorShapes = cursorShapesOf(sources.term);
    traits.erasesInBackground = erasesInBackground(sources.term);
    return traits;
}

bool terminalPlacesCursor(const char* term) { return nonEmpty(term) && std::string_view(term) != "dumb"; }

}  // namespace veltrane
