#include "terminal/foreground_query.hpp"

#include <cctype>

namespace veltrane {
namespace {

constexpr char bel = '\x07';
constexpr char escape = '\x1b';

// "rgb:" and three groups of 1 to 4 hex digits split by '/': the only form
// taken, since it is written to the terminal again at exit.
bool wellFormedRgb(std::string_view text) {
    if (!text.starts_with("rgb:")) return false;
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

AnswerTake takeAnswerBytes(AnswerReading& reading, std::string_view bytes) {
    std::size_t at = 0;
    if (!reading.inside) {
        if (bytes.empty() || bytes[0] != escape) return {};
        if (!bytes.starts_with(foregroundAnswerStart)) {
            const bool beginning = bytes.size() >= 2 && foregroundAnswerStart.starts_with(bytes);
            return {beginning ? AnswerPart::maybeStart : AnswerPart::none, 0};
        }
        reading = {true, foregroundAnswerStart.size(), false};
        at = foregroundAnswerStart.size();
    }
    while (at < bytes.size()) {
        const char byte = bytes[at++];
        ++reading.length;
        if (byte == bel || (reading.afterEscape && byte == '\\')) {
            reading = {};
            return {AnswerPart::taken, at, true};
        }
        reading.afterEscape = byte == escape;
        if (reading.length == longestForegroundAnswer) {
            reading = {};
            break;
        }
    }
    return {AnswerPart::taken, at, false};
}

ForegroundAnswer foregroundAnswerIn(std::string_view bytes) {
    const std::size_t at = bytes.find(foregroundAnswerStart);
    if (at == std::string_view::npos) return {};
    AnswerReading reading;
    const AnswerTake take = takeAnswerBytes(reading, bytes.substr(at));
    if (reading.inside) return {};
    ForegroundAnswer answer;
    answer.ended = true;
    if (!take.ended) return answer;  // cut at the bound: no colour
    // What stands between the start and its end, BEL or ESC \; an ESC inside makes it malformed.
    std::string_view body =
        bytes.substr(at + foregroundAnswerStart.size(), take.consumed - foregroundAnswerStart.size());
    body.remove_suffix(body.ends_with(bel) ? 1 : 2);
    if (wellFormedRgb(body)) answer.colour = std::string(body);
    return answer;
}

void adoptForegroundAnswer(TerminalTraits& traits, std::string_view colour) {
    if (!traits.colours || traits.cursorColoursByAnswer == CursorColourControl::none || !wellFormedRgb(colour)) return;
    traits.cursorColours = traits.cursorColoursByAnswer;
    traits.savedForeground = std::string(colour);
}

}  // namespace veltrane
