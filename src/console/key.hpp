#pragma once
// A key press as the PC keyboard reports it: a character key with its code
// (1 to 255), an extended key known by its scan code, or Ctrl+Break.
#include <cstdint>

namespace veltrane {

enum class KeyKind : std::uint8_t { character, extended, ctrlBreak };

struct Key {
    KeyKind kind = KeyKind::character;
    std::uint8_t code = 0;  // character code, or scan code of an extended key
    friend constexpr bool operator==(const Key&, const Key&) = default;
};

constexpr Key characterKey(std::uint8_t code) { return {KeyKind::character, code}; }
constexpr Key extendedKey(std::uint8_t scanCode) { return {KeyKind::extended, scanCode}; }
constexpr Key ctrlBreakKey() { return {KeyKind::ctrlBreak, 0}; }

// PC scan codes of the extended keys this program knows by name.
namespace scan {
constexpr std::uint8_t shiftTab = 0x0F;
constexpr std::uint8_t ctrl2 = 0x03;
constexpr std::uint8_t f1 = 0x3B;  // F1 to F10: 0x3B to 0x44
constexpr std::uint8_t f10 = 0x44;
constexpr std::uint8_t f11 = 0x85;
constexpr std::uint8_t f12 = 0x86;
constexpr std::uint8_t shiftF1 = 0x54;  // to 0x5D
constexpr std::uint8_t ctrlF1 = 0x5E;   // to 0x67
constexpr std::uint8_t altF1 = 0x68;    // to 0x71
constexpr std::uint8_t shiftF11 = 0x87, shiftF12 = 0x88, ctrlF11 = 0x89, ctrlF12 = 0x8A, altF11 = 0x8B,
                       altF12 = 0x8C;
constexpr std::uint8_t home = 0x47, up = 0x48, pageUp = 0x49, left = 0x4B, right = 0x4D, end = 0x4F,
                       down = 0x50, pageDown = 0x51, insert = 0x52, del = 0x53;
constexpr std::uint8_t ctrlPrintScreen = 0x72, ctrlLeft = 0x73, ctrlRight = 0x74, ctrlEnd = 0x75,
                       ctrlPageDown = 0x76, ctrlHome = 0x77, ctrlPageUp = 0x84;
// Alt with a letter: Q..P 0x10-0x19, A..L 0x1E-0x26, Z..M 0x2C-0x32;
// Alt with 1..9, 0, minus, equals: 0x78-0x83.
constexpr std::uint8_t altQ = 0x10, altP = 0x19, altA = 0x1E, altL = 0x26, altZ = 0x2C, altM = 0x32;
constexpr std::uint8_t alt1 = 0x78, altEquals = 0x83;
// Extended keys outside the key poll's table (a line input ignores them).
constexpr std::uint8_t ctrlUp = 0x8D, ctrlDown = 0x91, ctrlInsert = 0x92, ctrlDelete = 0x93;
constexpr std::uint8_t altHome = 0x97, altUp = 0x98, altPageUp = 0x99, altLeft = 0x9B, altRight = 0x9D,
                       altEnd = 0x9F, altDown = 0xA0, altPageDown = 0xA1, altInsert = 0xA2, altDelete = 0xA3;
}  // namespace scan

}  // namespace veltrane
