// The failure report's own pieces: teletype output, the report line, closing
// the run with its key wait, the start-up checks and the NO87 rule.
#include "console/failure_report.hpp"
#include "console/startup_checks.hpp"
#include "console/text_screen.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "scripted_host.hpp"

namespace veltrane {
namespace {

using testing::rowTrimmed;
using testing::ScriptedHost;

// Attribute 14, yellow, with the blink bit 0x80 set.
constexpr std::uint8_t blinkingYellow = 0x8E;

// A console whose screen is blank in `attribute`, cursor at (row, column).
Console consoleAt(ScriptedHost& host, HostModes modes, int row, int column, std::uint8_t attribute = blinkingYellow) {
    Console console = makeConsole(host, modes);
    // Fills all cells with an attribute other than the default 7, so a test can tell whether a
    // write kept the attribute it found.
    for (Cell& cell : console.screen.cells.cells) cell = {' ', attribute};
    console.screen.row = row;
    console.screen.column = column;
    return console;
}

TEST(Teletype, EachCharacterKeepsTheAttributeOfItsCell) {
    ScriptedHost host;
    Console console = consoleAt(host, {}, 5, 3);
    // Two neighbouring cells with different attributes, and a third value as the current colour,
    // show where each written character takes its attribute from.
    console.screen.cells.at(5, 4).attribute = 12;
    console.screen.attribute = 10;  // the current colour plays no part
    writeTeletype(console, "ab");
    EXPECT_EQ(console.screen.cells.at(5, 3), (Cell{'a', blinkingYellow}));
    EXPECT_EQ(console.screen.cells.at(5, 4), (Cell{'b', 12}));
    EXPECT_EQ(console.screen.row, 5);
    EXPECT_EQ(console.screen.column, 5);
    EXPECT_TRUE(host.output.empty());
}

TEST(Teletype, CharacterAfterColumn80GoesToTheNextRow) {
    ScriptedHost host;
    Console console = consoleAt(host, {}, 7, 80);
    // The x in column 80 fills row 7, and the y must land in column 1 of row 8, which leaves the
    // cursor in column 2.
    writeTeletype(console, "xy");
    EXPECT_EQ(console.screen.cells.at(7, 80).character, 'x');
    EXPECT_EQ(console.screen.cells.at(8, 1).character, 'y');
    EXPECT_EQ(console.screen.row, 8);
    EXPECT_EQ(console.screen.column, 2);
}

TEST(Teletype, LineEndMovesToColumnOneOfTheNextRow) {
    ScriptedHost host;
    Console console = consoleAt(host, {}, 18, 40);
    // Starts in the middle of a row, so the text lands in column 1 only if the carriage return is
    // obeyed as well as the line feed.
    writeTeletype(console, "\r\nok");
    EXPECT_EQ(rowTrimmed(console.screen.cells, 19), "ok");
    EXPECT_EQ(console.screen.row, 19);
    EXPECT_EQ(console.screen.column, 3);
}

// A line end at the bottom scrolls rows 1 to 24 and leaves row 25 alone,
// from row 24 as from row 25.
TEST(Teletype, LineEndAtTheBottomScrollsTheWindowOnly) {
    for (int startRow : {24, 25}) {
        ScriptedHost host;
        Console console = consoleAt(host, {}, startRow, 10);
        // Marks in rows 1, 2 and 25 tell a scroll of the window from a scroll of the whole screen:
        // the 2 must move up into row 1, the 1 must vanish, and the L must stay.
        console.screen.cells.at(1, 1).character = '1';
        console.screen.cells.at(2, 1).character = '2';
        console.screen.cells.at(25, 1).character = 'L';
        writeTeletype(console, "\r\nend");
        EXPECT_EQ(rowTrimmed(console.screen.cells, 1), "2") << startRow;
        EXPECT_EQ(rowTrimmed(console.screen.cells, 24), "end") << startRow;
        EXPECT_EQ(rowTrimmed(console.screen.cells, 25), "L") << startRow;
        // From row 25 the cursor also ends in row 24, inside the window, so "end" is written above
        // the bottom row and not over it.
        EXPECT_EQ(console.screen.row, 24) << startRow;
        EXPECT_EQ(console.screen.column, 4) << startRow;
    }
}

TEST(Teletype, RedirectedOutputGetsTheBytesAndTheScreenStaysAsItWas) {
    ScriptedHost host;
    Console console = consoleAt(host, {true, false}, 3, 3);
    const ScreenCells before = console.screen.cells;
    // A starting column other than 1 shows that the line end resets it: "ab" would bring it to 22,
    // the line end sets it to 1, and "cde" moves it to 4.
    console.screen.streamColumn = 20;
    writeTeletype(console, "ab\r\ncde");
    EXPECT_EQ(host.output, "ab\r\ncde");
    EXPECT_EQ(console.screen.streamColumn, 4);
    EXPECT_EQ(console.screen.cells, before);
}

TEST(FailureReport, LineNamesMessageModuleAndAddressInUpperCaseHex) {
    // The address is segment and offset, each padded to four digits, so 7 becomes 0007. Code 200
    // stands for a failure without a message of its own and gets the general text. The line breaks
    // before and after belong to the report.
    const struct {
        RunFailure failure;
        const char* line;
    } cases[] = {
        {{failure::overflow, {0x0ABC, 0xDEF0}}, "\r\nOverflow in module VELTRANE at address 0ABC:DEF0\r\n"},
        {{failure::inputPastEndOfFile, {0, 7}}, "\r\nInput past end of file in module VELTRANE at address 0000:0007\r\n"},
        {{200, {0xFFFF, 0x1000}}, "\r\nUnprintable error in module VELTRANE at address FFFF:1000\r\n"},
    };
    for (const auto& c : cases) {
        ScriptedHost host;
        Console console = makeConsole(host, {false, false});
        reportFailure(console, c.failure);
        EXPECT_EQ(host.output, c.line);
    }
}

TEST(BreakReport, AtTheCursorWithNoLineBreak) {
    ScriptedHost host;
    Console console = consoleAt(host, {}, 14, 68);
    reportBreak(console);
    // The seven characters fill columns 68 to 74 and the cursor stops in column 75. Trimming takes
    // off the blanks behind the text only, hence the 67 spaces expected in front.
    EXPECT_EQ(rowTrimmed(console.screen.cells, 14), std::string(67, ' ') + "*Break*");
    EXPECT_EQ(console.screen.row, 14);
    EXPECT_EQ(console.screen.column, 75);
}

// Without the console condition (either stream redirected) nothing more is
// written and no key is awaited.
TEST(CloseRun, AwaitsNoKeyUnlessBothStreamsAreTheConsole) {
    for (HostModes modes : {HostModes{false, false}, HostModes{true, false}, HostModes{false, true}}) {
        ScriptedHost host;
        // A waiting key makes an unwanted read visible: if the run took it, the script would be
        // finished.
        host.type("q");
        Console console = consoleAt(host, modes, 10, 1);
        const ScreenCells before = console.screen.cells;
        closeRun(console);
        EXPECT_TRUE(host.output.empty());
        EXPECT_EQ(console.screen.cells, before);
        EXPECT_EQ(host.keyTests, 0);
        EXPECT_FALSE(host.scriptFinished());
    }
}

TEST(CloseRun, OnlyAKeyPressedAfterThePauseEndsTheWait) {
    ScriptedHost host;
    // Keys reach the host at three moments, and only the last may end the wait. The four earlier
    // ones must be discarded, or a key meant for the program would close the run before the line
    // could be read.
    host.preload("ab");     // typed before the line was written
    host.typeAhead("cd");   // typed during the pause
    host.type("e");         // the answer to the line
    Console console = consoleAt(host, {}, 19, 60);
    closeRun(console);
    EXPECT_TRUE(host.scriptFinished());
    EXPECT_EQ(host.discarded, 4);
    EXPECT_EQ(host.pauses, 1);
    // The line goes to the row below the cursor's row 19 and keeps the attribute of the cells it
    // covers, as teletype output does.
    EXPECT_EQ(rowTrimmed(host.shown, 20), "Hit any key to return to system");
    EXPECT_EQ(host.shown.at(20, 1).attribute, blinkingYellow);
    EXPECT_EQ(console.screen.row, 21);
    EXPECT_EQ(console.screen.column, 1);
    EXPECT_EQ(rowTrimmed(host.shown, 21), "");  // the key is not shown
}

TEST(StartupChecks, PassSilentlyOnThisMachine) {
    ScriptedHost host;
    Console console = makeConsole(host, {false, false});
    const StartupOutcome outcome = runStartupChecks(console);
    EXPECT_TRUE(outcome.canRun);
    EXPECT_TRUE(host.output.empty());
}

TEST(No87, ValueAfterLeadingSpacesWhenNotEmpty) {
    // Each environment is a list of "NAME=value" strings that ends with a null pointer. The name
    // has to match exactly, in upper case and directly followed by the equals sign. Leading spaces
    // are dropped from the value, while inner and trailing ones stay; a value of spaces only
    // counts as no message.
    const struct {
        std::vector<const char*> environment;
        std::optional<std::string> message;
    } cases[] = {
        {{"PATH=/bin", "NO87=Coprocessor not used", nullptr}, "Coprocessor not used"},
        {{"NO87=   spaced  out ", nullptr}, "spaced  out "},
        {{"NO87=    ", nullptr}, std::nullopt},
        {{"NO87=", nullptr}, std::nullopt},
        {{"NO87X=abc", "XNO87=abc", "no87=abc", "NO87", nullptr}, std::nullopt},
        {{nullptr}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto message = no87Message(c.environment.data());
        // Has to be fatal: the comparison below reads the expected message, which exists only if
        // both sides agree on having one.
        ASSERT_EQ(message.has_value(), c.message.has_value()) << (c.message ? *c.message : "(none)");
        if (message) {
            EXPECT_EQ(std::string(*message), *c.message);
        }
    }
    // A null list is accepted too and gives no message.
    EXPECT_FALSE(no87Message(nullptr).has_value());
}

}  // namespace
}  // namespace veltrane
