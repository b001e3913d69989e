#pragma once
// The console's events that do not come as input records, and the crash
// paths. The control handler runs on a thread of its own: for Ctrl+C and
// Ctrl+Break it only counts and wakes the host's wait; for a close, log-off
// or shut-down it asks the host to end and, should the host not get to it in
// time, gives the console back itself and ends the process.
//
//   CTRL_C_EVENT                    counted: Ctrl+C (only a signal when input is not the console's keys)
//   CTRL_BREAK_EVENT                counted: the break key
//   CTRL_CLOSE/LOGOFF/SHUTDOWN      counted: give back and end
//   unhandled exception, abort()    give back, then the crash goes on as before

namespace veltrane {

// Creates the wake event and installs the handler, the exception filter,
// the abort handler and the exit hook.
void installEvents();
// Removes the handler, the filter and the abort handler again.
void removeEvents();

}  // namespace veltrane
