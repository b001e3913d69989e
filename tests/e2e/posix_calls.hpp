#pragma once
// The few calls the end-to-end tests make that POSIX systems spell
// differently: where openpty() is declared, close-on-exec pipes, and closing
// every descriptor above the standard ones in a child about to exec.
#if defined(__APPLE__) && !__has_include(<util.h>)
// Zig's macOS headers leave <util.h> out; libSystem has openpty(), declared
// here as the SDK's header declares it.
#include <sys/ioctl.h>
#include <termios.h>
extern "C" int openpty(int* master, int* slave, char* name, struct termios* modes, struct winsize* size);
#elif defined(__APPLE__) || defined(__NetBSD__) || defined(__OpenBSD__)
#include <util.h>
#elif defined(__FreeBSD__) || defined(__DragonFly__)
#include <libutil.h>
#else
#include <pty.h>
#endif

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace veltrane::e2e {

// A pipe whose ends close on exec; false when none could be made.
inline bool openCloseOnExecPipe(int ends[2]) {
#if defined(__APPLE__)
    if (::pipe(ends) != 0) return false;
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    return true;
#else
    return ::pipe2(ends, O_CLOEXEC) == 0;
#endif
}

// In a child between fork and exec (async-signal-safe): every descriptor
// from `first` up is closed.
inline void closeDescriptorsFrom(int first) {
#if defined(__linux__) || defined(__FreeBSD__)
    ::close_range(static_cast<unsigned>(first), ~0U, 0);
#else
    rlimit limit{};
    const int last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? static_cast<int>(limit.rlim_cur) : 65536;
    for (int fd = first; fd < last; ++fd) ::close(fd);
#endif
}

}  // namespace veltrane::e2e
