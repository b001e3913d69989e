#include "terminal/terminal_traits.hpp"

#include <optional>
#include <string_view>

#include "terminal/known_terminals.hpp"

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

// What the description's capabilities say; nullopt where they say nothing.
struct DescribedCursor {
    std::optional<CursorShapeControl> shapes;  // Ss: DECSCUSR
    std::optional<int> ownStyle;               // Se, where it is a plain DECSCUSR (xterm's \E[2 q, alacritty's \E[0 q)
    bool coloursGivenBack = false;             // both Cs and Cr
};

DescribedCursor describedCursor(const TerminalDescription& description) {
    DescribedCursor described;
    if (!description.found) return described;
    if (describedString(description, "Ss") != nullptr) described.shapes = CursorShapeControl::decscusr;
    if (const std::string* reset = describedString(description, "Se")) {
        const std::string_view text(*reset);
        if (text.size() == 5 && text.starts_with("\x1b[") && text[2] >= '0' && text[2] <= '6' && text.substr(3) == " q")
            described.ownStyle = text[2] - '0';
    }
    described.coloursGivenBack =
        describedString(description, "Cs") != nullptr && describedString(description, "Cr") != nullptr;
    return described;
}

}  // namespace

TerminalTraits traitsFrom(const TraitSources& sources, const TerminalDescription& description) {
    TerminalTraits traits;
    traits.trueColour = contains(sources.colorTerm, "truecolor") || contains(sources.colorTerm, "24bit");
    // The convention: present and not empty, whatever the value.
    traits.colours = !nonEmpty(sources.noColor);
    const char* locale = characterLocale(sources);
    traits.utf8 = locale != nullptr && (containsIgnoringCase(locale, "UTF-8") || containsIgnoringCase(locale, "UTF8"));

    // The description first, then the row, then the defaults. The row of the
    // terminal that marks itself says how the cursor looks, also inside a
    // multiplexer whose TERM has a row of its own.
    const DescribedCursor described = describedCursor(description);
    const KnownTerminal* row = knownTerminalOf(sources.term);
    const KnownTerminal* marked = markedTerminal(sources);
    const KnownTerminal* drawing = marked != nullptr ? marked : row;

    // Elsewhere an unknown DECSCUSR shows as a stray "q": send no shapes.
    // The Linux console speaks its own form, whatever a description says.
    if (sources.term == nullptr) traits.cursorShapes = CursorShapeControl::none;
    else if (row != nullptr && row->cursorShapes == CursorShapeControl::linux) traits.cursorShapes = row->cursorShapes;
    else if (described.shapes) traits.cursorShapes = *described.shapes;
    else traits.cursorShapes = row != nullptr ? row->cursorShapes : CursorShapeControl::none;

    // CSI 0 SP q is "the default" to the standard, but several terminals draw
    // it as a blinking block where their own default is steady.
    if (drawing != nullptr && drawing->zeroIsOwnCursorStyle) traits.defaultCursorStyle = 0;
    else if (described.ownStyle) traits.defaultCursorStyle = *described.ownStyle;
    else traits.defaultCursorStyle = row != nullptr ? row->ownCursorStyle : 0;

    // Elsewhere blanks are painted one by one.
    traits.erasesInBackground =
        (description.found && description.erasesInBackground) || (row != nullptr && row->erasesInBackground);

    // The cursor colour only where it can be given back at exit.
    if (!traits.colours || sources.term == nullptr || (drawing != nullptr && drawing->keepsOwnCursorColour))
        return traits;
    if (described.coloursGivenBack) {
        traits.cursorColours = CursorColourControl::xterm;
    } else if (row != nullptr && row->cursorColours == CursorColourControl::rxvtPalette) {
        if (const std::optional<int> foreground = foregroundOfColorFgBg(sources.colorFgBg)) {
            traits.cursorColours = CursorColourControl::rxvtPalette;
            traits.defaultForeground = *foreground;
        }
    }
    if (traits.cursorColours == CursorColourControl::none && row != nullptr)
        traits.cursorColoursByAnswer = row->cursorColoursByAnswer;
    return traits;
}

bool terminalPlacesCursor(const char* term) { return nonEmpty(term) && std::string_view(term) != "dumb"; }

}  // namespace veltrane
