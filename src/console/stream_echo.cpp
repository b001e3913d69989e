#include "console/stream_echo.hpp"

#include <algorithm>

#include "console/screen_cells.hpp"

namespace veltrane {
namespace {

constexpr char backspace = '\b';

// Columns from the start of the answer's row to index `index`; the cursor
// there stands in the row's last column or before it below screenColumns.
int columnsBefore(const StreamEcho& echo, int index) { return echo.startColumn - 1 + index; }

// A backspace can reach index `to` from the cursor: both on the first row of
// the answer's line and the cursor not past the row's last column, where
// terminals differ (some wait to wrap, some have wrapped).
bool backspacesReach(const StreamEcho& echo, int to) {
    return to <= echo.cursor && columnsBefore(echo, echo.cursor) < screenColumns;
}

std::size_t firstDifference(std::string_view shown, std::string_view answer) {
    const std::size_t common = std::min(shown.size(), answer.size());
    std::size_t at = 0;
    while (at < common && shown[at] == answer[at]) ++at;
    return at;
}

}  // namespace

std::string streamEchoBytes(StreamEcho& echo, std::string_view answer, int cursor) {
    std::string out;
    const std::size_t differs = firstDifference(echo.shown, answer);
    const bool changed = differs < std::max(echo.shown.size(), answer.size());
    // The text from where the change begins, or only the cursor's move.
    const int from = changed ? static_cast<int>(differs) : cursor;
    if (from < echo.cursor && !backspacesReach(echo, from)) {
        // Out of reach: the whole answer again, from the start of a new line.
        out += "\r\n";
        out += answer;
        echo = {1, Text(answer), static_cast<int>(answer.size())};
    } else {
        if (from < echo.cursor) {
            out.append(static_cast<std::size_t>(echo.cursor - from), backspace);
        } else if (from > echo.cursor) {
            out += answer.substr(static_cast<std::size_t>(echo.cursor), static_cast<std::size_t>(from - echo.cursor));
        }
        echo.cursor = from;
        if (changed) {
            const std::string_view tail = answer.substr(static_cast<std::size_t>(from));
            out += tail;
            // The cells the longer answer used become spaces.
            const std::size_t cleared = echo.shown.size() > answer.size() ? echo.shown.size() - answer.size() : 0;
            out.append(cleared, ' ');
            echo.cursor = from + static_cast<int>(tail.size() + cleared);
            echo.shown = Text(answer);
        }
    }
    // Back onto the cursor's index. Blanks written up to the row's end leave
    // it out of reach: the answer again on a new line, where it is in
    // reach unless the answer is longer than a row; such a long answer
    // leaves the terminal's cursor at its end.
    if (cursor < echo.cursor && !backspacesReach(echo, cursor) && columnsBefore(echo, cursor) < screenColumns &&
        answer.size() < static_cast<std::size_t>(screenColumns)) {
        out += "\r\n";
        out += answer;
        echo = {1, Text(answer), static_cast<int>(answer.size())};
    }
    if (cursor < echo.cursor && backspacesReach(echo, cursor)) {
        out.append(static_cast<std::size_t>(echo.cursor - cursor), backspace);
        echo.cursor = cursor;
    }
    return out;
}

StreamEcho streamEchoAtCursor(const Console& console) { return {console.screen.streamColumn, {}, 0}; }

void echoOnStream(Console& console, StreamEcho& echo, std::string_view answer, int cursor) {
    const std::string bytes = streamEchoBytes(echo, answer, cursor);
    if (bytes.empty()) return;
    writeStreamOutput(console.host, bytes);
    console.screen.streamColumn = echo.startColumn + echo.cursor;
}

}  // namespace veltrane
