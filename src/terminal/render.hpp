#pragma once
// Screen model to terminal bytes: only what changed since the terminal was
// last brought up to date, in one buffer for one write.
#include <cstdint>
#include <string>

#include "console/screen_cells.hpp"
#include "terminal/terminal_traits.hpp"

namespace veltrane {

// What the terminal is known to show. A fresh value knows nothing, so the
// next update repaints everything.
struct TerminalPicture {
    bool known = false;
    ScreenCells cells;
    int cursorRow = 0, cursorColumn = 0;  // 0: unknown
    bool attributeKnown = false;
    std::uint8_t attribute = 0;
    bool cursorVisibleKnown = false;
    bool cursorVisible = true;
    bool shapeKnown = false;
    CursorShape shape = CursorShape::underline;
    bool cursorColourKnown = false;
    int cursorColour = 0;         // the palette colour the cursor was last given
    bool tooSmallNotice = false;  // the terminal shows the "larger window" notice
    int rows = 0, columns = 0;    // the terminal size it was drawn for; another size knows nothing
};

// Bytes that bring the terminal from `shown` to `wanted`; updates `shown`.
// An unchanged screen gives no bytes at all. The first frame, on a picture
// that knows nothing, takes the whole terminal: nothing of what was there
// before is left, within the grid or outside it.
std::string renderUpdate(TerminalPicture& shown, const ScreenCells& wanted, const CursorLook& cursor,
                         const TerminalTraits& traits);

// Whether the terminal is too small for the grid: it shows the "larger
// window" notice instead.
bool windowTooSmall(const TerminalTraits& traits);

// Bytes that put what fits of `wanted`, from its top left corner, where the
// notice stands: the run ends on a window too small for the grid, and the
// last screen, not the notice, is to stay. Updates `shown`; nothing when the
// notice is not up.
std::string renderLeftover(TerminalPicture& shown, const ScreenCells& wanted, const TerminalTraits& traits);

// Bytes that give the terminal back at exit: colours reset, cursor visible
// in its default shape and colour, placed where the program's cursor
// stands; the picture stays.
std::string renderFinish(const TerminalPicture& shown, const CursorLook& cursor, const TerminalTraits& traits);

}  // namespace veltrane
