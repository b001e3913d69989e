#include "platform/posix/modes.hpp"

#include <cerrno>

namespace veltrane {

termios rawModesFrom(const termios& saved) {
    termios raw = saved;
    // Input: every key reaches the program as the byte the terminal sent.
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT);  // a line break condition is no interrupt
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL);   // Enter stays 13, Ctrl+J stays 10
    raw.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);  // nor is 10 or 13 turned or dropped
    raw.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);  // keep bit 8: UTF-8 and meta keys
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON);    // Ctrl+S and Ctrl+Q are keys, not flow control
    raw.c_iflag &= ~static_cast<tcflag_t>(PARMRK | IGNBRK);  // no 0377 0 marks; a break reads as 0
    // Output: the renderer sends CR LF and cursor moves itself and counts
    // every byte, so the terminal must not add CRs to LFs.
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // Local: the program shows what is typed and acts on every key.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);  // no echo by the terminal
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);  // bytes at once, not a line at a time
    raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);    // Ctrl+C, Ctrl+Z, Ctrl+\ arrive as 3, 26, 28
    raw.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);  // Ctrl+V and Ctrl+O arrive as keys
    // Control: eight-bit characters, no parity bit taken from them.
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    // A read returns as soon as one byte is there; the host's wait does the waiting.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

bool modesAreRaw(const termios& modes) {
    const termios raw = rawModesFrom(modes);
    return modes.c_iflag == raw.c_iflag && modes.c_oflag == raw.c_oflag && modes.c_lflag == raw.c_lflag &&
           modes.c_cflag == raw.c_cflag && modes.c_cc[VMIN] == raw.c_cc[VMIN] && modes.c_cc[VTIME] == raw.c_cc[VTIME];
}

std::optional<termios> readModes(int fd) {
    termios modes{};
    if (::tcgetattr(fd, &modes) != 0) return std::nullopt;
    return modes;
}

bool applyModes(int fd, const termios& modes) {
    for (;;) {
        if (::tcsetattr(fd, TCSADRAIN, &modes) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool takeRawModes(int fd, const termios& saved) {
    if (!applyModes(fd, rawModesFrom(saved))) return false;
    const std::optional<termios> now = readModes(fd);
    if (!now) return false;
    if (modesAreRaw(*now)) return true;
    errno = EINVAL;  // only part of the change was taken
    return false;
}

}  // namespace veltrane
