/*
 * Works out from elapsed time whether blinking cells are hidden, and blanks them in a copy.
 */
#include "host/blink.hpp"

#include <algorithm>

namespace veltrane {

BlinkPhase blinkPhaseAt(std::chrono::milliseconds sinceStart) {
    const auto at = std::max(sinceStart, std::chrono::milliseconds::zero());
    const auto halves = at / blinkHalfCycle;
    // At 300 ms one half of 267 is over; 1 is odd, so hidden, with 534 - 300 = 234 ms left.
    return {halves % 2 == 1, (halves + 1) * blinkHalfCycle - at};
}

bool anyCellBlinks(const ScreenCells& cells) {
    return std::any_of(cells.cells.begin(), cells.cells.end(), [](const Cell& cell) { return blinks(cell.attribute); });
}

ScreenCells withBlinkingHidden(const ScreenCells& cells) {
    ScreenCells shown = cells;
    for (Cell& cell : shown.cells) {
        if (blinks(cell.attribute)) cell.character = ' ';
    }
    return shown;
}

}  // namespace veltrane
