#include "platform/posix/wait.hpp"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>

namespace veltrane {
namespace {

#if defined(__APPLE__) || defined(VELTRANE_SELECT_WAIT)
constexpr bool bySelect = true;
#else
constexpr bool bySelect = false;
#endif

// No more than the host's own few descriptors are waited on at once.
constexpr std::size_t mostEntries = 4;

int byPoll(std::span<WaitEntry> entries, int timeout) {
    std::array<pollfd, mostEntries> polled{};
    for (std::size_t i = 0; i < entries.size(); ++i)
        polled[i] = {entries[i].fd, static_cast<short>(entries[i].forWriting ? POLLOUT : POLLIN), 0};
    const int ready = ::poll(polled.data(), static_cast<nfds_t>(entries.size()), timeout);
    if (ready <= 0) return ready;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].gone = (polled[i].revents & POLLNVAL) != 0;
        entries[i].ready = !entries[i].gone && polled[i].revents != 0;  // POLLHUP and POLLERR too: a read tells
    }
    return ready;
}

int bySelectCall(std::span<WaitEntry> entries, int timeout) {
    fd_set reading, writing;
    FD_ZERO(&reading);
    FD_ZERO(&writing);
    int highest = -1;
    for (const WaitEntry& entry : entries) {
        FD_SET(entry.fd, entry.forWriting ? &writing : &reading);
        if (entry.fd > highest) highest = entry.fd;
    }
    timeval time{timeout / 1000, static_cast<decltype(timeval::tv_usec)>(timeout % 1000 * 1000)};
    const int ready = ::select(highest + 1, &reading, &writing, nullptr, timeout < 0 ? nullptr : &time);
    if (ready < 0 && errno == EBADF) {
        // One of them is closed: say which, as poll()'s POLLNVAL would.
        int gone = 0;
        for (WaitEntry& entry : entries) {
            entry.gone = ::fcntl(entry.fd, F_GETFD) < 0 && errno == EBADF;
            entry.ready = false;
            gone += entry.gone ? 1 : 0;
        }
        if (gone > 0) return gone;
        errno = EBADF;
    }
    if (ready <= 0) return ready;
    for (WaitEntry& entry : entries) {
        entry.gone = false;
        entry.ready = FD_ISSET(entry.fd, entry.forWriting ? &writing : &reading);
    }
    return ready;
}

}  // namespace

int waitForDescriptors(std::span<WaitEntry> entries, int timeout) {
    for (WaitEntry& entry : entries) entry.ready = entry.gone = false;
    if (entries.size() > mostEntries) {
        errno = EINVAL;
        return -1;
    }
    bool fitsSelect = true;
    for (const WaitEntry& entry : entries) fitsSelect = fitsSelect && entry.fd >= 0 && entry.fd < FD_SETSIZE;
    // A descriptor beyond select()'s reach is no terminal (those are 0 to 2
    // here): poll() waits on it everywhere.
    return bySelect && fitsSelect ? bySelectCall(entries, timeout) : byPoll(entries, timeout);
}

}  // namespace veltrane
