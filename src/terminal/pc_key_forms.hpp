#pragma once
// The PC keyboard's forms of a key: which scan code a named key reports with
// Shift, Ctrl or Alt held, and what Alt makes of a character key. Shared by
// every host's key reader, whatever its keys arrive as.
#include <cstdint>
#include <optional>

#include "console/key.hpp"

namespace veltrane {

// Modifiers held, as bits (the xterm modifier parameter minus one).
using Modifiers = unsigned;
constexpr Modifiers noModifiers = 0, shiftHeld = 1, altHeld = 2, ctrlHeld = 4, metaHeld = 8;

enum class NamedKey : std::uint8_t {
    up, down, right, left, home, end, insert, del, pageUp, pageDown, shiftTab,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
};

// F1 to F12 by number (1 to 12).
NamedKey functionKey(int number);

// The extended key a named key reports with these modifiers; with several
// held, Alt wins over Ctrl and Ctrl over Shift, as in the BIOS.
Key namedKeyWith(NamedKey named, Modifiers modifiers);

// Alt with a character key: Alt with a letter, a digit, minus or equals,
// Backspace, Enter or Tab; nullopt where the PC has no Alt code.
std::optional<Key> withAlt(Key key);

// PC extended keys with no name elsewhere: what Alt+Esc, Alt+Backspace and
// Alt+Enter report on a PC keyboard.
namespace scan {
constexpr std::uint8_t altEscape = 0x01, altBackspace = 0x0E, altEnter = 0x1C;
}

}  // namespace veltrane
