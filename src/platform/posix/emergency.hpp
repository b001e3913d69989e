#pragma once
// The process-wide record that signal handlers may reach, and the
// async-signal-safe ways out that use it. Everything here is fixed-size and
// constant-initialised: a handler never allocates, locks or reads a half
// written value. The host fills it between signals; handlers only read the
// published parts and clear the "taken" flags.
#include <csignal>
#include <cstddef>

#include <termios.h>

#include "host/output_buffer.hpp"
#include "host/restore_bytes.hpp"

namespace veltrane {

struct EmergencyState {
    // The terminal: which descriptors are ours to give back, and how.
    int modesFd = -1;                          // terminal whose modes we change
    int drawingFd = -1;                        // terminal we draw on
    termios savedModes{};
    volatile std::sig_atomic_t modesTaken = 0;  // modesFd is in raw mode

    RestoreBytes restore;  // what gives the drawing back
    OutputBuffer output;   // redirected standard output not yet written

    // The self-pipe and the events the wait loop has not yet seen. The
    // counters only ever grow in handlers; the host keeps its own tally.
    int wakeReadFd = -1;
    int wakeWriteFd = -1;
    volatile std::sig_atomic_t interrupts = 0;
    volatile std::sig_atomic_t resizes = 0;
    volatile std::sig_atomic_t continues = 0;
};

extern constinit EmergencyState emergency;

// Async-signal-safe from here on.

// Writes all of `bytes`, resuming after short writes and EINTR; gives up on
// any other error (there is nothing a dying process can do about it).
void writeAllNow(int fd, const char* bytes, std::size_t length);
// Wakes the wait loop.
void wakeHost();
// True when this process group may touch terminal `fd` without SIGTTOU (also
// when `fd` is not our controlling terminal, where no job control applies).
bool ownsTerminal(int fd);
// The published restore bytes, then the saved modes; clears the taken flags.
void emergencyGiveBack();
// Writes what redirected output is still buffered, unless a flush was cut.
void emergencyFlushOutput();

// Ends the process by `signal` with its default action, whatever its
// disposition was (an ignored SIGHUP must not leave a hung-up process
// reading forever).
[[noreturn]] void endBySignal(int signal);

// Normal context from here on: the ways out that a failing descriptor
// forces. Each gives the terminal back as far as it can (the restore bytes
// and saved modes the signal paths use) before the process ends.

// Writes what redirected output still holds, then gives the terminal back:
// the exit hook, and the start of every way out below that can still write.
void giveBackAtExit();

// Standard output's reader went away (EPIPE): end quietly by SIGPIPE's
// default action, as a program in a pipeline does, so that the caller sees
// the output was cut short rather than a success.
[[noreturn]] void endOnClosedOutput();

// The terminal hung up (a read gave 0 or EIO, a write EIO): end as SIGHUP
// would.
[[noreturn]] void endOnHangup();

// Standard output failed another way (a full disk): say so on standard error
// and end with status 1, never as a success with the output lost.
[[noreturn]] void endOnOutputFailure(int error);

// Redirected standard input failed other than by ending (a directory, EIO):
// what output is buffered is written, then the same kind of message and
// status 1, never a silent end of input.
[[noreturn]] void endOnInputFailure(int error);

// The terminal refused the modes the run needs, or refused them back: say so
// and end with status 1, the terminal given back as far as it can be.
[[noreturn]] void endOnModesFailure(int error);

}  // namespace veltrane
