/*
 * Builds the picture of the text screen as cells in console.screen, and refreshDisplay hands it to
 * the host. Where output is no terminal, printing goes to the host's stream as bytes instead, and
 * streamColumn alone keeps the place on its line. Printing runs from the line-fit rule in
 * printItems through writeText to single cells, with lineFeed doing the scrolling for all of them.
 * Nothing drawn in the cells is handed over until refreshDisplay runs, so it must come before any
 * wait.
 */
#include "console/text_screen.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "console/run_end.hpp"
#include "numeric/run_failure.hpp"

namespace veltrane {

namespace {

constexpr int labelCount = 10;
constexpr int labelWidth = 8;
constexpr int labelRow = screenRows;

// Colours 0 to 15 are steady; 16 to 31 are the same sixteen with the blink bit set.
constexpr int highestColour = 31;
constexpr int firstBlinkingColour = 16;

// Needs a column of 1 to 80, as the cell lookup checks no bounds. Writing in column 80 leaves the
// column at 81, and the caller must wrap before the next character.
void putCharacter(TextScreen& screen, std::uint8_t character) {
    screen.cells.at(screen.row, screen.column) = {character, screen.attribute};
    ++screen.column;
}

constexpr std::string_view streamLineEnd = "\r\n";

// The line-fit rule: an item that does not fit in the columns left goes on
// the next line, unless the line is still empty.
bool itemGoesOnNextLine(std::string_view item, int column) {
    // At column 75 six columns are left (81 - 75), so six characters stay and seven move down. The
    // test for a length above 0 matters on a stream: at column 85 the room left is -4, and an
    // empty item would otherwise start a new line.
    const int length = static_cast<int>(item.size());
    return length > 0 && length > fullLineColumn - column && column != 1;
}

void writeTeletypeToScreen(TextScreen& screen, std::string_view text) {
    for (unsigned char c : text) {
        if (c == '\r') {
            screen.column = 1;
        } else if (c == '\n') {
            lineFeed(screen);
        } else {
            // The wrap waits for the next character, so 80 characters followed by CR LF move down
            // one row, not two.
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
    writeStreamOutput(console.host, text);
    for (char c : text) {
        // LF leaves the stream's column alone, as it does on the screen; only CR returns it to 1.
        if (c == '\r') {
            console.screen.streamColumn = 1;
        } else if (c != '\n') {
            ++console.screen.streamColumn;
        }
    }
}

}  // namespace

// Colour 20 gives 0x80 | 4, which is 0x84. The range is not checked here; setColour refuses
// anything outside 0 to 31 before it calls.
std::uint8_t attributeOfColour(int colour) {
    if (colour < firstBlinkingColour) return static_cast<std::uint8_t>(colour);
    return static_cast<std::uint8_t>(blinkBit | (colour - firstBlinkingColour));
}

void clearScreen(Console& console) {
    TextScreen& screen = console.screen;
    // Redirected output shows no cells: a transcript has nothing to clear.
    if (!console.modes.outputIsTerminal) {
        screen.row = 1;
        screen.column = 1;
        return;
    }
    // The fill takes row 25 too, so the label line has to be drawn again afterwards.
    screen.cells.cells.fill(Cell{' ', screen.attribute});
    screen.row = 1;
    screen.column = 1;
    if (console.labelLine) drawLabelLine(console);
}

void setColour(Console& console, int colour, RaiseSite where) {
    if (colour < 0 || colour > highestColour) raiseFailure(failure::illegalFunctionCall, where);
    console.screen.attribute = attributeOfColour(colour);
}

// Row 25 may be chosen although it never scrolls. Column 81 may not: only writing into column 80
// leads there.
void positionCursor(Console& console, int row, int column, RaiseSite where) {
    if (row < 1 || row > screenRows || column < 1 || column > screenColumns)
        raiseFailure(failure::illegalFunctionCall, where);
    console.screen.row = row;
    console.screen.column = column;
}

void printText(Console& console, std::string_view text, bool endsLine) { printItems(console, {text}, endsLine); }

void printItems(Console& console, std::initializer_list<std::string_view> items, bool endsLine) {
    if (console.modes.outputIsTerminal) {
        for (const std::string_view item : items) {
            if (itemGoesOnNextLine(item, console.screen.column)) endLine(console);
            writeText(console, item);
        }
        if (endsLine) endLine(console);
        return;
    }
    // The stream has no line of its own to fill, so its column can pass 81;
    // an empty item still fits there.
    int& column = console.screen.streamColumn;
    // With the stream at column 79, "ab" fits and brings the column to 81; a following "c" then
    // gets CR LF first and leaves the column at 2.
    for (const std::string_view item : items) {
        if (itemGoesOnNextLine(item, column)) {
            writeStreamOutput(console.host, streamLineEnd);
            column = 1;
        }
        if (!item.empty()) writeStreamOutput(console.host, item);
        column += static_cast<int>(item.size());
    }
    if (endsLine) {
        writeStreamOutput(console.host, streamLineEnd);
        column = 1;
    }
}

void endLine(Console& console) {
    if (!console.modes.outputIsTerminal) {
        writeStreamOutput(console.host, streamLineEnd);
        console.screen.streamColumn = 1;
        return;
    }
    console.screen.column = 1;
    lineFeed(console.screen);
}

// The column is not updated, since it stays 1 as long as the text ends with CR LF, which the
// caller must ensure.
bool printWholeLines(Console& console, std::string_view lines) {
    if (console.modes.outputIsTerminal || console.screen.streamColumn != 1) return false;
    writeStreamOutput(console.host, lines);
    return true;
}

void writeText(Console& console, std::string_view text) {
    if (text.empty()) return;
    if (!console.modes.outputIsTerminal) {
        // A transcript, not a picture: long lines stay whole.
        writeStreamOutput(console.host, text);
        console.screen.streamColumn += static_cast<int>(text.size());
        return;
    }
    for (const char character : text) {
        if (console.screen.column == fullLineColumn) endLine(console);
        putCharacter(console.screen, static_cast<std::uint8_t>(character));
    }
}

void writeText(Console& console, std::initializer_list<std::string_view> texts) {
    if (console.modes.outputIsTerminal) {
        for (const std::string_view text : texts) writeText(console, text);
        return;
    }
    for (const std::string_view text : texts) {
        writeStreamOutput(console.host, text);
        console.screen.streamColumn += static_cast<int>(text.size());
    }
}

// The refresh comes before the throw so that the host holds the final screen when the run unwinds.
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
    // Copying forwards is right for these overlapping ranges because the target lies before the
    // source. The source ends where row 25 begins, so the label line stays put.
    std::copy(rowStart(2), rowStart(windowBottomRow + 1), rowStart(1));
    std::fill(rowStart(windowBottomRow), rowStart(windowBottomRow + 1), Cell{' ', screen.attribute});
    screen.row = windowBottomRow;
}

void refreshDisplay(Console& console) {
    if (!console.modes.outputIsTerminal) return;
    // A copy, so the position filled in for a hidden cursor does not alter the console's own.
    CursorLook look = console.cursor;
    if (!look.visible) {
        // A hidden cursor still tells the host where output stands, so the
        // terminal's own cursor can be left there at the end of the run.
        look.row = console.screen.row;
        // After a full line the column is 81, which a CursorLook may not hold.
        look.column = std::min(console.screen.column, screenColumns);
    }
    console.host.showScreen(console.screen.cells, look);
}

void drawLabelLine(Console& console) {
    TextScreen& screen = console.screen;
    // Blanking the whole row first also removes the labels when the switch has gone off.
    for (int column = 1; column <= screenColumns; ++column) screen.cells.at(labelRow, column) = {' ', screen.attribute};
    if (!console.labelLine) return;
    for (int label = 1; label <= labelCount; ++label) {
        const std::string number = std::to_string(label);
        // Label 10 starts at 9 * 8 + 1 = 73 and fills columns 73 and 74.
        const int first = (label - 1) * labelWidth + 1;
        for (std::size_t i = 0; i < number.size(); ++i)
            screen.cells.at(labelRow, first + static_cast<int>(i)).character = static_cast<std::uint8_t>(number[i]);
    }
}

void writeTeletype(Console& console, std::string_view text) {
    if (console.modes.outputIsTerminal) {
        writeTeletypeToScreen(console.screen, text);
    } else {
        writeTeletypeToStream(console, text);
    }
}

}  // namespace veltrane
