// Screen cells in the console's own cell buffer, and the spans that changed.
#include "platform/windows/cells.hpp"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(ConsoleCells, CarryTheGlyphOfTheCodeAndTheColoursWithoutBlink) {
    EXPECT_EQ(cellRecordOf(Cell{'A', 14}), (CellRecord{u'A', 14}));
    EXPECT_EQ(cellRecordOf(Cell{0xC9, 12}), (CellRecord{u'\u2554', 12}));  // box corner
    EXPECT_EQ(cellRecordOf(Cell{0x01, 7}), (CellRecord{u'\u263a', 7}));    // a control code's glyph
    EXPECT_EQ(cellRecordOf(Cell{0xEA, 10}), (CellRecord{u'\u03a9', 10}));
    // Blinking yellow: the console would brighten the background instead.
    EXPECT_EQ(cellRecordOf(Cell{'P', 0x8E}), (CellRecord{u'P', 0x0E}));
}

TEST(ConsoleCells, ChangedColumnsSpanTheFirstToTheLastDifferentCell) {
    ScreenCells shown;
    ScreenCells wanted = shown;
    EXPECT_FALSE(changedColumns(shown, wanted, 3));
    wanted.at(3, 5).character = 'x';
    wanted.at(3, 70).attribute = 12;
    EXPECT_EQ(changedColumns(shown, wanted, 3), (ColumnSpan{5, 70}));
    EXPECT_FALSE(changedColumns(shown, wanted, 4));
    wanted.at(25, 80).character = '0';
    EXPECT_EQ(changedColumns(shown, wanted, 25), (ColumnSpan{80, 80}));
}

}  // namespace
}  // namespace veltrane
