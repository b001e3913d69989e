/*
 * Spells out control bytes as visible hex and shortens text at a byte limit without splitting a
 * UTF-8 character.
 */
#include "console/outside_text.hpp"

namespace veltrane {
namespace {

bool isC1(unsigned char c) { return c >= 0x80 && c <= 0x9F; }
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F || isC1(c); }
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

void appendEscaped(std::string& text, unsigned char c) {
    constexpr char hex[] = "0123456789ABCDEF";
    text += "\\x";
    text += hex[c >> 4];
    text += hex[c & 0x0F];
}

}  // namespace

std::string withControlsShown(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // C2 85 comes out as \xC2\x85: the lead byte is caught here, its second byte by isControl
        // on the next turn.
        const bool c1Character =
            c == 0xC2 && i + 1 < text.size() && isC1(static_cast<unsigned char>(text[i + 1]));
        if (isControl(c) || c1Character) {
            appendEscaped(shown, c);
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

std::string_view leadingPart(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // The byte at `end` is the first one left out. With 61 C3 A9 and limit 2 that is A9, a
    // continuation, so `end` drops to 1 and only 61 stays.
    std::size_t end = limit;
    // A UTF-8 character has at most three continuation bytes.
    for (int step = 0; step < 3 && end > 0 && isContinuation(static_cast<unsigned char>(text[end])); ++step) --end;
    return text.substr(0, end);
}

}  // namespace veltrane
