#pragma once
// Blinking drawn by the host, for a terminal that draws none (xterm.js keeps
// the blink attribute but never blinks): in the hidden half of each cycle the
// blinking cells are shown as blanks. Pure: the caller passes the time in.
#include <chrono>

#include "console/screen_cells.hpp"

namespace veltrane {

// Each half of the cycle, about the PC's own rate (16 frames at 60 Hz).
constexpr std::chrono::milliseconds blinkHalfCycle{267};

struct BlinkPhase {
    bool hidden = false;                 // the blinking cells show as blanks now
    std::chrono::milliseconds untilChange{0};  // when the phase changes next
};

// The phase at `sinceStart` after the cycle began (shown first).
BlinkPhase blinkPhaseAt(std::chrono::milliseconds sinceStart);

bool anyCellBlinks(const ScreenCells& cells);

// The cells as the hidden half shows them: every blinking cell a blank.
ScreenCells withBlinkingHidden(const ScreenCells& cells);

}  // namespace veltrane
