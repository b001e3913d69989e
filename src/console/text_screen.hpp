#pragma once
// The coloured 80x25 text screen: colour, cursor, the line-fit rule, the
// scrolling window of rows 1 to 24, and output that is not a screen.
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "console/console.hpp"
#include "numeric/number_item.hpp"
#include "numeric/raise_sites.hpp"

namespace veltrane {

// The attribute byte of foreground number 0 to 31 on black (16-31 blink).
std::uint8_t attributeOfColour(int colour);

void clearScreen(Console& console);
void setColour(Console& console, int colour, RaiseSite where);
void positionCursor(Console& console, int row, int column, RaiseSite where);
// One item by the line-fit rule; ends the line after it when endsLine.
void printText(Console& console, std::string_view text, bool endsLine);
// Items one after another, each by the line-fit rule, the line ended after
// the last when endsLine: printText of each in turn. Redirected output gets
// them in one piece.
void printItems(Console& console, std::initializer_list<std::string_view> items, bool endsLine);
// A line of a text, a number item and a text: printItems of the three, the
// line ended. Inline, so that redirected output gets it assembled in place
// with the texts' lengths known where they are written.
inline void printLineWithNumber(Console& console, std::string_view before, const NumberItem& number,
                                std::string_view after);
void endLine(Console& console);
// Lines each ended by CR LF, written in one piece when output is redirected
// and stands at the start of a line, where printing each as an item that
// ends the line would write the same bytes. Gives false, having written
// nothing, anywhere else.
bool printWholeLines(Console& console, std::string_view lines);
// Characters at the cursor, without the line-fit rule.
void writeText(Console& console, std::string_view text);
// Several texts so, in turn; redirected output gets them in one piece.
void writeText(Console& console, std::initializer_list<std::string_view> texts);
// Plain teletype output: each character into the cell at the cursor keeping
// that cell's attribute, 13 to column 1, 10 one row down (scrolling the
// window). Redirected output gets the bytes themselves.
void writeTeletype(Console& console, std::string_view text);

// Row 25 as the label line switch leaves it: ten labels "1" to "10", eight
// columns each, while the switch is on; blank while it is off. Drawn in the
// current attribute; the cursor does not move.
void drawLabelLine(Console& console);

// Ends the run normally; does not return.
[[noreturn]] void endProgram(Console& console);

// One row down; at the window's bottom (or on row 25) the window scrolls
// instead: rows 2 to 24 move up one row, row 24 becomes blank in the
// current attribute, and the cursor is on row 24. The column stays.
void lineFeed(TextScreen& screen);

// Makes the terminal show the screen model, when output is the console.
// Called whenever the user can see time pass: before every wait for a key,
// every poll of the keyboard, every pause and before the program ends.
void refreshDisplay(Console& console);

inline void printLineWithNumber(Console& console, std::string_view before, const NumberItem& number,
                                std::string_view after) {
    OutputRoom* const room = console.host.outputRoom;
    const std::size_t length = before.size() + number.length + after.size();
    // From the start of a stream's line, an item row that fits the 80
    // columns goes out as it stands; anything else by the rule itself.
    if (console.modes.outputIsTerminal || room == nullptr || console.screen.streamColumn != 1 ||
        length > static_cast<std::size_t>(screenColumns) ||
        static_cast<std::size_t>(room->end - room->next) < before.size() + number.text.size() + after.size() + 2) {
        printItems(console, {before, number.view(), after}, true);
        return;
    }
    char* out = room->next;
    std::memcpy(out, before.data(), before.size());
    out += before.size();
    std::memcpy(out, number.text.data(), number.text.size());  // all of it: a fixed size copies faster
    out += number.length;
    std::memcpy(out, after.data(), after.size());
    out += after.size();
    std::memcpy(out, "\r\n", 2);
    room->next = out + 2;
}

}  // namespace veltrane
