/*
 * Checks where printed text, line ends, colours and cursor moves land, on an 80 by 25 screen model
 * and on a redirected byte stream. On a screen, text changes only console.screen, and the scripted
 * host sees it when refreshDisplay or endProgram hands the cells over. On a stream, text goes to
 * host.output, and the line-fit rule counts from screen.streamColumn instead of the cursor. The
 * screen scrolls in rows 1 to 24 while row 25 stays put, and column 81 means that a row is full
 * but not yet left. Several tests set the cursor or cells directly to reach such states before the
 * call under test.
 */
#include "console/run_end.hpp"
#include "console/text_screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "numeric/run_failure.hpp"
#include "scripted_host.hpp"

namespace veltrane {
namespace {

// The site the calls are made from where the site does not matter.
constexpr RaiseSite caller = RaiseSite::screenStepColour;

using testing::rowText;
using testing::rowTrimmed;
using testing::ScriptedHost;

// The input flag is the same in both modes, so a difference between them comes from where output
// goes.
constexpr HostModes onScreen{true, true};
constexpr HostModes outputRedirected{true, false};

// A new fixture is built for each test, so no cells, colour or cursor carry over. The host must
// stay declared before the console: members are initialised in that order, and makeConsole takes
// the host.
struct ScreenFixture : ::testing::Test {
    ScriptedHost host;
    Console console = makeConsole(host, onScreen);

