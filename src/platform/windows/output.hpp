#pragma once
// Every byte for standard output, whether the console or a file or pipe:
// frames and the bell written at once, redirected text gathered so that a
// character-at-a-time writer costs one write per flush. The buffer lives in
// the emergency record, so every way out still writes what it holds.
#include <string_view>

namespace veltrane {

// Writes a frame (or the bell) to the console; a console that cannot be
// written any more ends the run.
void writeToConsole(std::string_view bytes);

void appendConsoleStream(std::string_view bytes, bool toConsole);
// Writes everything buffered; called before every wait and at the end.
void flushConsoleStream(bool toConsole);

}  // namespace veltrane
