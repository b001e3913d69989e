#pragma once
// The console's modes while the program runs, derived from the modes found
// at start (which are given back at the end). Pure: the bits are the
// console's own, written out here so the rules are tested on any machine.
#include <cstdint>

namespace veltrane {

namespace inputmode {
constexpr std::uint32_t processed = 0x0001, line = 0x0002, echo = 0x0004, window = 0x0008, mouse = 0x0010,
                        insert = 0x0020, quickEdit = 0x0040, extendedFlags = 0x0080,
                        virtualTerminalInput = 0x0200;
}  // namespace inputmode
namespace outputmode {
constexpr std::uint32_t processed = 0x0001, wrapAtEnd = 0x0002, virtualTerminal = 0x0004,
                        noAutoReturn = 0x0008;
}  // namespace outputmode

// Keys one by one as key events: no line editing or echo by the console,
// Ctrl+C a key (not a signal), no mouse selection that would freeze the
// output, window-size events for repaints.
std::uint32_t keyboardInputMode(std::uint32_t saved);

// Virtual-terminal output (the renderer's escape sequences) with the
// delayed wrap at the last column that the renderer counts on.
std::uint32_t virtualTerminalOutputMode(std::uint32_t saved);

// Whether the modes read back after a change are the ones the run needs: a
// console may take part of a change and still report success.
bool keyboardModeTaken(std::uint32_t found);
bool outputModeTaken(std::uint32_t found);

// The console's cursor height, in percent of the cell, for each shape.
constexpr std::uint32_t underlineCursorSize = 10;  // the bottom scan line
constexpr std::uint32_t halfBlockCursorSize = 50;  // the lower half of the cell

}  // namespace veltrane
