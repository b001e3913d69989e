#include "console/text_screen.hpp"

#include <algorithm>
#include <string>

#include "console/run_end.hpp"
#include "numeric/run_failure.hpp"

namespace veltrane {

namespace {

constexpr int labelCount = 10;
constexpr int labelWidth = 8;
constexpr int labelRow = screenRows;

constexpr int highestColour = 31;
constexpr int firstBlinkingColour = 16;

void putCharacter(TextScreen& screen, std::uint8_t character) {
    screen.cells.at(screen.row, screen.column) = {character, screen.attribute};
    ++screen.column;
}

void writeTeletypeToScreen(TextScreen& screen, std::string_view text) {
    for (unsigned char c : text) {
        if (c == '\r') {
            screen.column = 1;
        } else if (c == '\n') {
            lineFeed(screen);
        } else {
            if (screen.column > screenColumns) {
                screen.column = 1;
                lineFeed(screen);
            }
            screen.cells.at(screen.row, screen.column).character = c;  // the cell keeps its attribute
            ++screen.column;
        }
    }
}

void writeTeletypeToStream(Console& console, std::string_view text) {
    console.host.writeOutput(text);
    for (char c : text) {
        if (c == '\r') {
            console.screen.streamColumn = 1;
        } else if (c != '\n') {
            ++console.screen.streamColumn;
        }
    }
}

}  // namespace

std::uint8_t attributeOfColour(int colour) {
    if (colour < firstBlinkingColour) return static_cast<std::uint8_t>(colour);
    return static_cast<std::uint8_t>(blinkBit | (colour - firstBlinkingColour));
}

void clearScreen(Console& console) {
    TextScreen& screen = console.screen;
    // Redirected output shows no cells: a transcript has nothing to clear.
    if (!outputIsScreen(console)) {
        screen.row = 1;
        screen.column = 1;
        return;
    }
    screen.cells.cells.fill(Cell{' ', screen.attribute});
    screen.row = 1;
    screen.column = 1;
    if (console.labelLine) drawLabelLine(console);
}

void setColour(Console& console, int colour, std::source_location where) {
    if (colour < 0 || colour > highestColour) raiseFailure(failure::illegalFunctionCall, where);
    console.screen.colour = colour;
    console.screen.attribute = attributeOfColour(colour);
}

void positionCursor(Console& console, int row, int column, std::source_location where) {
    if (row < 1 || row > screenRows || column < 1 || column > screenColumns)
        raiseFailure(failure::illegalFunctionCall, where);
    console.screen.row = row;
    console.screen.column = column;
}

void printText(Console& console, std::string_view text, bool endsLine) {
    // The stream has no line of its own to fill, so its column can pass 81;
    // an empty item still fits there.
    const int column = outputIsScreen(console) ? console.screen.column : console.screen.streamColumn;
    const int length = static_cast<int>(text.size());
    if (length > 0 && length > fullLineColumn - column && column != 1) endLine(console);
    writeText(console, text);
    if (endsLine) endLine(console);
}

void endLine(Console& console) {
    if (!outputIsScreen(console)) {
        console.host.writeOutput("\r\n");
        console.screen.streamColumn = 1;
        return;
    }
    console.screen.column = 1;
    lineFeed(console.screen);
}

bool printWholeLines(Console& console, std::string_view lines) {
    if (outputIsScreen(console) || console.screen.streamColumn != 1) return false;
    console.host.writeOutput(lines);
    return true;
}

void writeText(Console& console, std::string_view text) {
    if (text.empty()) return;
    if (!outputIsScreen(console)) {
        // A transcript, not a picture: long lines stay whole.
        console.host.writeOutput(text);
        console.screen.streamColumn += static_cast<int>(text.size());
        return;
    }
    for (const char character : text) {
        if (console.screen.column == fullLineColumn) endLine(console);
        putCharacter(console.screen, static_cast<std::uint8_t>(character));
    }
}

void endProgram(Console& console) {
    refreshDisplay(console);
    throw ProgramEnd{};
}

void lineFeed(TextScreen& screen) {
    if (screen.row < windowBottomRow) {
        ++screen.row;
        return;
    }
    auto& cells = screen.cells.cells;
    const auto rowStart = [&](int row) { return cells.begin() + (row - 1) * screenColumns; };
    std::copy(rowStart(2), rowStart(windowBottomRow + 1), rowStart(1));
    std::fill(rowStart(windowBottomRow), rowStart(windowBottomRow + 1), Cell{' ', screen.attribute});
    screen.row = windowBottomRow;
}

void refreshDisplay(Console& console) {
    if (!outputIsScreen(console)) return;
    CursorLook look = console.cursor;
    if (!look.visible) {
        // A hidden cursor still tells the host where output stands, so the
        // terminal's own cursor can be left there at the end of the run.
        look.row = console.screen.row;
        look.column = std::min(console.screen.column, screenColumns);
    }
    console.host.showScreen(console.screen.cells, look);
}

void drawLabelLine(Console& console) {
    TextScreen& screen = console.screen;
    for (int column = 1; column <= screenColumns; ++column) screen.cells.at(labelRow, column) = {' ', screen.attribute};
    if (!console.labelLine) return;
    for (int label = 1; label <= labelCount; ++label) {
        const std::string number = std::to_string(label);
        const int first = (label - 1) * labelWidth + 1;
        for (std::size_t i = 0; i < number.size(); ++i)
            screen.cells.at(labelRow, first + static_cast<int>(i)).character = static_cast<std::uint8_t>(number[i]);
    }
}

void writeTeletype(Console& console, std::string_view text) {
    if (outputIsScreen(console)) {
        writeTeletypeToScreen(console.screen, text);
    } else {
        writeTeletypeToStream(console, text);
    }
}

}  // namespace veltrane
