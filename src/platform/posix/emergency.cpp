/*
 * Brings the process to an end with the terminal given back, from signal handlers and from failed
 * reads or writes alike. The ways out share one global record and one order: buffered output is
 * written or dropped, the restore bytes go out, the saved modes are set, and only then does the
 * process end.
 */
#include "platform/posix/emergency.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <unistd.h>

namespace veltrane {

constinit EmergencyState emergency{};

void writeAllNow(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written > 0) {
            bytes += written;
            length -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            // Also taken when write gives 0, so the loop cannot spin.
            return;
        }
    }
}

void wakeHost() {
    if (emergency.wakeWriteFd < 0) return;
    // A handler may interrupt code about to read errno, so the write must not change it.
    const int savedErrno = errno;
    const char byte = 0;
    // A full pipe already holds a wake-up; the counters carry the events.
    [[maybe_unused]] const ssize_t ignored = ::write(emergency.wakeWriteFd, &byte, 1);
    errno = savedErrno;
}

bool ownsTerminal(int fd) {
    const pid_t foreground = ::tcgetpgrp(fd);
    return foreground < 0 || foreground == ::getpgrp();
}

void emergencyGiveBack() {
    const int savedErrno = errno;
    const RestoreWrite restore = takeRestoreBytes(emergency.restore);
    const int fd = emergency.drawingFd;
    if (!restore.bytes.empty() && fd >= 0 && ownsTerminal(fd)) {
        // 0x18 is CAN: the terminal abandons a half-received escape sequence instead of taking the
        // restore bytes as its rest.
        if (restore.cancelFirst) writeAllNow(fd, "\x18", 1);
        writeAllNow(fd, restore.bytes.data(), restore.bytes.size());
    }
    if (emergency.modesTaken) {
        // Cleared even when the terminal is not ours, so a repeated call skips the modes.
        emergency.modesTaken = 0;
        const int fd = emergency.modesFd;
        if (fd >= 0 && ownsTerminal(fd)) ::tcsetattr(fd, TCSANOW, &emergency.savedModes);
    }
    errno = savedErrno;
}

void emergencyFlushOutput() {
    const std::string_view bytes = takeOutputForWayOut(emergency.output);
    writeAllNow(STDOUT_FILENO, bytes.data(), bytes.size());
}

void endBySignal(int signal) {
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signal, &defaultAction, nullptr);
    // A signal is normally blocked while its handler runs: without unblocking, raise would leave
    // it pending and SIGTERM (15) would become exit status 143.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Only a signal whose default is to go on (none of ours) gets here.
    ::_exit(128 + signal);
}

void giveBackAtExit() {
    emergencyFlushOutput();
    emergencyGiveBack();
}

void endOnClosedOutput() {
    // Nothing more can reach the reader; what is buffered is dropped.
    dropOutput(emergency.output);
    emergencyGiveBack();
    // installEvents ignores SIGPIPE, so raising it works only because endBySignal restores the
    // default first.
    endBySignal(SIGPIPE);
}

void endOnHangup() {
    giveBackAtExit();
    endBySignal(SIGHUP);
}

namespace {

// _exit skips the exit hook, so callers give the terminal back beforehand.
[[noreturn]] void endWithMessage(const char* what, int error) {
    const std::string message = std::string("veltrane: ") + what + ": " + std::strerror(error) + "\n";
    writeAllNow(STDERR_FILENO, message.data(), message.size());
    ::_exit(1);
}

}  // namespace

void endOnOutputFailure(int error) {
    dropOutput(emergency.output);
    emergencyGiveBack();
    endWithMessage("cannot write standard output", error);
}

void endOnInputFailure(int error) {
    giveBackAtExit();
    endWithMessage("cannot read standard input", error);
}

void endOnModesFailure(int error) {
    // Callers leave modesTaken set, so this tries the saved modes once more.
    giveBackAtExit();
    endWithMessage("cannot set the terminal's modes", error);
}

}  // namespace veltrane
