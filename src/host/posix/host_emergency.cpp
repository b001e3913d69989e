#include "host/posix/host_emergency.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <unistd.h>

namespace veltrane {

constinit EmergencyState emergency{};

void publishRestoreBytes(std::string_view bytes) {
    const int slot = emergency.restoreSlot == 0 ? 1 : 0;
    const std::size_t length = std::min(bytes.size(), restoreBytesCapacity);
    std::memcpy(emergency.restoreBytes[slot], bytes.data(), length);
    emergency.restoreLength[slot] = static_cast<std::sig_atomic_t>(length);
    emergency.restoreSlot = slot;
}

void writeAllNow(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written > 0) {
            bytes += written;
            length -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

void wakeHost() {
    if (emergency.wakeWriteFd < 0) return;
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
    if (emergency.drawingTaken) {
        emergency.drawingTaken = 0;
        const int fd = emergency.drawingFd;
        if (fd >= 0 && ownsTerminal(fd)) {
            // CAN ends an escape sequence that a cut frame left open, so the
            // restore bytes are read as sequences of their own.
            if (emergency.frameInFlight) writeAllNow(fd, "\x18", 1);
            const int slot = emergency.restoreSlot;
            writeAllNow(fd, emergency.restoreBytes[slot], static_cast<std::size_t>(emergency.restoreLength[slot]));
        }
    }
    if (emergency.modesTaken) {
        emergency.modesTaken = 0;
        const int fd = emergency.modesFd;
        if (fd >= 0 && ownsTerminal(fd)) ::tcsetattr(fd, TCSANOW, &emergency.savedModes);
    }
    errno = savedErrno;
}

void emergencyFlushStream() {
    // A flush that a signal cut has written an unknown part of its chunk:
    // writing from the last known point would repeat bytes, so leave it.
    if (emergency.streamFlushInFlight) return;
    const auto from = static_cast<std::size_t>(emergency.streamFlushed);
    const auto to = static_cast<std::size_t>(emergency.streamLength);
    if (to > from) writeAllNow(STDOUT_FILENO, emergency.streamBuffer + from, to - from);
    emergency.streamFlushed = static_cast<std::sig_atomic_t>(to);
}

void endBySignal(int signal) {
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signal, &defaultAction, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Only a signal whose default is to go on (none of ours) gets here.
    ::_exit(128 + signal);
}

void giveBackWhatCanBe() {
    emergencyFlushStream();
    emergencyGiveBack();
}

void endOnClosedOutput() {
    // Nothing more can reach the reader; what is buffered is dropped.
    emergency.streamLength = emergency.streamFlushed;
    emergencyGiveBack();
    endBySignal(SIGPIPE);
}

void endOnHangup() {
    giveBackWhatCanBe();
    endBySignal(SIGHUP);
}

namespace {

[[noreturn]] void endWithMessage(const char* what, int error) {
    const std::string message = std::string("veltrane: ") + what + ": " + std::strerror(error) + "\n";
    writeAllNow(STDERR_FILENO, message.data(), message.size());
    ::_exit(1);
}

}  // namespace

void endOnOutputFailure(int error) {
    emergency.streamLength = emergency.streamFlushed;
    emergencyGiveBack();
    endWithMessage("cannot write standard output", error);
}

void endOnInputFailure(int error) {
    giveBackWhatCanBe();
    endWithMessage("cannot read standard input", error);
}

void endOnModesFailure(int error) {
    giveBackWhatCanBe();
    endWithMessage("cannot set the terminal's modes", error);
}

}  // namespace veltrane
