/*
 * Keeps the screen in step with an answer under edit by turning each character index into a row
 * and column. The place starts at the cursor and gains a row whenever writing reaches a further
 * line; rows already held are adjusted when the window scrolls. moveScreenCursorTo must come
 * before waitingCursorLook for the same index, since the latter looks the row up without extending
 * the place.
 */
#include "console/answer_echo.hpp"

#include <algorithm>

#include "console/text_screen.hpp"

namespace veltrane {

namespace {

int lineOf(const AnswerPlace& place, int index) { return (place.startColumn - 1 + index) / screenColumns; }
int columnOf(const AnswerPlace& place, int index) { return (place.startColumn - 1 + index) % screenColumns + 1; }

bool reached(const AnswerPlace& place, int index) {
    return lineOf(place, index) < static_cast<int>(place.rows.size());
}

// The end-of-line step from the answer's last row, as writing past column 80
// takes it; a scroll carries the rows already used up with the window.
void reachNextLine(Console& console, AnswerPlace& place) {
    TextScreen& screen = console.screen;
    screen.row = place.rows.back();
    screen.column = fullLineColumn;
    // Must be worked out before endLine, which can change the row it depends on.
    const bool scrolls = screen.row >= windowBottomRow;
    endLine(console);
    if (scrolls) {
        // Rows below the window's bottom row do not move in a scroll, so they keep their numbers.
        for (int& row : place.rows)
            if (row <= windowBottomRow) --row;
    }
    place.rows.push_back(screen.row);
}

// Loops because the index may lie more than one line beyond the last row reached.
void putAnswerCell(Console& console, AnswerPlace& place, int index, char character) {
    while (!reached(place, index)) reachNextLine(console, place);
    TextScreen& screen = console.screen;
    // An answer of at most five rows never scrolls out of the window's 24.
    screen.row = place.rows[static_cast<std::size_t>(lineOf(place, index))];
    screen.column = columnOf(place, index);
    writeText(console, std::string_view(&character, 1));
}

}  // namespace

AnswerPlace answerPlaceAtCursor(const Console& console) {
    // The place returned here has no rows, so the functions below must not be used with it.
    if (!console.modes.outputIsTerminal) return {};
    return {console.screen.column, {console.screen.row}};
}

void echoAnswerChange(Console& console, AnswerPlace& place, std::string_view before, std::string_view after) {
    // Changing "12345" to "1245" differs first at index 2: 4 and 5 are written at 2 and 3, then
    // index 4 is blanked.
    const auto firstChange = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
    const int from = static_cast<int>(firstChange.second - after.begin());
    const int afterLength = static_cast<int>(after.size());
    const int beforeLength = static_cast<int>(before.size());
    for (int index = from; index < afterLength; ++index) putAnswerCell(console, place, index, after[index]);
    for (int index = std::max(from, afterLength); index < beforeLength; ++index)
        putAnswerCell(console, place, index, ' ');
}

void moveScreenCursorTo(Console& console, AnswerPlace& place, std::string_view answer, int index) {
    if (!reached(place, index)) {
        const int length = static_cast<int>(answer.size());
        putAnswerCell(console, place, index, index < length ? answer[static_cast<std::size_t>(index)] : ' ');
    }
    console.screen.row = place.rows[static_cast<std::size_t>(lineOf(place, index))];
    console.screen.column = columnOf(place, index);
}

CursorLook waitingCursorLook(const AnswerPlace& place, int index, bool insertMode, std::uint8_t attribute) {
    return {true, place.rows[static_cast<std::size_t>(lineOf(place, index))], columnOf(place, index),
            insertMode ? CursorShape::halfBlock : CursorShape::underline, attribute};
}

}  // namespace veltrane
