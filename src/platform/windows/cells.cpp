#include "platform/windows/cells.hpp"

#include "terminal/glyphs.hpp"

namespace veltrane {

CellRecord cellRecordOf(const Cell& cell) {
    // Every code page 437 glyph is one code point of the basic plane, so one UTF-16 unit.
    return {static_cast<char16_t>(glyphCodePoint(cell.character)), static_cast<std::uint16_t>(cell.attribute & 0x7F)};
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