    // Writes the cells directly, so neither the cursor nor the current colour changes. Attribute 9
    // is one that no test here sets as its colour, which lets a cell left alone be told from one
    // blanked by the code under test.
    void fillRow(int row, char character) {
        for (int column = 1; column <= screenColumns; ++column)
            console.screen.cells.at(row, column) = {static_cast<std::uint8_t>(character), 9};
    }
    std::pair<int, int> cursor() const { return {console.screen.row, console.screen.column}; }
};

TEST(AttributeOfColour, PlainColoursAreTheirNumberBlinkingOnesSetBitSeven) {
    // Colours 16 to 31 are colours 0 to 15 with blinking added: 30 is 16 + 14, so it becomes 0x80
    // + 0x0E = 0x8E. The cases take both ends of each half.
    const std::pair<int, int> cases[] = {{0, 0x00}, {7, 0x07}, {14, 0x0E}, {15, 0x0F},
                                         {16, 0x80}, {23, 0x87}, {30, 0x8E}, {31, 0x8F}};
    for (const auto& [colour, attribute] : cases) EXPECT_EQ(attributeOfColour(colour), attribute) << colour;
}

using TextScreenTest = ScreenFixture;

TEST_F(TextScreenTest, ColourAppliesToLaterCharactersOnlyAndBackgroundStaysBlack) {
    setColour(console, 30, caller);
    writeText(console, "A");
    setColour(console, 14, caller);
    writeText(console, "B");
    EXPECT_EQ(console.screen.cells.at(1, 1), (Cell{'A', 0x8E}));
    EXPECT_EQ(console.screen.cells.at(1, 2), (Cell{'B', 0x0E}));
    EXPECT_EQ(console.screen.attribute, 14);
}

// Row 25 is filled too because clearing must reach it, although scrolling leaves that row alone.
TEST_F(TextScreenTest, ClearScreenBlanksAllRowsInTheCurrentAttributeAndHomesTheCursor) {
    fillRow(25, 'x');
    fillRow(3, 'y');
    positionCursor(console, 20, 30, caller);
    setColour(console, 12, caller);
    clearScreen(console);
    for (const Cell& cell : console.screen.cells.cells) ASSERT_EQ(cell, (Cell{' ', 12}));
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
    EXPECT_EQ(console.screen.attribute, 12);
}

TEST_F(TextScreenTest, ClearScreenDrawsTheLabelLineAgainWhileItIsOn) {
    // Ten labels of eight columns fill the row exactly, so column 80 is a blank after the 10 and
    // must still carry the current attribute. Row 24 is checked to show that the labels stay out
    // of the scrolling rows.
    console.labelLine = true;
    setColour(console, 10, caller);
    clearScreen(console);
    EXPECT_EQ(rowText(console.screen.cells, 25),
              "1       2       3       4       5       6       7       8       9       10      ");
    EXPECT_EQ(console.screen.cells.at(25, 1).attribute, 10);
    EXPECT_EQ(console.screen.cells.at(25, 80).attribute, 10);
    EXPECT_EQ(rowTrimmed(console.screen.cells, 24), "");
}

TEST_F(TextScreenTest, OutOfRangeColoursAndPositionsFailWithIllegalFunctionCallChangingNothing) {
    // Starting values that differ from a cleared screen's cursor and from every value tried make a
    // partial change visible: if row 26 were refused only after column 1 had been stored, the
    // cursor would no longer be at column 9.
    setColour(console, 11, caller);
    positionCursor(console, 7, 9, caller);
    const auto expectIllegal = [&](auto call, const char* what) {
        try {
            call();
            // Records the failure without leaving the lambda, so the checks for unchanged state
            // still run.
            ADD_FAILURE() << what << " was accepted";
        } catch (const RunFailure& raised) {
            EXPECT_EQ(raised.number, failure::illegalFunctionCall) << what;
        }
        EXPECT_EQ(console.screen.attribute, 11) << what;
        EXPECT_EQ(cursor(), std::make_pair(7, 9)) << what;
    };
    expectIllegal([&] { setColour(console, 32, caller); }, "colour 32");
    expectIllegal([&] { setColour(console, -1, caller); }, "colour -1");
    expectIllegal([&] { positionCursor(console, 0, 1, caller); }, "row 0");
    expectIllegal([&] { positionCursor(console, 26, 1, caller); }, "row 26");
    expectIllegal([&] { positionCursor(console, 1, 0, caller); }, "column 0");
    expectIllegal([&] { positionCursor(console, 1, 81, caller); }, "column 81");
}

TEST_F(TextScreenTest, TheFailureNamesTheCallersPlace) {
    const auto failingSite = [](auto call) {
        try {
            call();
            ADD_FAILURE() << "no failure";
        } catch (const RunFailure& raised) {
            return raised.where;
        }
        // Reached only when the call did not fail, which is already recorded by then. It returns a
        // CodeLocation because a lambda's deduced return type must be the same at each return.
        return CodeLocation{};
    };
    // Two different sites are passed through the same calls, so a location fixed inside setColour
    // or positionCursor would not match both.
    for (const RaiseSite site : {RaiseSite::screenStepColour, RaiseSite::againPromptColour}) {
        EXPECT_EQ(failingSite([&] { setColour(console, 40, site); }), codeLocationOf(site));
        EXPECT_EQ(failingSite([&] { positionCursor(console, 26, 1, site); }), codeLocationOf(site));
    }
}

TEST_F(TextScreenTest, EdgesOfTheRangesAreAccepted) {
    // Row 25 can be chosen here even though ending a line never leaves the cursor there. Column 80
    // is the last that can be asked for; column 81 comes only from writing.
    positionCursor(console, 25, 1, caller);
    EXPECT_EQ(cursor(), std::make_pair(25, 1));
    positionCursor(console, 1, 80, caller);
    EXPECT_EQ(cursor(), std::make_pair(1, 80));
    setColour(console, 0, caller);
    setColour(console, 31, caller);
    EXPECT_EQ(console.screen.attribute, 0x8F);
}

// One item printed by the line-fit rule from a given column of row 5.
struct LineFitCase {
    const char* what;
    int column;
    int length;
    bool endsLine;
    int firstRow, firstColumn;  // where the item's first character lands (0: nothing written)
    int endRow, endColumn;      // the cursor afterwards
};

TEST_F(TextScreenTest, LineFitRule) {
    // A non-empty item moves to a new row first when the columns used plus its length exceed 80,
    // unless it starts in column 1. From column 78, 77 + 5 = 82 moves; from column 76, 75 + 5 = 80
    // stays and leaves column 81. From column 1, 85 characters put 80 in row 5 and 5 in row 6,
    // ending at column 6.
    const LineFitCase cases[] = {
        {"empty line only ends the line", 1, 0, true, 0, 0, 6, 1},
        {"empty item at column 40 stays", 40, 0, false, 0, 0, 5, 40},
        {"5 characters, 3 columns left: new row first", 78, 5, false, 6, 1, 6, 6},
        {"5 characters fit exactly: full-line state", 76, 5, false, 5, 76, 5, 81},
        {"fit exactly, then the line ends one row down", 76, 5, true, 5, 76, 6, 1},
        {"number item of 6 counts its trailing blank", 76, 6, false, 6, 1, 6, 7},
        {"85 characters from column 1 run on", 1, 85, false, 5, 1, 6, 6},
        {"85 characters from column 2 start a row first", 2, 85, false, 6, 1, 7, 6},
        {"full-line state: a non-empty item starts on the next row", 81, 1, true, 6, 1, 7, 1},
        {"full-line state: an empty line moves down once", 81, 0, true, 0, 0, 6, 1},
    };
    for (const LineFitCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's characters, which the count at the end of the loop would
        // otherwise include.
        clearScreen(console);
        console.screen.row = 5;
        // Set directly because positionCursor refuses column 81, which two of the cases start
        // from.
        console.screen.column = c.column;
        const std::string item(static_cast<std::size_t>(c.length), 'n');
        printText(console, item, c.endsLine);
        EXPECT_EQ(cursor(), std::make_pair(c.endRow, c.endColumn));
        if (c.firstRow != 0) {
            EXPECT_EQ(console.screen.cells.at(c.firstRow, c.firstColumn).character, 'n');
            // A blank to the left proves that the item begins here and not earlier; column 1 has
            // no such neighbour.
            if (c.firstColumn > 1) {
                EXPECT_EQ(console.screen.cells.at(c.firstRow, c.firstColumn - 1).character, ' ');
            }
        }
        // The count catches characters lost or written twice at a row change, which the cursor
        // position alone could miss.
        int written = 0;
        for (const Cell& cell : console.screen.cells.cells) written += cell.character == 'n';
        EXPECT_EQ(written, c.length);
    }
}

// The move to the next row waits for the next character. If it came with the 80th, ending the line
// after a full row would move down twice and leave an empty row.
TEST_F(TextScreenTest, WritingTheEightiethColumnWaitsInTheFullLineState) {
    positionCursor(console, 3, 1, caller);
    writeText(console, std::string(80, 'a'));
    EXPECT_EQ(cursor(), std::make_pair(3, 81));
    EXPECT_EQ(rowTrimmed(console.screen.cells, 4), "");
    writeText(console, "b");
    EXPECT_EQ(console.screen.cells.at(4, 1).character, 'b');
    EXPECT_EQ(cursor(), std::make_pair(4, 2));
}

TEST_F(TextScreenTest, EndingALineOnRow24Or25ScrollsTheWindowAndKeepsRow25) {
    for (const int fromRow : {24, 25}) {
        SCOPED_TRACE(fromRow);
        // Row 1 gets a, row 24 gets x and row 25 gets y. After one scroll, row 1 must hold b, row
        // 23 x, and row 24 blanks in the current colour, with y still in row 25. Refilling on each
        // pass undoes the scroll of the pass before.
        for (int row = 1; row <= 25; ++row) fillRow(row, static_cast<char>('a' + row - 1));
        setColour(console, 3, caller);
        console.screen.row = fromRow;
        console.screen.column = 17;
        endLine(console);
        EXPECT_EQ(cursor(), std::make_pair(24, 1));
        EXPECT_EQ(rowTrimmed(console.screen.cells, 1), std::string(80, 'b'));
        EXPECT_EQ(rowTrimmed(console.screen.cells, 23), std::string(80, 'x'));
        EXPECT_EQ(rowTrimmed(console.screen.cells, 24), "");
        EXPECT_EQ(console.screen.cells.at(24, 40).attribute, 3);
        EXPECT_EQ(rowTrimmed(console.screen.cells, 25), std::string(80, 'y'));
        EXPECT_EQ(console.screen.cells.at(25, 1).attribute, 9);
    }
}

TEST_F(TextScreenTest, EndingALineAboveTheBottomScrollsNothing) {
    fillRow(1, 'a');
    // The row the cursor moves to already holds text, which must survive: a line end above the
    // bottom erases nothing.
    fillRow(6, 'f');
    console.screen.row = 5;
    endLine(console);
    EXPECT_EQ(cursor(), std::make_pair(6, 1));
    EXPECT_EQ(rowTrimmed(console.screen.cells, 1), std::string(80, 'a'));
    EXPECT_EQ(rowTrimmed(console.screen.cells, 6), std::string(80, 'f'));
}

TEST_F(TextScreenTest, TextRunningPastRow24ScrollsAndGoesOnInRow24) {
    // Columns 71 to 80 take the ten digits. The A then scrolls them up to row 23 and starts row
    // 24, so the five letters end with the cursor at column 6.
    positionCursor(console, 24, 71, caller);
    writeText(console, "0123456789ABCDE");
    EXPECT_EQ(rowTrimmed(console.screen.cells, 23), std::string(70, ' ') + "0123456789");
    EXPECT_EQ(rowTrimmed(console.screen.cells, 24), "ABCDE");
    EXPECT_EQ(cursor(), std::make_pair(24, 6));
}

TEST_F(TextScreenTest, TextOnRow25IsWrittenThereAndItsEndOfLineScrollsTheWindow) {
    fillRow(24, 'w');
    // Columns 79 and 80 take a and b, leaving row 25 full. The c first ends that line, which
    // scrolls the w row to 23 and puts the cursor at row 24, column 1, where c lands.
    positionCursor(console, 25, 79, caller);
    writeText(console, "abc");
    EXPECT_EQ(console.screen.cells.at(25, 79).character, 'a');
    EXPECT_EQ(console.screen.cells.at(25, 80).character, 'b');
    EXPECT_EQ(rowTrimmed(console.screen.cells, 23), std::string(80, 'w'));
    EXPECT_EQ(rowTrimmed(console.screen.cells, 24), "c");
}

TEST_F(TextScreenTest, RefreshShowsTheModelWithTheHiddenCursorWhereOutputStands) {
    writeText(console, std::string(80, 'z'));
    refreshDisplay(console);
    // A count of one shows that writeText did not update the host by itself.
    EXPECT_EQ(host.screenUpdates, 1);
    EXPECT_EQ(host.shown, console.screen.cells);
    EXPECT_FALSE(host.shownCursor.visible);
    EXPECT_EQ(host.shownCursor.row, 1);
    EXPECT_EQ(host.shownCursor.column, 80);  // the full-line state shows in the last column
}

TEST_F(TextScreenTest, EndProgramShowsTheScreenAndEnds) {
    writeText(console, "closing");
    // No refreshDisplay comes before this, so the text in host.shown proves that endProgram hands
    // the screen over before it throws.
    EXPECT_THROW(endProgram(console), ProgramEnd);
    EXPECT_EQ(rowTrimmed(host.shown, 1), "closing");
    EXPECT_TRUE(host.scriptFinished());
}

// Output that is not a screen: bytes with 13 10 line ends, the line-fit
// rule counted from the last end of line.
struct StreamFixture : ScreenFixture {
    // The base has already made the console in screen mode; the switch happens before the test
    // body prints anything.
    StreamFixture() { console.modes = outputRedirected; }
};
using RedirectedOutput = StreamFixture;

TEST_F(RedirectedOutput, ItemsGoOutAsBytesWithCarriageReturnAndLineFeed) {
    setColour(console, 30, caller);
    printText(console, "Title", true);
    printText(console, "", true);
    printText(console, " 12 ", false);
    printText(console, "ohm", true);
    EXPECT_EQ(host.output, "Title\r\n\r\n 12 ohm\r\n");
    EXPECT_EQ(host.screenUpdates, 0);
}

TEST_F(RedirectedOutput, LineFitCountsFromTheLastEndOfLine) {
    // 77 + 5 = 82 passes 80, so the b's start a new line; 5 + 70 + 5 = 80 just fits, and the only
    // further line end is the one asked for.
    printText(console, std::string(77, 'a'), false);
    printText(console, "bbbbb", false);  // column 78: does not fit
    printText(console, std::string(70, 'c'), false);
    printText(console, "ddddd", true);  // column 76: fits exactly
    EXPECT_EQ(host.output, std::string(77, 'a') + "\r\nbbbbb" + std::string(70, 'c') + "ddddd\r\n");
}

TEST_F(RedirectedOutput, LongTextIsNotBrokenAndAnEmptyItemStillFitsAfterIt) {
    writeText(console, std::string(100, 'x'));
    // The stream already stands at column 101, yet an empty item must not break the line. The y
    // that follows does.
    printText(console, "", false);
    printText(console, "y", true);
    EXPECT_EQ(host.output, std::string(100, 'x') + "\r\ny\r\n");
}

TEST_F(RedirectedOutput, ClearScreenAndPositionCursorWriteNothingAndKeepTheStreamColumn) {
    printText(console, std::string(70, 'a'), false);
    // Had either call reset the stream column, to 1 or to 30, the twelve b's would fit and no line
    // end would appear. Printing to the stream in turn leaves the screen cursor at 20, 30.
    clearScreen(console);
    positionCursor(console, 20, 30, caller);
    printText(console, "bbbbbbbbbbbb", false);  // stream column 71: 12 do not fit
    EXPECT_EQ(host.output, std::string(70, 'a') + "\r\nbbbbbbbbbbbb");
    EXPECT_EQ(console.screen.row, 20);
    EXPECT_EQ(console.screen.column, 30);
}

// True means the whole text was written, and false means none of it was, so the caller still has
// it to print. It needs a stream that stands at column 1; a screen always gets false.
TEST_F(RedirectedOutput, WholeLinesGoOutInOnePieceOnlyFromTheStartOfALine) {
    EXPECT_TRUE(printWholeLines(console, "ab\r\n\r\ncd\r\n"));
    EXPECT_EQ(host.output, "ab\r\n\r\ncd\r\n");
    printText(console, "abcd", false);
    EXPECT_EQ(console.screen.streamColumn, 1 + 4);  // the lines left it at the start of a line
    EXPECT_FALSE(printWholeLines(console, "ef\r\n"));
    EXPECT_EQ(host.output, "ab\r\n\r\ncd\r\nabcd");

    ScriptedHost screenHost;
    Console screenConsole = makeConsole(screenHost, onScreen);
    EXPECT_FALSE(printWholeLines(screenConsole, "ab\r\n"));
    EXPECT_EQ(rowTrimmed(screenConsole.screen.cells, 1), "");
}

// Items printed together are the items printed one by one, on the screen
// and on the stream, where they go to the host in few pieces.
TEST(PrintItems, AreTheItemsPrintedInTurn) {
    const std::string long300(300, 'L');
    struct Case {
        const char* what;
        int startColumn;
        std::vector<std::string> items;
        bool endsLine;
    };
    const Case cases[] = {
        {"a report line", 1, {"The closest standard-value 1% resistor is", " 3010 ", "ohm(s)."}, true},
        {"not ending the line", 1, {"ab", "cd"}, false},
        {"the second item goes on the next line", 60, {"0123456789", "0123456789012345"}, true},
        {"an empty item in the full line", 81, {"", "x"}, true},
        {"longer than the gathering", 1, {"a", long300, "b", long300}, true},
        {"no items", 5, {}, true},
    };
    for (const Case& c : cases) {
        for (const HostModes modes : {onScreen, outputRedirected}) {
            ScriptedHost togetherHost, inTurnHost;
            Console together = makeConsole(togetherHost, modes);
            Console inTurn = makeConsole(inTurnHost, modes);
            for (Console* console : {&together, &inTurn}) {
                // Row 20 leaves few rows below, so the case with two 300-character items also
                // scrolls on the screen.
                positionCursor(*console, 20, 1, caller);
                // Writing dots sets the start column in both modes, since positionCursor does not
                // move the stream column. Eighty dots also reach the full-line state, which cannot
                // be positioned to.
                writeText(*console, std::string(static_cast<std::size_t>(c.startColumn - 1), '.'));
            }
            std::vector<std::string_view> views(c.items.begin(), c.items.end());
            // The length of a braced list is fixed in the source, so each item count in the table
            // needs its own call. A new case with another count stops at the default until a call
            // is added.
            switch (views.size()) {
                case 0: printItems(together, {}, c.endsLine); break;
                case 2: printItems(together, {views[0], views[1]}, c.endsLine); break;
                case 3: printItems(together, {views[0], views[1], views[2]}, c.endsLine); break;
                case 4: printItems(together, {views[0], views[1], views[2], views[3]}, c.endsLine); break;
                default: FAIL() << c.what;
            }
            for (std::size_t i = 0; i < views.size(); ++i)
                printText(inTurn, views[i], c.endsLine && i + 1 == views.size());
            // Only the last item carries the line end, so with no items it has to be made
            // separately to match what printItems does.
            if (views.empty() && c.endsLine) endLine(inTurn);
            EXPECT_EQ(togetherHost.output, inTurnHost.output) << c.what;
            EXPECT_EQ(together.screen.cells, inTurn.screen.cells) << c.what;
            EXPECT_EQ(together.screen.row, inTurn.screen.row) << c.what;
            EXPECT_EQ(together.screen.column, inTurn.screen.column) << c.what;
            EXPECT_EQ(together.screen.streamColumn, inTurn.screen.streamColumn) << c.what;
        }
    }
}

TEST_F(RedirectedOutput, EndProgramWritesNothing) {
    printText(console, "bye", false);
    EXPECT_THROW(endProgram(console), ProgramEnd);
    // No line end is added after unfinished text: the stream ends with exactly the bytes printed.
    EXPECT_EQ(host.output, "bye");
    EXPECT_EQ(host.screenUpdates, 0);
}

}  // namespace
}  // namespace veltrane
