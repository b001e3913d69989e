#include "terminal/terminal_traits.hpp"

#include <cctype>
#include <optional>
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

// A TERM of this family: the name itself or the name and a suffix
// (xterm-256color, tmux-256color, alacritty-direct, st-256color); "st" is
// not the start of "stterm" or "sun".
bool ofFamily(std::string_view name, std::string_view family) {
    if (!startsWith(name, family)) return false;
    if (name.size() == family.size() || family.size() > 2) return true;
    return name[family.size()] == '-';
}

CursorShapeControl cursorShapesOf(const char* term, const TerminalDescription& description) {
    if (term == nullptr) return CursorShapeControl::none;
    const std::string_view name(term);
    if (name == "linux" || startsWith(name, "linux-")) return CursorShapeControl::linux;
    // The description's cursor style capability, where it has one.
    if (description.found && describedString(description, "Ss") != nullptr) return CursorShapeControl::decscusr;
    // Families known to take DECSCUSR though their entries may not say so.
    for (std::string_view family :
         {"xterm", "screen", "tmux", "rxvt", "vte", "alacritty", "kitty", "foot", "st", "mlterm", "konsole", "gnome"}) {
        if (ofFamily(name, family)) return CursorShapeControl::decscusr;
    }
    // Elsewhere an unknown DECSCUSR shows as a stray "q": send no shapes.
    return CursorShapeControl::none;
}

// The DECSCUSR parameter that gives the terminal's own cursor shape back.
// CSI 0 SP q is "the default" to the standard, but xterm, rxvt-unicode and
// mlterm draw it as a blinking block where their own default is steady. So:
// VTE and Konsole read 0 as the user's own setting, whatever TERM they run
// under (the xterm-256color entry says Se=\E[2 q, which would make GNOME
// Terminal's blinking default steady); elsewhere the description's Se where
// it is a plain DECSCUSR (xterm's \E[2 q, alacritty's \E[0 q); rxvt and
// mlterm, whose entries have none, a steady block, their own default; 0
// otherwise.
int defaultCursorStyleOf(const TraitSources& sources, const TerminalDescription& description) {
    if (nonEmpty(sources.vteVersion) || nonEmpty(sources.konsoleVersion)) return 0;
    if (description.found) {
        if (const std::string* reset = describedString(description, "Se")) {
            const std::string_view text(*reset);
            if (text.size() == 5 && startsWith(text, "\x1b[") && text[2] >= '0' && text[2] <= '6' &&
                text.substr(3) == " q")
                return text[2] - '0';
        }
    }
    if (sources.term != nullptr && (ofFamily(sources.term, "rxvt") || ofFamily(sources.term, "mlterm"))) return 2;
    return 0;
}

// A terminal erases in the current background when its description says bce,
// or when it is one of those measured to do so whatever their description
// says (kitty's entry leaves bce out, tmux-256color's too): xterm and those that
// follow it (VTE, Konsole, kitty, Windows Terminal and xterm.js all call
// themselves xterm-something), rxvt, the Linux console, tmux (which keeps the
// background of what it erases whatever the terminal outside it does),
// Alacritty and foot. GNU screen erases in the default colours unless told
// otherwise ("defbce"), so screen and screen-256color (also what older tmux
// sets) take the slow path, as does any TERM not named here.
bool erasesInBackground(const char* term, const TerminalDescription& description) {
    if (description.found && description.erasesInBackground) return true;
    if (term == nullptr) return false;
    const std::string_view name(term);
    for (std::string_view family : {"xterm", "vte", "gnome", "konsole", "rxvt", "linux", "tmux", "alacritty", "foot"}) {
        if (startsWith(name, family)) return true;
    }
    return false;
}

