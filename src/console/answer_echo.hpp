#pragma once
// The answer on the screen: where each of its characters stands, writing it
// again after an edit, and the cursor on it. Used when output is the screen.
#include <string_view>
#include <vector>

#include "console/console.hpp"

namespace veltrane {

struct AnswerPlace {
    int startColumn = 1;    // column of index 0 on the first row; 81 puts it on the next row
    std::vector<int> rows;  // row of each screen line the answer has reached, kept through scrolling
};

// The answer begins at the screen cursor, right after the prompt. On
// redirected output it has no place (and nothing is allocated for one).
AnswerPlace answerPlaceAtCursor(const Console& console);

// Writes `after` again from the first position where it differs from
// `before`, and blanks the cells `before` used beyond the end of `after`.
void echoAnswerChange(Console& console, AnswerPlace& place, std::string_view before, std::string_view after);

// Puts the screen cursor on the cell of `index`. A cell on a row not yet
// reached is reached as writing reaches it: its character (a space at the
// end of the answer, shown only) is written after the end-of-line step.
void moveScreenCursorTo(Console& console, AnswerPlace& place, std::string_view answer, int index);

// The cursor as a waiting line input shows it, on the cell of `index`
// (which moveScreenCursorTo has reached), for characters in `attribute`.
CursorLook waitingCursorLook(const AnswerPlace& place, int index, bool insertMode, std::uint8_t attribute);

}  // namespace veltrane
