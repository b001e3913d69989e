/*
 * Draws a picture of cells into the visible window of the console's buffer, using the last picture
 * drawn to find what to send. Each changed row goes out as one span, then the picture is
 * remembered and the cursor placed and shaped. The handle and the saved cursor state come from the
 * process-wide emergency record, which must be filled first.
 */
#include "platform/windows/cell_drawing.hpp"

#include <algorithm>
#include <vector>

#include "platform/windows/cells.hpp"
#include "platform/windows/emergency.hpp"
#include "platform/windows/modes.hpp"

namespace veltrane {
namespace {

// Rows and columns count from 1 within the window, buffer coordinates from 0: with Top 100 and
// Left 0, row 1, column 80 is X 79, Y 100.
COORD cellOf(const SMALL_RECT& window, int row, int column) {
    return {static_cast<SHORT>(window.Left + column - 1), static_cast<SHORT>(window.Top + row - 1)};
}

}  // namespace

void drawCellRecords(CellDrawing& drawing, const ScreenCells& cells, const CursorLook& cursor, bool colours) {
    const HANDLE output = emergency.outputHandle;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) endOnHangup();
    const SMALL_RECT window = info.srWindow;
    const int rows = std::min(screenRows, window.Bottom - window.Top + 1);
    const int columns = std::min(screenColumns, window.Right - window.Left + 1);
    if (!drawing.shown) {
        // Nothing is known: the whole window is cleared, then every cell drawn.
        const DWORD width = static_cast<DWORD>(window.Right - window.Left + 1);
        for (SHORT y = window.Top; y <= window.Bottom; ++y) {
            DWORD done = 0;
            FillConsoleOutputCharacterW(output, L' ', width, COORD{window.Left, y}, &done);
            FillConsoleOutputAttribute(output, 7, width, COORD{window.Left, y}, &done);
        }
    }
    std::vector<CHAR_INFO> span;
    for (int row = 1; row <= rows; ++row) {
        std::optional<ColumnSpan> changed = ColumnSpan{1, screenColumns};
        if (drawing.shown) changed = changedColumns(*drawing.shown, cells, row);
        if (!changed || changed->first > columns) continue;
        // In a window 60 columns wide, a change over columns 50 to 70 is drawn as 50 to 60, and
        // one over 65 to 70 was skipped above.
        const int last = std::min(changed->last, columns);
        span.clear();
        for (int column = changed->first; column <= last; ++column) {
            const CellRecord cell = cellRecordOf(cells.at(row, column));
            CHAR_INFO shown{};
            shown.Char.UnicodeChar = static_cast<WCHAR>(cell.character);
            shown.Attributes = colours ? cell.attributes : WORD{7};  // NO_COLOR: the console's plain grey
            span.push_back(shown);
        }
        const COORD from = cellOf(window, row, changed->first), to = cellOf(window, row, last);
        SMALL_RECT target{from.X, from.Y, to.X, to.Y};
        if (!WriteConsoleOutputW(output, span.data(), COORD{static_cast<SHORT>(span.size()), 1}, COORD{0, 0}, &target))
            endOnHangup();
    }
    // This holds the whole picture, even cells the window cut off, so it must be reset when the
    // window's size changes or newly uncovered cells would count as drawn.
    drawing.shown = cells;
    drawing.cursor = cursor;
    // A cursor outside the visible part is hidden rather than moved to a wrong cell.
    const bool cursorShows = cursor.visible && cursor.row <= rows && cursor.column <= columns;
    if (cursorShows) SetConsoleCursorPosition(output, cellOf(window, cursor.row, cursor.column));
    showRecordCursor(drawing, cursorShows, cursor.shape);
}

void showRecordCursor(CellDrawing& drawing, bool visible, CursorShape shape) {
    if (!emergency.cursorSaved) return;  // a cursor that cannot be given back is left alone
    CONSOLE_CURSOR_INFO wanted{};
    wanted.bVisible = visible ? TRUE : FALSE;
    wanted.dwSize = shape == CursorShape::underline ? underlineCursorSize : halfBlockCursorSize;
    const std::optional<CONSOLE_CURSOR_INFO>& shown = drawing.cursorShown;
    if (shown && shown->bVisible == wanted.bVisible && shown->dwSize == wanted.dwSize) return;
    // Remembered only on success, so a refused change is tried again at the next call.
    if (SetConsoleCursorInfo(emergency.outputHandle, &wanted)) drawing.cursorShown = wanted;
}

// A failed query just returns here, since the run is already ending. The clamps need traits of at
// least one row and one column.
void placeCursorAfterCells(const CellDrawing& drawing, const TerminalTraits& traits) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(emergency.outputHandle, &info)) return;
    const int row = std::clamp(drawing.cursor.row, 1, std::min(screenRows, traits.rows));
    const int column = std::clamp(drawing.cursor.column, 1, std::min(screenColumns, traits.columns));
    SetConsoleCursorPosition(emergency.outputHandle, cellOf(info.srWindow, row, column));
}

}  // namespace veltrane
