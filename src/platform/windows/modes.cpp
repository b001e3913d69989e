#include "platform/windows/modes.hpp"

namespace veltrane {

std::uint32_t keyboardInputMode(std::uint32_t saved) {
    std::uint32_t mode = saved;
    mode &= ~inputmode::processed;             // Ctrl+C arrives as a key event
    mode &= ~(inputmode::line | inputmode::echo);  // every key at once, shown by the program only
    mode &= ~inputmode::virtualTerminalInput;  // key events, not escape sequences to decode
    mode &= ~inputmode::mouse;                 // no mouse events to wake the wait
    mode &= ~inputmode::quickEdit;             // a click must not select and freeze the output
    mode |= inputmode::extendedFlags;          // makes the quick-edit bit count
    mode |= inputmode::window;                 // size changes come as events
    return mode;
}

std::uint32_t virtualTerminalOutputMode(std::uint32_t saved) {
    return saved | outputmode::processed | outputmode::wrapAtEnd | outputmode::virtualTerminal |
           outputmode::noAutoReturn;
}

bool keyboardModeTaken(std::uint32_t found) {
    return (found & (inputmode::processed | inputmode::line | inputmode::echo)) == 0;
}

bool outputModeTaken(std::uint32_t found) { return (found & outputmode::virtualTerminal) != 0; }

}  // namespace veltrane
