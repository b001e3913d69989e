#include "platform/posix/output.hpp"

#include <cerrno>

#include <unistd.h>

#include "platform/posix/emergency.hpp"
#include "platform/posix/wait.hpp"

namespace veltrane {
namespace {

enum class WriteOutcome { written, closed, failed };

struct WriteStep {
    WriteOutcome outcome = WriteOutcome::written;
    std::size_t written = 0;  // > 0 with outcome written
    int error = 0;            // errno with closed (EPIPE) or failed
};

// One successful write of part of `bytes` (non-empty): retries after EINTR
// and waits for room after EAGAIN.
WriteStep writeSome(int fd, std::string_view bytes) {
    for (;;) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) return {WriteOutcome::written, static_cast<std::size_t>(written), 0};
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone made the descriptor non-blocking: wait for room rather
            // than spin or drop the rest.
            WaitEntry room{fd, true};
            if (waitForDescriptors({&room, 1}, -1) < 0 && errno != EINTR) return {WriteOutcome::failed, 0, errno};
            continue;
        }
        if (written < 0 && errno == EPIPE) return {WriteOutcome::closed, 0, EPIPE};
        return {WriteOutcome::failed, 0, written < 0 ? errno : EIO};
    }
}

// Ends the process unless `step` wrote something.
void endUnlessWritten(const WriteStep& step, bool toTerminal) {
    if (step.outcome == WriteOutcome::written) return;
    if (step.outcome == WriteOutcome::closed) endOnClosedOutput();
    if (toTerminal) endOnHangup();
    endOnOutputFailure(step.error);
}

}  // namespace

void writeAllToTerminal(std::string_view bytes) {
    while (!bytes.empty()) bytes.remove_prefix(writeSomeToOutput(bytes, true));
}

std::size_t writeSomeToOutput(std::string_view bytes, bool toTerminal) {
    const WriteStep step = writeSome(STDOUT_FILENO, bytes);
    endUnlessWritten(step, toTerminal);
    return step.written;
}

}  // namespace veltrane
