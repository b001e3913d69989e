#pragma once
// The one write loop: every byte the host writes to a descriptor goes
// through it, so a short write, an interrupted call or a full non-blocking
// descriptor never loses or repeats a byte.
#include <cstddef>
#include <string_view>

namespace veltrane {

enum class WriteOutcome { written, closed, failed };

struct WriteStep {
    WriteOutcome outcome = WriteOutcome::written;
    std::size_t written = 0;  // > 0 with outcome written
    int error = 0;            // errno with closed (EPIPE) or failed
};

// One successful write of part of `bytes` (non-empty): retries after EINTR
// and waits for POLLOUT after EAGAIN.
WriteStep writeSome(int fd, std::string_view bytes);

// All of `bytes`; `written` counts what went out before a failure.
WriteStep writeAll(int fd, std::string_view bytes);

}  // namespace veltrane
