#pragma once
// 8-bit character codes to what a terminal can show: the code page 437
// glyphs as UTF-8, or plain ASCII substitutes on a terminal without UTF-8.
#include <cstdint>
#include <optional>
#include <string_view>

namespace veltrane {

// The code point of code `code`'s glyph: one single-width character of the
// basic plane.
char32_t glyphCodePoint(std::uint8_t code);
// Its UTF-8 text.
std::string_view glyphUtf8(std::uint8_t code);
// The one-byte ASCII stand-in for code `code` (itself for 32 to 126).
std::string_view glyphAscii(std::uint8_t code);
// The code whose glyph is `codePoint`, for characters typed on a UTF-8 terminal.
std::optional<std::uint8_t> codeOfGlyph(char32_t codePoint);

}  // namespace veltrane
