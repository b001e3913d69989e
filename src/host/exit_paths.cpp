/*
 * Ends the process when output fails, settling the buffered bytes first, then the terminal, then
 * the signal or exit status.
 */
#include "host/exit_paths.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <unistd.h>

#include "host/host_emergency.hpp"

namespace veltrane {
namespace {

void giveBackWhatCanBe() {
    emergencyFlushStream();
    emergencyGiveBack();
}

}  // namespace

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

void endOnOutputFailure(int error) {
    // Marking the buffer as flushed drops bytes that the failing descriptor could not take.
    emergency.streamLength = emergency.streamFlushed;
    emergencyGiveBack();
    const std::string message = std::string("veltrane: cannot write standard output: ") + std::strerror(error) + "\n";
    writeAllNow(STDERR_FILENO, message.data(), message.size());
    ::_exit(1);
}

void endUnlessWritten(const WriteStep& step, bool toTerminal) {
    if (step.outcome == WriteOutcome::written) return;
    // The calls below do not return, so the order decides: a closed output ends by SIGPIPE even
    // when it is a terminal.
    if (step.outcome == WriteOutcome::closed) endOnClosedOutput();
    if (toTerminal) endOnHangup();
    endOnOutputFailure(step.error);
}

}  // namespace veltrane
