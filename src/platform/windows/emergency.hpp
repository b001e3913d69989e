#pragma once
// The process-wide record of what the console host has taken from the
// console, so that every way out can give it back: the normal end, the
// control handler's thread (close, log-off, shut-down), the unhandled-
// exception filter and abort. Fixed-size and written before anything is
// changed, so that a way out never finds the console changed and unknown.
#include <cstddef>
#include <string_view>

#include <windows.h>

namespace veltrane {

constexpr std::size_t consoleRestoreCapacity = 512;
constexpr std::size_t consoleStreamCapacity = 4096;

struct ConsoleEmergency {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;

    // The console as it was at start.
    DWORD savedInputMode = 0;
    DWORD savedOutputMode = 0;
    UINT savedOutputCodePage = 0;
    CONSOLE_CURSOR_INFO savedCursor{};
    volatile LONG inputTaken = 0;       // the keyboard modes are ours
    volatile LONG outputTaken = 0;      // output modes, code page and cursor are ours
    volatile LONG drawingTaken = 0;     // the console shows our picture
    volatile LONG frameInFlight = 0;    // a frame write may be cut mid-sequence

    // Bytes that give the drawing back (colours, cursor). Two slots: the
    // host fills the one not published, then publishes it with one store.
    char restoreBytes[2][consoleRestoreCapacity]{};
    volatile LONG restoreLength[2]{};
    volatile LONG restoreSlot = 0;

    // Standard output not yet written: bytes [flushed, length).
    char streamBuffer[consoleStreamCapacity]{};
    volatile LONG streamLength = 0;
    volatile LONG streamFlushed = 0;
    volatile LONG streamFlushInFlight = 0;

    // Events from the control handler's thread, counted; the host keeps its
    // own tally. The wake event ends the host's wait.
    HANDLE wakeEvent = nullptr;
    HANDLE mainThread = nullptr;
    volatile LONG interrupts = 0;       // CTRL_C_EVENT
    volatile LONG breaks = 0;           // CTRL_BREAK_EVENT
    volatile LONG closes = 0;           // CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT
};

extern ConsoleEmergency consoleEmergency;

// The exit status of a run ended by the console's close, log-off or
// shut-down: the one Windows gives a process that a console event ends.
constexpr UINT consoleClosedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// Makes `bytes` what a way out writes to give the drawing back (longer
// texts are cut, which only loses the cursor placement).
void publishConsoleRestoreBytes(std::string_view bytes);

// Writes all of `bytes` to `handle`; false when the handle failed.
bool writeAllTo(HANDLE handle, const char* bytes, std::size_t length);

// The published restore bytes, then the saved cursor, modes and code page;
// each part once, whichever thread comes first.
void giveBackConsole();
// Writes what standard output still has buffered, unless a flush was cut.
void flushConsoleStreamNow();

// The console went away (a write to it failed): give back what can be and end.
[[noreturn]] void endOnConsoleGone();
// Redirected standard output failed: say so on standard error (unless its
// reader has only gone away) and end with status 1, never as a success.
[[noreturn]] void endOnOutputFailure(DWORD error);
// Redirected standard input failed other than at its end: say so on
// standard error and end with status 1, rather than as a quiet end of input.
[[noreturn]] void endOnInputFailure(DWORD error);

}  // namespace veltrane
