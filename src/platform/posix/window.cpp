/*
 * Asks the terminal driver for the window's size and joins it to the traits worked out from the
 * environment and description.
 */
#include "platform/posix/window.hpp"

#include <cstdlib>

#include <sys/ioctl.h>

namespace veltrane {

WindowSize windowSize(int fd) {
    winsize size{};
    // The call can succeed and still report zero rows or columns; that counts as unknown too, so
    // no caller gets an empty window.
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return {};
    return {size.ws_row, size.ws_col};
}

TerminalTraits windowTraits(int fd, const TerminalDescription& description) {
    TerminalTraits traits =
        traitsFrom({std::getenv("COLORTERM"), std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"),
                    std::getenv("TERM"), std::getenv("NO_COLOR"), std::getenv("COLORFGBG"),
                    std::getenv("VTE_VERSION"), std::getenv("KONSOLE_VERSION")},
                   description);
    const WindowSize size = windowSize(fd);
    traits.rows = size.rows;
    traits.columns = size.columns;
    return traits;
}

}  // namespace veltrane
