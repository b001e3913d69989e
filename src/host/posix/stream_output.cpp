/*
 * Gathers standard output in the emergency record's buffer and writes it out in chunks.
 * appendStreamOutput copies bytes in and flushes only when it finds the buffer full;
 * flushStreamOutput drains it through writeSome, moving streamFlushed up to streamLength. A failed
 * write goes to endUnlessWritten, which ends the process, so the callers need no error path. The
 * marks are updated in an order that lets a signal handler read them at any point.
 */
#include "host/posix/stream_output.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <unistd.h>

#include "host/posix/host_emergency.hpp"

namespace veltrane {

WriteStep writeSome(int fd, std::string_view bytes) {
    for (;;) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) return {WriteOutcome::written, static_cast<std::size_t>(written), 0};
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone made the descriptor non-blocking: wait for room rather
            // than spin or drop the rest.
            pollfd room{fd, POLLOUT, 0};
            if (::poll(&room, 1, -1) < 0 && errno != EINTR) return {WriteOutcome::failed, 0, errno};
            continue;
        }
        if (written < 0 && errno == EPIPE) return {WriteOutcome::closed, 0, EPIPE};
        return {WriteOutcome::failed, 0, written < 0 ? errno : EIO};
    }
}

WriteStep writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const WriteStep step = writeSome(fd, bytes.substr(done));
        if (step.outcome != WriteOutcome::written) return {step.outcome, done, step.error};
        done += step.written;
    }
    return {WriteOutcome::written, done, 0};
}

// The ending calls do not return, so the order of the tests decides: a closed output ends by
// SIGPIPE even on a terminal, and any other terminal error counts as a hang-up.
void endUnlessWritten(const WriteStep& step, bool toTerminal) {
    if (step.outcome == WriteOutcome::written) return;
    if (step.outcome == WriteOutcome::closed) endOnClosedOutput();
    if (toTerminal) endOnHangup();
    endOnOutputFailure(step.error);
}

void flushStreamOutput(bool toTerminal) {
    // A short write only moves the start: with 100 bytes buffered and 60 written, the next pass
    // sends the last 40.
    while (emergency.streamFlushed < emergency.streamLength) {
        const auto from = static_cast<std::size_t>(emergency.streamFlushed);
        const auto to = static_cast<std::size_t>(emergency.streamLength);
        // Covers the write and the update of streamFlushed; a signal between the two would
        // otherwise send the same bytes again.
        emergency.streamFlushInFlight = 1;
        const WriteStep step = writeSome(STDOUT_FILENO, std::string_view(emergency.streamBuffer + from, to - from));
        if (step.outcome == WriteOutcome::written)
            emergency.streamFlushed = static_cast<std::sig_atomic_t>(from + step.written);
        // Cleared before endUnlessWritten, because emergencyFlushStream on the hang-up path writes
        // nothing while it is set.
        emergency.streamFlushInFlight = 0;
        endUnlessWritten(step, toTerminal);
    }
    // Empty again; in this order a signal in between sees nothing to write.
    emergency.streamLength = 0;
    emergency.streamFlushed = 0;
}

void appendStreamOutput(std::string_view bytes, bool toTerminal) {
    while (!bytes.empty()) {
        auto length = static_cast<std::size_t>(emergency.streamLength);
        if (length == streamBufferCapacity) {
            flushStreamOutput(toTerminal);
            length = 0;
        }
        const std::size_t part = std::min(bytes.size(), streamBufferCapacity - length);
        std::memcpy(emergency.streamBuffer + length, bytes.data(), part);
        // Stored after the copy, so a signal never sees a length that covers bytes not yet in
        // place.
        emergency.streamLength = static_cast<std::sig_atomic_t>(length + part);
        bytes.remove_prefix(part);
    }
}

}  // namespace veltrane
