/*
 * Holds the newest screen beside the picture of what the terminal shows, and has the renderer turn
 * the two into bytes. Screens arrive through keepScreen and leave through takeFrame, so several
 * kept between two frames cost one update, showing the last.
 */
#include "host/frames.hpp"

#include <utility>

#include "host/blink.hpp"

namespace veltrane {

void keepScreen(FrameKeeper& frames, const ScreenCells& cells, const CursorLook& cursor) {
    frames.lastCells = cells;
    frames.lastCursor = cursor;
    frames.anythingShown = true;
    frames.frameDue = true;
}

// Sets no frame due: the repaint comes with the next frame that something else asks for.
void forgetPicture(FrameKeeper& frames) { frames.picture = TerminalPicture{}; }

void repaintAt(FrameKeeper& frames, WindowSize size) {
    frames.traits.rows = size.rows;
    frames.traits.columns = size.columns;
    frames.picture = TerminalPicture{};
    frames.frameDue = true;
}

bool frameOrBellDue(const FrameKeeper& frames) { return frames.frameDue || frames.bellDue; }

std::string takeFrame(FrameKeeper& frames) {
    frames.frameDue = false;
    std::string bytes;
    // Blanks go only into a copy, so lastCells keeps the blinking characters for the shown half.
    if (frames.anythingShown && frames.blinkHidden)
        bytes = renderUpdate(frames.picture, withBlinkingHidden(frames.lastCells), frames.lastCursor, frames.traits);
    else if (frames.anythingShown)
        bytes = renderUpdate(frames.picture, frames.lastCells, frames.lastCursor, frames.traits);
    if (std::exchange(frames.bellDue, false)) bytes += '\a';
    return bytes;
}

std::string finishingBytes(FrameKeeper& frames) {
    std::string bytes = renderLeftover(frames.picture, frames.lastCells, frames.traits);
    bytes += renderFinish(frames.picture, frames.lastCursor, frames.traits);
    return bytes;
}

std::string restoreBytesOf(const FrameKeeper& frames) {
    return renderFinish(frames.picture, frames.lastCursor, frames.traits);
}

// Redirected output has no window to outgrow, so its keys are not held.
bool holdsKeys(const FrameKeeper& frames, bool outputIsTerminal) {
    return outputIsTerminal && windowTooSmall(frames.traits);
}

}  // namespace veltrane
