/*
 * Blanks the bottom row in the current attribute and then, while the switch is on, writes the
 * label numbers over the blanks by changing only the characters.
 */
#include "console/label_line.hpp"

#include <string>

namespace veltrane {

namespace {
constexpr int labelCount = 10;
constexpr int labelWidth = 8;
constexpr int labelRow = screenRows;
}  // namespace

void drawLabelLine(Console& console) {
    TextScreen& screen = console.screen;
    for (int column = 1; column <= screenColumns; ++column) screen.cells.at(labelRow, column) = {' ', screen.attribute};
    if (!console.labelLine) return;
    for (int label = 1; label <= labelCount; ++label) {
        const std::string number = std::to_string(label);
        // Label 10 starts at column 73, (10 - 1) * 8 + 1, so its two digits end at column 74.
        const int first = (label - 1) * labelWidth + 1;
        for (std::size_t i = 0; i < number.size(); ++i)
            screen.cells.at(labelRow, first + static_cast<int>(i)).character = static_cast<std::uint8_t>(number[i]);
    }
}

}  // namespace veltrane
