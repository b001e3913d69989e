// The code page 437 glyph table, pinned here so that every build shows the
// same picture: 0x80-0xFF follow Unicode's CP437 mapping, the control codes
// 0x01-0x1F and 0x7F show the IBM graphic glyphs instead of acting.
#include "terminal/glyphs.hpp"

#include <array>
#include <cstddef>

namespace veltrane {
namespace {

// Code 0 and 255 (the PC's no-break space) show as a plain space: some
// terminals draw U+00A0 oddly, and both are blank on the PC as well.
constexpr std::array<char32_t, 256> codePage437{
    // 0x00
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    // 0x10
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xB0
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U' ',
};

// Printable stand-ins, chosen by shape or by the letter under the accent.
constexpr std::array<char, 256> asciiStandIns = [] {
    std::array<char, 256> table{};
    for (std::size_t code = 0; code < table.size(); ++code)
        table[code] = (code >= 32 && code <= 126) ? static_cast<char>(code) : '?';
    constexpr std::string_view controls = " oOv+**.#o#mfdd*><|!PS_|^v><L-^v";
    for (std::size_t code = 0; code < controls.size(); ++code) table[code] = controls[code];
    table[0x7F] = '^';
    constexpr std::string_view high =
        "CueaaaaceeeiiiAA"  // 0x80
        "EaAooouuyOUcLYPf"  // 0x90
        "aiounNao?--%%!<>"  // 0xA0
        ":%#|++++++|+++++"  // 0xB0
        "++++-++++++++=++"  // 0xC0
        "+++++++++++#_||~"  // 0xD0
        "aBGpSsutFOOd8fen"  // 0xE0
        "=+><()/~o..vn2# "; // 0xF0
    static_assert(controls.size() == 32 && high.size() == 128);
    for (std::size_t index = 0; index < high.size(); ++index) table[0x80 + index] = high[index];
    return table;
}();

struct Utf8Glyph {
    std::array<char, 4> bytes{};
    std::size_t length = 0;
};

constexpr Utf8Glyph encodeUtf8(char32_t point) {
    Utf8Glyph glyph;
    auto put = [&glyph](unsigned value) { glyph.bytes[glyph.length++] = static_cast<char>(value); };
    if (point < 0x80) {
        put(point);
    } else if (point < 0x800) {
        put(0xC0 | (point >> 6));
        put(0x80 | (point & 0x3F));
    } else {
        put(0xE0 | (point >> 12));
        put(0x80 | ((point >> 6) & 0x3F));
        put(0x80 | (point & 0x3F));
    }
    return glyph;
}

constexpr std::array<Utf8Glyph, 256> utf8Glyphs = [] {
    std::array<Utf8Glyph, 256> table{};
    for (std::size_t code = 0; code < table.size(); ++code) table[code] = encodeUtf8(codePage437[code]);
    return table;
}();

// Other code points that users type for the same glyph: the ohm sign, the
// Greek mu and beta, and the no-break space itself.
struct GlyphAlias {
    char32_t point;
    std::uint8_t code;
};
constexpr std::array<GlyphAlias, 4> aliases{{
    {U'\u00A0', 0xFF},
    {U'\u2126', 0xEA},  // OHM SIGN
    {U'\u03BC', 0xE6},  // GREEK SMALL LETTER MU
    {U'\u03B2', 0xE1},  // GREEK SMALL LETTER BETA
}};

}  // namespace

char32_t glyphCodePoint(std::uint8_t code) { return codePage437[code]; }

std::string_view glyphUtf8(std::uint8_t code) {
    const Utf8Glyph& glyph = utf8Glyphs[code];
    return {glyph.bytes.data(), glyph.length};
}

std::string_view glyphAscii(std::uint8_t code) { return {&asciiStandIns[code], 1}; }

std::optional<std::uint8_t> codeOfGlyph(char32_t codePoint) {
    // Control code points are keys, not glyphs; the space is code 32 only.
    if (codePoint >= 32 && codePoint <= 126) return static_cast<std::uint8_t>(codePoint);
    for (std::size_t code = 1; code < 255; ++code)
        if (code != 32 && codePage437[code] == codePoint) return static_cast<std::uint8_t>(code);
    for (const GlyphAlias& alias : aliases)
        if (alias.point == codePoint) return alias.code;
    return std::nullopt;
}

}  // namespace veltrane
