#pragma once
// The end of a run that did not end normally: the failure report, the break
// stop, and closing the run with its key wait.

#include "console/console.hpp"
#include "numeric/run_failure.hpp"

namespace veltrane {

// "<message> in module VELTRANE at address hhhh:hhhh" between line ends.
void reportFailure(Console& console, const RunFailure& failure);
// "*Break*" right after the answer (the line input has put the cursor there
// and discarded the waiting keys).
void reportBreak(Console& console);
// On the console: "Hit any key to return to system", a pause, the waiting
// keys discarded, one new key awaited. On a terminal that shows the plain
// stream, an open line is ended. Elsewhere nothing.
void closeRun(Console& console);

}  // namespace veltrane
