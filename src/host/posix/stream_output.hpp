#pragma once
// Every byte the host writes goes through one write loop, so a short write,
// an interrupted call or a full non-blocking descriptor never loses or
// repeats a byte. Bytes for standard output are gathered so that a
// character-at-a-time writer costs one write per flush, not one per byte; the
// buffer lives in the emergency record, so an ending signal still writes
// what it holds.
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

// Ends the process unless `step` wrote everything; `toTerminal` tells a
// hung-up terminal from a failed redirected output.
void endUnlessWritten(const WriteStep& step, bool toTerminal);

void appendStreamOutput(std::string_view bytes, bool toTerminal);
// Writes everything buffered; called before every wait that may block and
// at the end.
void flushStreamOutput(bool toTerminal);

}  // namespace veltrane
