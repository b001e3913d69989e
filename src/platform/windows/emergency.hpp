#pragma once
// The process-wide record of what the host has taken from the console, so
// that every way out can give it back: the normal end, the control
// handler's thread (close, log-off, shut-down), the unhandled-exception
// filter and abort. Fixed-size and written before anything is changed, so
// that a way out never finds the console changed and unknown.
#include <cstddef>

#include <windows.h>

#include "host/output_buffer.hpp"
#include "host/restore_bytes.hpp"

namespace veltrane {

struct EmergencyState {
    HANDLE inputHandle = INVALID_HANDLE_VALUE;
    HANDLE outputHandle = INVALID_HANDLE_VALUE;

    // The console as it was at start.
    DWORD savedInputMode = 0;
    DWORD savedOutputMode = 0;
    UINT savedOutputCodePage = 0;
    CONSOLE_CURSOR_INFO savedCursor{};
    bool cursorSaved = false;           // the cursor could be read, so it may be changed
    volatile LONG inputTaken = 0;       // the keyboard modes are ours
    volatile LONG outputTaken = 0;      // output modes, code page and cursor are ours

    RestoreBytes restore;  // what gives the drawing back
    OutputBuffer output;  // standard output not yet written

    // Events from the control handler's thread, counted; the host keeps its
    // own tally. The wake event ends the host's wait.
    HANDLE wakeEvent = nullptr;
    HANDLE mainThread = nullptr;
    volatile LONG interrupts = 0;       // CTRL_C_EVENT
    volatile LONG breaks = 0;           // CTRL_BREAK_EVENT
    volatile LONG closes = 0;           // CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT
};

extern EmergencyState emergency;

// The exit status of a run ended by the console's close, log-off or
// shut-down: the one Windows gives a process that a console event ends.
constexpr UINT consoleClosedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// Writes all of `bytes` to `handle`; false when the handle failed.
bool writeAllNow(HANDLE handle, const char* bytes, std::size_t length);

// The published restore bytes, then the saved cursor, modes and code page;
// each part once, whichever thread comes first.
void emergencyGiveBack();
// Writes what standard output still has buffered, unless a flush was cut.
void emergencyFlushOutput();
// Both: the exit hook, the crash paths and the console's close.
void giveBackAtExit();

// The console went away (a write to it failed): give back what can be and end.
[[noreturn]] void endOnHangup();
// Redirected standard output failed: say so on standard error (unless its
// reader has only gone away) and end with status 1, never as a success.
[[noreturn]] void endOnOutputFailure(DWORD error);
// Redirected standard input failed other than at its end: say so on
// standard error and end with status 1, rather than as a quiet end of input.
[[noreturn]] void endOnInputFailure(DWORD error);
// The console refused the modes the run needs back: say so and end with
// status 1, the console given back as far as it can be.
[[noreturn]] void endOnModesFailure(DWORD error);

}  // namespace veltrane
