#pragma once
// The host's signal handlers. Every handler is async-signal-safe: the wake-up
// signals (SIGINT, SIGWINCH, SIGCONT) only count and write one byte to the
// self-pipe; the ending ones give the terminal back with precomputed bytes
// and saved modes, then end the process by the same signal.
//
//   SIGINT            counted: the break key (keyboard) or breakKey (stream)
//   SIGWINCH          counted: repaint at the next wait
//   SIGCONT           counted: take the terminal again and repaint
//   SIGTSTP           give the terminal back, stop, and go on when continued
//   SIGTERM SIGHUP SIGQUIT, and every other signal whose default ends the
//   process (SIGUSR1, SIGALRM, SIGXCPU, ... and the real-time ones)
//                                        give back, end by the signal
//   SIGSEGV SIGBUS SIGFPE SIGILL SIGABRT give back, then the previous action
//   SIGPIPE           ignored: a closed output shows as EPIPE on the write
#include <csignal>

namespace veltrane {

// Creates the self-pipe and installs the handlers, remembering what was
// there. Signals that were ignored when the process started (SIGINT, SIGHUP,
// SIGQUIT, SIGTERM under nohup or a background job) stay ignored.
void installEvents();
// Puts back the dispositions that were there and closes the self-pipe.
void removeEvents();
// Empties the self-pipe after a wake-up.
void drainWakePipe();

}  // namespace veltrane
