#include "platform/posix/events.hpp"

#include <array>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/emergency.hpp"

namespace veltrane {
namespace {

// Every signal whose default action ends the process, but for those handled
// otherwise below (the faults, SIGINT as the break key, SIGPIPE ignored for
// the failed write to end the run), and the real-time signals besides.
constexpr std::array endingSignals{
    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS, SIGTRAP,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGIO
    SIGIO,
#endif
};
constexpr std::array crashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::array wakeSignals{SIGINT, SIGWINCH, SIGCONT};
constexpr std::array otherSignals{SIGTSTP, SIGPIPE};

// Dispositions found at installation, by signal number. Only written
// outside handlers; the crash handler reads its own entry.
constexpr int signalSlots = 65;
struct sigaction previousActions[signalSlots];
bool installed[signalSlots];

// The real-time signals this process may be sent (the C library keeps the
// first few for itself and starts SIGRTMIN after them).
std::vector<int> realTimeSignals() {
    std::vector<int> signals;
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < signalSlots; ++signal) signals.push_back(signal);
#endif
    return signals;
}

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
    if (!installed[signal] || (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)) {
        previous = {};
        previous.sa_handler = SIG_DFL;
    }
    ::sigaction(signal, &previous, nullptr);
    // A real fault happens again when the handler returns; a signal sent
    // (kill, raise, abort) must be sent again. It is blocked until we return.
    if (info == nullptr || info->si_code <= 0 || signal == SIGABRT) ::raise(signal);
}

void install(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, &previousActions[signal]);
    installed[signal] = true;
}

bool ignoredAtStart(int signal) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
}

void openWakePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;  // no wake-ups: a resize shows at the next key
    emergency.wakeReadFd = ends[0];
    emergency.wakeWriteFd = ends[1];
}

}  // namespace

void installEvents() {
    openWakePipe();
    for (int signal : wakeSignals) {
        if (signal == SIGINT && ignoredAtStart(signal)) continue;
        install(signal, onWake, SA_RESTART);
    }
    for (int signal : endingSignals) {
        if (ignoredAtStart(signal)) continue;
        install(signal, onEnding, 0);
    }
    for (int signal : realTimeSignals()) {
        if (ignoredAtStart(signal)) continue;
        install(signal, onEnding, 0);
    }
    if (!ignoredAtStart(SIGTSTP)) install(SIGTSTP, onStop, SA_RESTART);
    install(SIGPIPE, SIG_IGN, 0);
    for (int signal : crashSignals) {
        struct sigaction action {};
        action.sa_sigaction = onCrash;
        action.sa_flags = SA_SIGINFO | SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, &previousActions[signal]);
        installed[signal] = true;
    }
}

void removeEvents() {
    auto restore = [](int signal) {
        if (!installed[signal]) return;
        ::sigaction(signal, &previousActions[signal], nullptr);
        installed[signal] = false;
    };
    for (int signal : wakeSignals) restore(signal);
    for (int signal : endingSignals) restore(signal);
    for (int signal : realTimeSignals()) restore(signal);
    for (int signal : crashSignals) restore(signal);
    for (int signal : otherSignals) restore(signal);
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
