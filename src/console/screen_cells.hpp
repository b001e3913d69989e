#pragma once
// The 80x25 grid of character cells and the look of the cursor: the picture
// the console keeps and the host brings onto the real terminal.
#include <array>
#include <cstdint>

namespace veltrane {

constexpr int screenRows = 25;
constexpr int screenColumns = 80;
constexpr int windowBottomRow = 24;  // rows 1 to 24 scroll; row 25 never does
constexpr int fullLineColumn = 81;   // the last character went into column 80

constexpr std::uint8_t blinkBit = 0x80;

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 7;  // bits 0-3 foreground, 4-6 background, 7 blink
    friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

struct ScreenCells {
    std::array<Cell, screenRows * screenColumns> cells{};

    // Rows and columns count from 1, as the screens are described.
    Cell& at(int row, int column) { return cells[(row - 1) * screenColumns + (column - 1)]; }
    const Cell& at(int row, int column) const { return cells[(row - 1) * screenColumns + (column - 1)]; }
    friend bool operator==(const ScreenCells&, const ScreenCells&) = default;
};

constexpr int foregroundOf(std::uint8_t attribute) { return attribute & 0x0F; }
constexpr bool blinks(std::uint8_t attribute) { return (attribute & blinkBit) != 0; }

enum class CursorShape : std::uint8_t { underline, halfBlock };

// Where the terminal's cursor shows, if at all. Column is 1 to 80: a line
// input never lets the cursor rest in the full-line state. `attribute` is
// the one a character typed there will be written in.
struct CursorLook {
    bool visible = false;
    int row = 1;
    int column = 1;
    CursorShape shape = CursorShape::underline;
    std::uint8_t attribute = 7;
    friend constexpr bool operator==(const CursorLook&, const CursorLook&) = default;
};

}  // namespace veltrane
