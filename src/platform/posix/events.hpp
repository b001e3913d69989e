#pragma once
// The host's signal handlers. Every handler is async-signal-safe: the wake-up
// signals (SIGINT, SIGWINCH, SIGCONT) only count and write one byte to the
// self-pipe; the ending ones give the terminal back with precomputed bytes
// and saved modes, then end the process by the same signal.
//
//   SIGINT            counted: the break key (keyboard) or breakKey (stream)
//   SIGWINCH          counted: repaint at the next wait
//   SIGCONT           counted: take the terminal again and repaint
//   SIGTSTP SIGTTIN SIGTTOU   give the terminal back, stop, and go on when continued
//   SIGTERM SIGHUP SIGQUIT, and every other signal whose default ends the
//   process (SIGUSR1, SIGALRM, SIGXCPU, ... and the real-time ones)
//                                        give back, end by the signal
//   SIGSEGV SIGBUS SIGFPE SIGILL SIGABRT give back, then the previous action
//   SIGPIPE           ignored: a closed output shows as EPIPE on the write
#include <csignal>

namespace veltrane {

// Creates the self-pipe and installs the handlers, remembering what was
// there, one sigaction() each. Signals that were ignored when the process
// started (SIGINT, SIGHUP, SIGQUIT, SIGTERM under nohup or a background job)
// stay ignored. Without a terminal (`terminal` false: both standard streams
// redirected) there is nothing to stop, repaint or give back: only the break
// key, SIGPIPE, the faults and the classic ending signals (which write the
// buffered output first) are handled; a real-time signal ends such a run as
// it ends any filter.
void installEvents(bool terminal);
// Closes the self-pipe once the run is over. The handlers stay: with nothing
// taken and nothing buffered each does what the default would, at no cost.
// The keyboard's signals (SIGINT, SIGQUIT, SIGTSTP) are ignored from here
// on: a Ctrl+\ or Ctrl+C typed as the terminal gets its normal modes back,
// an instant before the process ends, must not turn a finished run into one
// ended by a signal.
void removeEvents();
// Empties the self-pipe after a wake-up.
void drainWakePipe();

}  // namespace veltrane
