#pragma once
// The end of a run that did not end normally: the failure report, the break
// stop, closing the run with its key wait, and the start-up checks.
#include <optional>
#include <string_view>

#include "console/console.hpp"
#include "console/run_failure.hpp"

namespace veltrane {

// Plain teletype output: each character into the cell at the cursor keeping
// that cell's attribute, 13 to column 1, 10 one row down (scrolling the
// window). Redirected output gets the bytes themselves.
void writeTeletype(Console& console, std::string_view text);

// "<message> in module VELTRANE at address hhhh:hhhh" between line ends.
void reportFailure(Console& console, const RunFailure& failure);
// "*Break*" right after the answer (the line input has put the cursor there
// and discarded the waiting keys).
void reportBreak(Console& console);
// On the console: "Hit any key to return to system", a pause, the waiting
// keys discarded, one new key awaited. Elsewhere nothing.
void closeRun(Console& console);

// The start-up checks that apply on this host, before anything is drawn.
// Gives the exit status when the program must end at once.
struct StartupOutcome {
    bool canRun = true;
    int exitStatus = 0;
};
StartupOutcome runStartupChecks(Console& console);

// The NO87 rule: the value of an environment entry "NO87=<value>" with its
// leading spaces removed, when that is not empty.
std::optional<std::string_view> no87Message(const char* const* environment);

}  // namespace veltrane
