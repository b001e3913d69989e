#pragma once
// The answer on a terminal that gets the plain stream (one that cannot place
// the cursor): every edit is echoed with the moves such a terminal has, so
// that the line it shows is the answer the program uses. Printed characters,
// spaces, backspace (one column left, never across a row) and CR LF only.
#include <string>
#include <string_view>

#include "console/console.hpp"

namespace veltrane {

// What the terminal shows of the answer, and where its cursor stands.
struct StreamEcho {
    int startColumn = 1;  // the column of index 0 on its row (the stream's column, from 1)
    Text shown;           // the answer as the terminal shows it
    int cursor = 0;       // the index the terminal's cursor stands at
};

// Bytes that bring the terminal from showing `echo` to showing `answer` with
// its cursor at `cursor`; updates `echo`. A move back that would cross the
// end of a row (80 columns) writes the whole answer again on a new line.
std::string streamEchoBytes(StreamEcho& echo, std::string_view answer, int cursor);

// The answer's echo begins where the stream stands, right after the prompt.
StreamEcho streamEchoAtCursor(const Console& console);

// Writes the echo of the answer's change to the stream, keeping the stream's
// column where the terminal's cursor stands.
void echoOnStream(Console& console, StreamEcho& echo, std::string_view answer, int cursor);

}  // namespace veltrane
