// The glyph table: the positions people know by sight, the upper half against
// the C library's own IBM437 converter, and the properties a terminal needs
// (one single-width code point per code, one code per glyph).
#include "terminal/glyphs.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cwchar>
#include <optional>
#include <set>
#include <string>

namespace veltrane {
namespace {

// Decodes one UTF-8 code point that must fill the whole text.
std::optional<char32_t> onlyCodePoint(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[0]);
    // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. A continuation byte
    // such as 0xA9 fits none of the patterns and gets 0, which the next test refuses.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || text.size() != length) return std::nullopt;
    // The shift leaves the lead's payload bits: for two bytes 0x7F >> 2 is 0x1F, and 0xC3 gives 3.
    // The loop then adds six bits a byte, so C3 A9 becomes (3 << 6) | 0x29 = 0xE9, é.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t index = 1; index < length; ++index) {
        const auto next = static_cast<unsigned char>(text[index]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        point = (point << 6) | (next & 0x3F);
    }
    return point;
}

// Malformed text becomes 0, a value that none of the expected glyphs has, so it fails the
// comparison instead of passing unseen.
char32_t glyphPoint(int code) { return onlyCodePoint(glyphUtf8(static_cast<std::uint8_t>(code))).value_or(0); }

TEST(GlyphTable, ShowsTheKnownGlyphsOfCodePage437) {
    // Every control code, where published tables disagree, plus landmarks above.
    const std::u32string controls = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    // A u32string has one element per code point, so the code is the index; the space at the front
    // is code 0.
    for (int code = 0; code < 32; ++code) EXPECT_EQ(glyphPoint(code), controls[code]) << "code " << code;
    const struct {
        int code;
        char32_t point;
    } landmarks[] = {
        {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'⌂'},      {0x80, U'Ç'},
        {0x9E, U'₧'},      {0xB0, U'░'},      {0xB3, U'│'},      {0xC4, U'─'},      {0xC9, U'╔'},
        {0xDB, U'█'},      {0xDC, U'▄'},      {0xDF, U'▀'},      {0xE1, U'ß'},      {0xE6, U'µ'},
        {0xEA, U'Ω'},      {0xF9, U'∙'},      {0xFA, U'·'},      {0xFE, U'■'},      {0xFF, U' '},
    };
    for (const auto& landmark : landmarks)
        EXPECT_EQ(glyphPoint(landmark.code), landmark.point) << "code " << landmark.code;
}

TEST(GlyphTable, UpperHalfAgreesWithTheSystemIbm437Converter) {
    iconv_t converter = iconv_open("UTF-8", "IBM437");
    if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter installed";
    for (int code = 0x80; code <= 0xFE; ++code) {  // 0xFF is shown as a plain space on purpose
        char in = static_cast<char>(code);
        char out[8] = {};
        // iconv moves both pointers and lowers both counts, so they are set afresh for each code,
        // and sizeof out - outLeft is the number of bytes it wrote.
        char* inPointer = &in;
        char* outPointer = out;
        std::size_t inLeft = 1, outLeft = sizeof out;
        ASSERT_NE(iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft), static_cast<std::size_t>(-1));
        EXPECT_EQ(glyphUtf8(static_cast<std::uint8_t>(code)), std::string_view(out, sizeof out - outLeft))
            << "code " << code;
    }
    iconv_close(converter);
}

TEST(GlyphTable, EveryGlyphIsOneSingleWidthCodePoint) {
    // wcwidth goes by the LC_CTYPE locale, so the test needs a UTF-8 one. The setting is
    // process-wide, which is why the end of the test puts "C" back for the tests that follow.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int code = 0; code < 256; ++code) {
        const std::optional<char32_t> point = onlyCodePoint(glyphUtf8(static_cast<std::uint8_t>(code)));
        ASSERT_TRUE(point.has_value()) << "code " << code;
        EXPECT_EQ(wcwidth(static_cast<wchar_t>(*point)), 1) << "code " << code;
    }
    std::setlocale(LC_CTYPE, "C");
}

TEST(GlyphTable, GlyphsAreOneToOneAndCodeOfGlyphInvertsThem) {
    std::set<char32_t> seen;
    // Codes 0 and 255 stay out, since they show the same blank as 32 and would count as repeats.
    for (int code = 1; code < 255; ++code) {
        const char32_t point = glyphPoint(code);
        EXPECT_TRUE(seen.insert(point).second) << "code " << code << " repeats a glyph";
        EXPECT_EQ(codeOfGlyph(point), std::optional<std::uint8_t>(code)) << "code " << code;
    }
    // The blank codes share the space, which types as code 32.
    EXPECT_EQ(glyphPoint(0), U' ');
    EXPECT_EQ(glyphPoint(255), U' ');
    EXPECT_EQ(codeOfGlyph(U' '), std::optional<std::uint8_t>(32));
}

TEST(GlyphTable, CodeOfGlyphAcceptsTypedLookAlikesAndRefusesTheRest) {
    // The argument is a code point, not a code: U+007F is refused although code 0x7F has a glyph.
    // U+00A0 gives 0xFF, though that code is shown as a plain space, so this direction accepts
    // more than the glyph table holds.
    const struct {
        char32_t point;
        std::optional<std::uint8_t> code;
    } cases[] = {
        {U'\u00A0', 0xFF},        {U'\u2126', 0xEA},        {U'\u03BC', 0xE6},
        {U'\u03B2', 0xE1},        {U'\u20AC', std::nullopt}, {U'\u4E2D', std::nullopt},
        {U'\0', std::nullopt},    {U'\x1B', std::nullopt},   {U'\x7F', std::nullopt},
        {U'\U0001F600', std::nullopt},
    };
    for (const auto& item : cases)
        EXPECT_EQ(codeOfGlyph(item.point), item.code) << "U+" << std::hex << static_cast<unsigned>(item.point);
}

TEST(GlyphTable, AsciiStandInsArePrintableAndKeepAscii) {
    for (int code = 0; code < 256; ++code) {
        ASSERT_EQ(glyphAscii(static_cast<std::uint8_t>(code)).size(), 1u) << "code " << code;
        const char standIn = glyphAscii(static_cast<std::uint8_t>(code)).front();
        EXPECT_GE(standIn, 32) << "code " << code;
        EXPECT_LE(standIn, 126) << "code " << code;
        if (code >= 32 && code <= 126) {
            EXPECT_EQ(standIn, static_cast<char>(code));
        }
    }
    EXPECT_EQ(glyphAscii(0x00), " ");
    EXPECT_EQ(glyphAscii(0xFF), " ");
    EXPECT_EQ(glyphAscii(0x80), "C");  // Ç
    EXPECT_EQ(glyphAscii(0xC4), "-");  // ─
    EXPECT_EQ(glyphAscii(0xB3), "|");  // │
    EXPECT_EQ(glyphAscii(0xDB), "#");  // █
}

}  // namespace
}  // namespace veltrane
