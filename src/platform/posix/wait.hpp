#pragma once
// Waiting until descriptors are ready. poll() where it serves; select() on
// macOS, whose poll() does not wait on terminal devices (it answers POLLNVAL
// for them at once). A build with VELTRANE_SELECT_WAIT takes the select()
// path everywhere, so that the tests of this machine run it.
#include <span>

namespace veltrane {

struct WaitEntry {
    int fd = -1;
    bool forWriting = false;  // room to write, rather than bytes to read
    // Set by the wait.
    bool ready = false;  // readable (or at its end, or failed: a read says which) or writable
    bool gone = false;   // not an open descriptor
};

// Waits until one of `entries` is ready, or `timeout` milliseconds have
// passed (-1: no end). Returns how many are ready or gone, 0 when the time
// ran out, -1 with errno set on an error (EINTR: a signal came).
int waitForDescriptors(std::span<WaitEntry> entries, int timeout);

}  // namespace veltrane
