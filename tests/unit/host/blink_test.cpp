/*
 * Checks the timing of blinking, which alternates shown and hidden halves of a cycle, and the
 * screen copy used for the hidden half, in which blinking cells turn into spaces.
 */
#include "host/blink.hpp"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using std::chrono::milliseconds;

TEST(Blink, PhasesAlternateEveryHalfCycleStartingShown) {
    struct Case {
        milliseconds at;
        bool hidden;
        milliseconds untilChange;
    };
    // A change falls on the half cycle itself: one millisecond before it the text is still shown,
    // and at it the hidden half begins with its full length ahead. Two half cycles and 5 ms are
    // back in a shown half with 5 ms used up.
    const Case cases[] = {
        {milliseconds(0), false, blinkHalfCycle},
        {blinkHalfCycle - milliseconds(1), false, milliseconds(1)},
        {blinkHalfCycle, true, blinkHalfCycle},
        {2 * blinkHalfCycle + milliseconds(5), false, blinkHalfCycle - milliseconds(5)},
        {3 * blinkHalfCycle, true, blinkHalfCycle},
        {milliseconds(-40), false, blinkHalfCycle},  // a clock read early counts as the start
    };
    for (const Case& c : cases) {
        const BlinkPhase phase = blinkPhaseAt(c.at);
        EXPECT_EQ(phase.hidden, c.hidden) << c.at.count();
        EXPECT_EQ(phase.untilChange, c.untilChange) << c.at.count();
    }
}

TEST(Blink, HiddenHalfBlanksOnlyTheBlinkingCellsAndKeepsTheirAttribute) {
    ScreenCells cells;
    cells.at(1, 1) = {'A', 0x0E};
    cells.at(1, 2) = {'B', 0x8E};  // blinking yellow
    cells.at(25, 80) = {0xDB, 0x8F};
    EXPECT_TRUE(anyCellBlinks(cells));
    const ScreenCells hidden = withBlinkingHidden(cells);
    EXPECT_EQ(hidden.at(1, 1), (Cell{'A', 0x0E}));
    // Only the character is replaced. Bit seven stays set in the attribute.
    EXPECT_EQ(hidden.at(1, 2), (Cell{' ', 0x8E}));
    EXPECT_EQ(hidden.at(25, 80), (Cell{' ', 0x8F}));
    EXPECT_FALSE(anyCellBlinks(ScreenCells{}));
}

}  // namespace
}  // namespace veltrane
