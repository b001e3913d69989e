/*
 * Writes bytes to a POSIX descriptor: writeSome gets one write through or says why it cannot, and
 * writeAll repeats it on the remainder until nothing is left or a step fails.
 */
#include "host/output_writer.hpp"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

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
        // A write that returns 0 sets no errno, so EIO stands in for it.
        return {WriteOutcome::failed, 0, written < 0 ? errno : EIO};
    }
}

WriteStep writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const WriteStep step = writeSome(fd, bytes.substr(done));
        // Returns done, since a failed step carries 0: 4 bytes out and then EPIPE gives closed
        // with 4.
        if (step.outcome != WriteOutcome::written) return {step.outcome, done, step.error};
        done += step.written;
    }
    return {WriteOutcome::written, done, 0};
}

}  // namespace veltrane