// The palette number of the foreground in COLORFGBG ("0;default;15" or
// "0;15"); nullopt when it is not a number from 0 to 15.
std::optional<int> foregroundOfColorFgBg(const char* value) {
    if (value == nullptr) return std::nullopt;
    const std::string_view text(value);
    const std::string_view first = text.substr(0, text.find(';'));
    if (first.empty() || first.size() > 2 || first.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const int number = first.size() == 1 ? first[0] - '0' : (first[0] - '0') * 10 + (first[1] - '0');
    if (number > 15) return std::nullopt;
    return number;
}

// Where the cursor colour can be set and given back: a description with
// both the set and the reset (xterm, VTE under xterm-256color, Alacritty),
// or rxvt-unicode, whose default foreground COLORFGBG tells.
// VTE is left out whatever its description says: once OSC 12 has set its
// cursor colour, most VTE terminals draw the block as a solid cell of that
// colour and hide the character under it, while VTE's own cursor (the
// cell's colours reversed) shows on the black cells as it is.
void decideCursorColours(TerminalTraits& traits, const TraitSources& sources, const TerminalDescription& description) {
    if (!traits.colours || sources.term == nullptr || nonEmpty(sources.vteVersion)) return;
    if (description.found && describedString(description, "Cs") != nullptr &&
        describedString(description, "Cr") != nullptr) {
        traits.cursorColours = CursorColourControl::xterm;
        return;
    }
    if (ofFamily(sources.term, "rxvt")) {
        if (const std::optional<int> foreground = foregroundOfColorFgBg(sources.colorFgBg)) {
            traits.cursorColours = CursorColourControl::rxvtPalette;
            traits.defaultForeground = *foreground;
        }
    }
}

}  // namespace

TerminalTraits traitsFrom(const TraitSources& sources, const TerminalDescription& description) {
    TerminalTraits traits;
    traits.trueColour = contains(sources.colorTerm, "truecolor") || contains(sources.colorTerm, "24bit");
    // The convention: present and not empty, whatever the value.
    traits.colours = !nonEmpty(sources.noColor);
    const char* locale = characterLocale(sources);
    traits.utf8 = locale != nullptr && (containsIgnoringCase(locale, "UTF-8") || containsIgnoringCase(locale, "UTF8"));
    traits.cursorShapes = cursorShapesOf(sources.term, description);
    traits.defaultCursorStyle = defaultCursorStyleOf(sources, description);
    traits.erasesInBackground = erasesInBackground(sources.term, description);
    decideCursorColours(traits, sources, description);
    return traits;
}

bool asksForegroundColour(const char* term) { return term != nullptr && ofFamily(term, "mlterm"); }

namespace {

// "rgb:" and three groups of 1 to 4 hex digits split by '/': the only form
// taken back, since it is written to the terminal again at exit.
bool wellFormedRgb(std::string_view text) {
    if (!startsWith(text, "rgb:")) return false;
    text.remove_prefix(4);
    for (int group = 0; group < 3; ++group) {
        std::size_t digits = 0;
        while (digits < text.size() && std::isxdigit(static_cast<unsigned char>(text[digits])) != 0) ++digits;
        if (digits < 1 || digits > 4) return false;
        text.remove_prefix(digits);
        if (group < 2) {
            if (text.empty() || text[0] != '/') return false;
            text.remove_prefix(1);
        }
    }
    return text.empty();
}

}  // namespace

ForegroundAnswer foregroundAnswerIn(std::string_view bytes) {
    constexpr std::string_view start = "\x1b]10;";
    const std::size_t at = bytes.find(start);
    if (at == std::string_view::npos) return {{}, false, std::string(bytes)};
    const std::size_t bodyAt = at + start.size();
    std::size_t end = bodyAt;
    while (end < bytes.size() && bytes[end] != '\x07' && bytes[end] != '\x1b') ++end;
    if (end == bytes.size() || (bytes[end] == '\x1b' && end + 1 >= bytes.size()))
        return {{}, false, std::string(bytes.substr(0, at))};
    // BEL or ST ends it; any other ESC ends it too and starts the next key.
    const std::size_t terminatorLength = bytes[end] == '\x07' ? 1 : (bytes[end + 1] == '\\' ? 2 : 0);
    const std::string_view body = bytes.substr(bodyAt, end - bodyAt);
    ForegroundAnswer answer;
    answer.ended = true;
    if (wellFormedRgb(body)) answer.colour = std::string(body);
    answer.otherBytes = std::string(bytes.substr(0, at));
    answer.otherBytes += bytes.substr(end + terminatorLength);
    return answer;
}

void adoptForegroundAnswer(TerminalTraits& traits, const char* term, std::string_view colour) {
    if (!traits.colours || !asksForegroundColour(term) || !wellFormedRgb(colour)) return;
    traits.cursorColours = CursorColourControl::mltermForeground;
    traits.savedForeground = std::string(colour);
}

// Alacritty sends LF (0x0A) for keypad Enter, where every other terminal
// measured sends CR; elsewhere a LF is Ctrl+J.
bool lineFeedIsEnter(const char* term) { return term != nullptr && ofFamily(term, "alacritty"); }

bool terminalPlacesCursor(const char* term) { return nonEmpty(term) && std::string_view(term) != "dumb"; }

}  // namespace veltrane
