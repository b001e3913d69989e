#pragma once
// Drawing through the console's cell API, for a console that does not act on
// escape sequences (wine's): only the rows that changed, each as one span
// of cells, and the console's own cursor.
#include <optional>

#include <windows.h>

#include "console/screen_cells.hpp"
#include "terminal/terminal_traits.hpp"

namespace veltrane {

struct CellDrawing {
    std::optional<ScreenCells> shown;  // none: what the window shows is unknown
    std::optional<CONSOLE_CURSOR_INFO> cursorShown;
    CursorLook cursor;                 // where the last drawing put the program's cursor
};

// The cells and the cursor; `colours` false under NO_COLOR.
void drawCellRecords(CellDrawing& drawing, const ScreenCells& cells, const CursorLook& cursor, bool colours);

// The console's own cursor: its height gives the shape, and its visibility
// follows the picture (some consoles do not take the escape sequences for it).
void showRecordCursor(CellDrawing& drawing, bool visible, CursorShape shape);

// At the end: the console's cursor where the program's stands, below the picture.
void placeCursorAfterCells(const CellDrawing& drawing, const TerminalTraits& traits);

}  // namespace veltrane
