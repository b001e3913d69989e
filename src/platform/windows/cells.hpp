#pragma once
// Screen cells as the console's own cell buffer holds them (a UTF-16
// character and an attribute word), and the part of a row that changed.
// Pure, for the drawing through the console API.
#include <cstdint>
#include <optional>

#include "console/screen_cells.hpp"

namespace veltrane {

struct CellRecord {
    char16_t character = u' ';
    std::uint16_t attributes = 7;
    friend constexpr bool operator==(const CellRecord&, const CellRecord&) = default;
};

// The glyph of the cell's code and its colours. The console's attribute
// bits are the PC's, except that bit 7 brightens the background instead of
// blinking: the cell API has no blink, so it is left out.
CellRecord cellRecordOf(const Cell& cell);

// Columns first to last (1 to 80) of `row` that differ between the two
// pictures; none when the row is unchanged.
struct ColumnSpan {
    int first = 1;
    int last = 1;
    friend constexpr bool operator==(const ColumnSpan&, const ColumnSpan&) = default;
};
std::optional<ColumnSpan> changedColumns(const ScreenCells& shown, const ScreenCells& wanted, int row);

}  // namespace veltrane
