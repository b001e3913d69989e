#pragma once
// The terminal's modes: the raw mode the keyboard needs, and the saved modes
// given back on every way out.
#include <optional>

#include <termios.h>

namespace veltrane {

// The raw modes derived from the modes found at start.
termios rawModesFrom(const termios& saved);

// Whether `modes` are raw as rawModesFrom makes them. A terminal may take
// only some of the changes asked for and still report success.
bool modesAreRaw(const termios& modes);

// The modes of `fd`, when it is a terminal.
[[nodiscard]] std::optional<termios> readModes(int fd);

// Sets the modes, after what has been written is sent (retried when a
// signal interrupts). False when the terminal refused them.
[[nodiscard]] bool applyModes(int fd, const termios& modes);

// Raw mode from `saved`, checked: a terminal may take part of a change and
// still report success. False (errno set) when not all of it was taken.
[[nodiscard]] bool takeRawModes(int fd, const termios& saved);

}  // namespace veltrane
