#include "platform/windows/cells.hpp"

#include <string_view>

#include "host/glyphs.hpp"

namespace veltrane {
namespace {

// Every code page 437 glyph is one code point of the basic plane, so one
// UTF-16 unit; this reads it back from the shared table's UTF-8.
char16_t utf16OfGlyph(std::string_view utf8) {
    const auto byte = [&utf8](std::size_t at) { return static_cast<char16_t>(static_cast<unsigned char>(utf8[at])); };
    switch (utf8.size()) {
        case 1: return byte(0);
        case 2: return static_cast<char16_t>(((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F));
        case 3: return static_cast<char16_t>(((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F));
        default: return u'?';
    }
}

}  // namespace

ConsoleCell consoleCellOf(const Cell& cell) {
    return {utf16OfGlyph(glyphUtf8(cell.character)), static_cast<std::uint16_t>(cell.attribute & 0x7F)};
}

std::optional<ColumnSpan> changedColumns(const ScreenCells& shown, const ScreenCells& wanted, int row) {
    int first = 0, last = 0;
    for (int column = 1; column <= screenColumns; ++column) {
        if (shown.at(row, column) == wanted.at(row, column)) continue;
        if (first == 0) first = column;
        last = column;
    }
    if (first == 0) return std::nullopt;
    return ColumnSpan{first, last};
}

}  // namespace veltrane
