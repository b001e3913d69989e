#include "platform/posix/events.hpp"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/emergency.hpp"

namespace veltrane {
namespace {

// Every signal whose default action ends the process, but for those handled
// otherwise below (the faults, SIGINT as the break key, SIGPIPE ignored for
// the failed write to end the run), and the real-time signals besides. SIGIO
// and SIGPWR end a process on Linux only; the BSDs and macOS discard them.
constexpr std::array endingSignals{
    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS, SIGTRAP,
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
#ifdef SIGLIBRT
    SIGLIBRT,
#endif
#if defined(__linux__) && defined(SIGPWR)
    SIGPWR,
#endif
#if defined(__linux__) && defined(SIGIO)
    SIGIO,
#endif
};
constexpr std::array crashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::array stopSignals{SIGTSTP, SIGTTIN, SIGTTOU};
// Typed at the terminal once its modes are back, these must not end a run
// that has already ended.
constexpr std::array keyboardSignals{SIGINT, SIGQUIT, SIGTSTP};

// The number of signals this platform has: FreeBSD's NSIG counts only the
// old ones below its real-time signals (65-126).
#if defined(_SIG_MAXSIG)
constexpr int signalSlots = _SIG_MAXSIG + 1;
#elif defined(_NSIG)
constexpr int signalSlots = _NSIG;
#else
constexpr int signalSlots = NSIG;
#endif
constexpr bool allFit(auto signals) {
    for (int signal : signals)
        if (signal <= 0 || signal >= signalSlots) return false;
    return true;
}
static_assert(allFit(endingSignals) && allFit(crashSignals) && allFit(stopSignals));

// Dispositions found at the first installation, by signal number, and which
// signals have our handler now. Only written outside handlers; the crash
// handler reads its own entry.
struct sigaction previousActions[signalSlots];
bool saved[signalSlots];
bool installed[signalSlots];

void onWake(int signal) {
    if (signal == SIGINT) emergency.interrupts = emergency.interrupts + 1;
    if (signal == SIGWINCH) emergency.resizes = emergency.resizes + 1;
    if (signal == SIGCONT) emergency.continues = emergency.continues + 1;
    wakeHost();
}

void onEnding(int signal) {
    emergencyFlushOutput();
    emergencyGiveBack();
    endBySignal(signal);
}

void onStop(int) {
    const int savedErrno = errno;
    emergencyGiveBack();
    // SIGSTOP rather than SIGTSTP again: the kernel drops a default-action
    // SIGTSTP for an orphaned process group, and whoever asked us to stop
    // from outside can continue us.
    ::raise(SIGSTOP);
    // Continued: the SIGCONT handler has asked the loop to take the
    // terminal back; count here too in case SIGCONT is ignored or blocked.
    emergency.continues = emergency.continues + 1;
    wakeHost();
    errno = savedErrno;
}

void onCrash(int signal, siginfo_t* info, void*) {
    emergencyFlushOutput();
    emergencyGiveBack();
    // Hand the signal to whoever had it before (the default, or a sanitizer
    // that reports the fault), never to "ignore", which would fault forever.
    struct sigaction previous = previousActions[signal];
    if (!saved[signal] || (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)) {
        previous = {};
        previous.sa_handler = SIG_DFL;
    }
    ::sigaction(signal, &previous, nullptr);
    // A real fault happens again when the handler returns; a signal sent
    // (kill, raise, abort) must be sent again. It is blocked until we return.
    if (info == nullptr || info->si_code <= 0 || signal == SIGABRT) ::raise(signal);
}

// Installs `action` for `signal` and keeps what was there, in one call.
// A signal ignored at start stays ignored when `keepIgnored` (a second call,
// only then). Installed once for the process: a host opened again finds its
// handlers in place.
void install(int signal, const struct sigaction& action, bool keepIgnored) {
    if (installed[signal]) return;
    struct sigaction& previous = previousActions[signal];
    if (::sigaction(signal, &action, saved[signal] ? nullptr : &previous) != 0) return;
    saved[signal] = installed[signal] = true;
    if (keepIgnored && !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)
        ::sigaction(signal, &previous, nullptr);
}

void install(int signal, void (*handler)(int), int flags, bool keepIgnored) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    install(signal, action, keepIgnored);
}

void openWakePipe() {
    int ends[2];
#if defined(__APPLE__)
    // No pipe2() on macOS: the flags are set after, before any handler can
    // write to the pipe.
    if (::pipe(ends) != 0) return;  // no wake-ups: a resize shows at the next key
    for (int end : ends) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
#else
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;  // no wake-ups: a resize shows at the next key
#endif
    emergency.wakeReadFd = ends[0];
    emergency.wakeWriteFd = ends[1];
}

}  // namespace

void installEvents(bool terminal) {
    openWakePipe();
    // Every signal held while the handlers go in: one that comes between a
    // handler's installation and the ignoring put back waits, and an ignored
    // one is dropped, as it was meant to be.
    sigset_t all, before;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &before);
    install(SIGINT, onWake, SA_RESTART, true);
    if (terminal) {
        install(SIGWINCH, onWake, SA_RESTART, false);
        install(SIGCONT, onWake, SA_RESTART, false);
        for (int signal : stopSignals) install(signal, onStop, SA_RESTART, true);
    }
    for (int signal : endingSignals) install(signal, onEnding, 0, true);
#ifdef SIGRTMIN
    // The C library keeps the first few for itself and starts SIGRTMIN after them.
    if (terminal)
        for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < signalSlots; ++signal)
            install(signal, onEnding, 0, true);
#endif
    install(SIGPIPE, SIG_IGN, 0, false);
    for (int signal : crashSignals) {
        struct sigaction action {};
        action.sa_sigaction = onCrash;
        action.sa_flags = SA_SIGINFO | SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        install(signal, action, false);
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void removeEvents() {
    for (int signal : keyboardSignals) {
        if (!installed[signal]) continue;
        ::signal(signal, SIG_IGN);
        installed[signal] = false;  // a host opened again installs its handler afresh
    }
    const int readEnd = emergency.wakeReadFd, writeEnd = emergency.wakeWriteFd;
    emergency.wakeWriteFd = -1;
    emergency.wakeReadFd = -1;
    if (writeEnd >= 0) ::close(writeEnd);
    if (readEnd >= 0) ::close(readEnd);
}

void drainWakePipe() {
    if (emergency.wakeReadFd < 0) return;
    char bytes[64];
    while (::read(emergency.wakeReadFd, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace veltrane
