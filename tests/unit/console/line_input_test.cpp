/*
 * Drives readLine, pollKey, textEquals and pauseUnlessKey with a scripted host in place of the
 * keyboard, screen or streams, and checks the answers, cells, cursor, bells and output that
 * result. Keys queued with press arrive one at a time, while a typeAhead batch is waiting together
 * and can go in as a group. The console's own cells give the state after a call; host.shown holds
 * the picture last handed to the host, so tests of a waiting line input let the script run out and
 * look there. Redirected input comes from setStreamInput, and redirected output gathers in
 * host.output.
 */
#include "console/run_end.hpp"
#include "console/line_input.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "numeric/run_failure.hpp"
#include "console/text_screen.hpp"
#include "scripted_host.hpp"

namespace veltrane {
namespace {

// The site the calls are made from where the site does not matter.
constexpr RaiseSite caller = RaiseSite::screenStepPosition;

using testing::rowText;
using testing::rowTrimmed;
using testing::ScriptedHost;
using testing::ScriptExhausted;

constexpr Key enter = characterKey(13);
constexpr Key esc = characterKey(27);
constexpr Key backspace = characterKey(8);
constexpr Key tab = characterKey(9);
constexpr Key home = extendedKey(scan::home);
constexpr Key end = extendedKey(scan::end);
constexpr Key left = extendedKey(scan::left);
constexpr Key right = extendedKey(scan::right);
constexpr Key ins = extendedKey(scan::insert);
constexpr Key del = extendedKey(scan::del);
constexpr Key ctrlLeft = extendedKey(scan::ctrlLeft);
constexpr Key ctrlRight = extendedKey(scan::ctrlRight);
constexpr Key ctrlEnd = extendedKey(scan::ctrlEnd);
constexpr Key f1 = extendedKey(scan::f1);
constexpr Key up = extendedKey(scan::up);

// Keeps the low five bits, as Ctrl does to a letter: 'T' is 0x54 and gives 0x14. By the same rule
// Ctrl+M gives 13 and Ctrl+H gives 8, the very keys named enter and backspace above.
constexpr Key ctrl(char c) { return characterKey(static_cast<std::uint8_t>(c & 0x1F)); }

// Keys written as text and named keys in one list.
struct Typing {
    std::vector<Key> keys;
    // Both constructors are implicit so that one braced list can mix text and keys: script({"12",
    // home, "3"}) gives four keys. A std::string does not convert and has to be passed through
    // c_str(); its keys are copied here, so a temporary string is enough.
    Typing(const char* typed) : keys(testing::keysOf(typed)) {}
    Typing(Key key) : keys{key} {}
};
std::vector<Key> script(std::initializer_list<Typing> parts) {
    std::vector<Key> keys;
    for (const Typing& part : parts) keys.insert(keys.end(), part.keys.begin(), part.keys.end());
    return keys;
}

// The first flag says that keys come from a keyboard, the second that output goes to a screen. The
// redirected modes further down clear one or both.
constexpr HostModes onScreen{true, true};

// The entry screen's first question: a 63-character prompt from column 1,
// so the answer begins in column 66 and 15 characters fit on the row.
const std::string longPrompt(63, 'P');
constexpr int answerColumn = 66;

// A row from the answer's column on, trailing blanks removed.
std::string fromAnswerColumn(const ScreenCells& cells, int row) {
    // Screen columns count from 1 and string positions from 0, so column 66 is position 65.
    std::string text = rowText(cells, row).substr(answerColumn - 1);
    // On a blank row find_last_not_of returns npos; adding 1 wraps it to 0, and erase(0) then
    // leaves the empty string that the tests expect.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

struct LineInputTest : ::testing::Test {
    ScriptedHost host;
    // Must stay declared after host: members are initialised in order of declaration, and
    // makeConsole needs a host that already exists.
    Console console = makeConsole(host, onScreen);

    void press(const std::vector<Key>& keys) {
        for (const Key& key : keys) host.press(key);
    }
    Text ask(int row = 14, std::string_view prompt = longPrompt) {
        positionCursor(console, row, 1, caller);
        return readLine(console, prompt);
    }
    // Runs the line input until the script runs out; the host then shows
    // the screen as the waiting line input left it.
    void askUntilTheScriptEnds(int row = 14, std::string_view prompt = longPrompt) {
        // A valid answer ended by Enter would make readLine return, and the missing exception
        // would fail the test. The console stays usable after the throw, so a test can ask again
        // on it.
        EXPECT_THROW(ask(row, prompt), ScriptExhausted);
    }
    // Reads the host's picture, not console.screen.cells, so it shows what had been drawn when the
    // line input began its last wait.
    std::string shownAnswer(int row = 14) const { return fromAnswerColumn(host.shown, row); }
    std::pair<int, int> cursor() const { return {console.screen.row, console.screen.column}; }
    std::pair<int, int> shownCursorAt() const { return {host.shownCursor.row, host.shownCursor.column}; }
    void fillRow(int row, char character) {
        // Writes straight into the cells, which leaves the cursor and the attributes alone. A row
        // filled this way reveals which cells the line input writes and which it passes by.
        for (int column = 1; column <= screenColumns; ++column)
            console.screen.cells.at(row, column).character = static_cast<std::uint8_t>(character);
    }
};

TEST_F(LineInputTest, PromptAndQuestionMarkThenTheCursorWaitsRightAfterThem) {
    askUntilTheScriptEnds();
    EXPECT_EQ(rowText(host.shown, 14).substr(0, 65), longPrompt + "? ");
    EXPECT_TRUE(host.shownCursor.visible);
    EXPECT_EQ(shownCursorAt(), std::make_pair(14, 66));
    EXPECT_EQ(host.shownCursor.shape, CursorShape::underline);
}

TEST_F(LineInputTest, TypedAnswerAndEnterLeaveTheCursorBelowIt) {
    press(script({"1000", enter}));
    EXPECT_EQ(ask(), "1000");
    // Enter moves from row 14 to column 1 of row 15; after it the console's own cells are checked,
    // because host.shown may still hold the picture of the last wait.
    EXPECT_EQ(cursor(), std::make_pair(15, 1));
    EXPECT_EQ(rowTrimmed(console.screen.cells, 14), longPrompt + "? 1000");
    EXPECT_FALSE(console.cursor.visible);
    EXPECT_TRUE(host.scriptFinished());
}

TEST_F(LineInputTest, PromptAndAnswerAreWrittenInTheCurrentColour) {
    setColour(console, 10, caller);
    press(script({"7", enter}));
    ask();
    EXPECT_EQ(console.screen.cells.at(14, 1).attribute, 10);
    // Column 65 holds the space that ends "? ". It looks blank, yet it has to carry the current
    // colour as well.
    EXPECT_EQ(console.screen.cells.at(14, 65).attribute, 10);
    EXPECT_EQ(console.screen.cells.at(14, 66), (Cell{'7', 10}));
}

struct KeyCase {
    const char* what;
    std::vector<Key> keys;  // Enter follows
    Text value;             // what readLine returns
    std::string shown;      // the answer's row from column 66, trailing blanks removed
    // Counts rings for the whole case; rows that give no number expect silence.
    int bells = 0;
};

TEST_F(LineInputTest, EditingKeys) {
    // The answer's value and its row can differ, because readLine returns the answer without its
    // outer spaces. In "Tab keeps insert mode" the Tab puts 8 spaces before ab and x goes in
    // behind them: the row shows 8 spaces and xab, the value is xab. In "a second Tab" abc is
    // followed by 5 and then 8 spaces, so x has index 16; the row holds indexes 0 to 14, and x
    // lands in column 2 of the next row, outside the text compared.
    const KeyCase cases[] = {
        {"overwrite after Home", script({"12", home, "3"}), "32", "32"},
        {"Ins inserts", script({"12", home, ins, "3"}), "312", "312"},
        {"Ctrl+R inserts", script({"12", home, ctrl('R'), "3"}), "312", "312"},
        {"Ins twice overwrites again", script({"12", home, ins, ins, "3"}), "32", "32"},
        {"Left ends insert mode", script({ins, "12", left, "3"}), "13", "13"},
        {"Home ends insert mode", script({"12", ins, home, "3"}), "32", "32"},
        {"Ctrl+J ends insert mode and does nothing else", script({"12", home, ins, ctrl('J'), "3"}), "32", "32"},
        {"Backspace keeps insert mode", script({"13", home, ins, "a", backspace, "2"}), "213", "213"},
        {"F1 keeps insert mode and does nothing", script({"12", home, ins, f1, "3"}), "312", "312"},
        {"Tab keeps insert mode", script({"ab", home, ins, tab, "x"}), "xab", "        xab"},
        {"Backspace at the end", script({"123", backspace}), "12", "12"},
        {"Backspace inside", script({"123", left, backspace}), "13", "13"},
        {"Backspace at index 0 removes under the cursor", script({"123", home, backspace}), "23", "23"},
        {"Backspace at index 0 of the empty answer", script({backspace, "1"}), "1", "1"},
        {"Ctrl+H is Backspace", script({"123", ctrl('H')}), "12", "12"},
        {"Del under the cursor", script({"123", home, del}), "23", "23"},
        {"Del at the end does nothing", script({"12", del}), "12", "12"},
        {"Right at the end puts a space in", script({"12", right, "3"}), "12 3", "12 3"},
        {"Right at the end of 12 shows 12 and a space", script({"12", right}), "12", "12"},
        {"Right moves inside", script({"123", home, right, "x"}), "1x3", "1x3"},
        {"Ctrl+\\ is Right, Ctrl+] is Left", script({"12", ctrl(']'), ctrl(']'), ctrl('\\'), "x"}), "1x", "1x"},
        {"Ctrl+K is Home, Ctrl+N is End", script({"12", ctrl('K'), "3", ctrl('N'), "4"}), "324", "324"},
        {"End", script({"12", home, end, "3"}), "123", "123"},
        {"Ctrl+Left to the word before", script({"10 ohm", ctrlLeft, "X"}), "10 Xhm", "10 Xhm"},
        {"Ctrl+Left twice to index 0", script({"10 ohm", ctrlLeft, ctrlLeft, "Y"}), "Y0 ohm", "Y0 ohm"},
        {"Ctrl+Right to the next word", script({"10 ohm", home, ctrlRight, "Z"}), "10 Zhm", "10 Zhm"},
        {"Ctrl+Right twice to the end", script({"10 ohm", home, ctrlRight, ctrlRight, "!"}), "10 ohm!", "10 ohm!"},
        {"Ctrl+B and Ctrl+F", script({"ab cd", ctrl('B'), ctrl('B'), ctrl('F'), "X"}), "ab Xd", "ab Xd"},
        {"Ctrl+End removes to the end", script({"12345", home, right, right, ctrlEnd}), "12", "12"},
        {"Ctrl+E removes to the end", script({"12345", left, left, ctrl('E')}), "123", "123"},
        {"Esc removes the answer", script({"123", esc, "9"}), "9", "9"},
        {"Ctrl+U removes the answer", script({"123", ctrl('U')}), "", ""},
        {"Tab to the stop 8 from the answer's start", script({"abc", tab, "x"}), "abc     x", "abc     x"},
        {"a second Tab adds 8 more", script({"abc", tab, tab, "x"}), "abc" + std::string(13, ' ') + "x",
         "abc"},  // the x runs on to the next row
        {"Ctrl+I is Tab", script({ctrl('I'), "1"}), "1", "        1"},
        {"control codes go in as glyphs", script({ctrl('A'), ctrl('D'), ctrl('Z')}), "\x01\x04\x1A", "\x01\x04\x1A"},
        {"high codes go in", script({characterKey(254), characterKey(255), characterKey(127)}), "\xFE\xFF\x7F",
         "\xFE\xFF\x7F"},
        {"253 is ignored", script({"1", characterKey(253), "2"}), "12", "12"},
        {"bell keys only ring", script({"1", ctrl('G'), ctrl('L'), characterKey(30), characterKey(31), up,
                                        extendedKey(scan::altQ), extendedKey(scan::shiftF1), "2"}),
         "12", "12", 7},
        {"bell keys keep insert mode", script({"12", home, ins, up, "3"}), "312", "312", 1},
        {"other extended keys do nothing", script({"1", extendedKey(scan::ctrlUp), extendedKey(scan::altLeft), "2"}),
         "12", "12"},
        {"Ctrl+M is Enter", script({"5", ctrl('M'), "not read"}), "5", "5"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own host and console, so insert mode, bells and cells left by one
        // case cannot change the next.
        ScriptedHost caseHost;
        Console caseConsole = makeConsole(caseHost, onScreen);
        for (const Key& key : c.keys) caseHost.press(key);
        // In the Ctrl+M case the answer has already ended before this Enter is reached. Keys are
        // then left in the script, so this loop cannot ask for scriptFinished().
        caseHost.press(enter);
        positionCursor(caseConsole, 14, 1, caller);
        EXPECT_EQ(readLine(caseConsole, longPrompt), c.value);
        EXPECT_EQ(fromAnswerColumn(caseConsole.screen.cells, 14), c.shown);
        EXPECT_EQ(caseHost.bells, c.bells);
    }
}

TEST_F(LineInputTest, EachTypedCharacterIsShownBeforeTheNextWait) {
    press(script({"12"}));
    askUntilTheScriptEnds();
    EXPECT_EQ(shownAnswer(), "12");
    EXPECT_EQ(shownCursorAt(), std::make_pair(14, 68));
}

TEST_F(LineInputTest, CursorLooksLikeTheModeWhileWaiting) {
    // The order matters: Left ends insert mode, so Ins has to come after it for the half block to
    // show. The cursor goes from column 68 back to 67.
    press(script({"12", left, ins}));
    askUntilTheScriptEnds();
    EXPECT_EQ(shownCursorAt(), std::make_pair(14, 67));
    EXPECT_EQ(host.shownCursor.shape, CursorShape::halfBlock);
    EXPECT_TRUE(host.shownCursor.visible);
}

TEST_F(LineInputTest, CursorIsHiddenOnceTheLastKeyIsTaken) {
    press(script({"1", enter}));
    ask();
    // Hands the console's present state to the host; without it shownCursor could still describe
    // the wait before Enter.
    refreshDisplay(console);
    EXPECT_FALSE(host.shownCursor.visible);
    EXPECT_EQ(shownCursorAt(), std::make_pair(15, 1));
}

TEST_F(LineInputTest, TheFifteenthCharacterMovesTheCursorAtOnceToTheNextRow) {
    // The Z cells show how much of the next row is touched when the answer reaches column 80:
    // column 1 turns blank, column 2 keeps its Z.
    fillRow(15, 'Z');
    press(script({"123456789012345"}));
    askUntilTheScriptEnds();
    EXPECT_EQ(shownAnswer(), "123456789012345");
    EXPECT_EQ(shownCursorAt(), std::make_pair(15, 1));
    EXPECT_EQ(host.shown.at(15, 1).character, ' ');  // the space written to take the step
    EXPECT_EQ(host.shown.at(15, 2).character, 'Z');
}

TEST_F(LineInputTest, AnAnswerEndingInColumn80IsFollowedByOneEmptyRow) {
    press(script({"123456789012345", enter}));
    EXPECT_EQ(ask(), "123456789012345");
    // The fifteenth character had already moved the cursor to row 15, and Enter steps on from
    // there to row 16, which leaves row 15 empty.
    EXPECT_EQ(cursor(), std::make_pair(16, 1));
    EXPECT_EQ(rowTrimmed(console.screen.cells, 15), "");
}

TEST_F(LineInputTest, EnterTakesTheEndOfLineStepFromWhereTheCursorStands) {
    // Twenty characters put a to o on row 14 and p to t on row 15. Home takes the cursor back to
    // row 14, and Enter steps down from there without going to the answer's end first.
    press(script({"abcdefghijklmnopqrst", home, enter}));
    EXPECT_EQ(ask(), "abcdefghijklmnopqrst");
    EXPECT_EQ(cursor(), std::make_pair(15, 1));  // on the answer's second row
    EXPECT_EQ(rowTrimmed(console.screen.cells, 15), "pqrst");
}

TEST_F(LineInputTest, LeftFromColumnOneGoesToColumn80OfTheRowAbove) {
    // After 16 characters the cursor stands in row 15, column 2. The first Left reaches column 1,
    // the second crosses to column 80 of row 14.
    press(script({"abcdefghijklmnop", left, left}));
    askUntilTheScriptEnds();
    EXPECT_EQ(shownCursorAt(), std::make_pair(14, 80));
}

TEST_F(LineInputTest, TypingInColumn80MovesTheCursorOnToTheNextRow) {
    // The two Lefts leave the cursor on the o in column 80. X replaces it, and the step to row 15
    // must not blank the p that already stands there.
    press(script({"abcdefghijklmnop", left, left, "X"}));
    askUntilTheScriptEnds();
    EXPECT_EQ(shownAnswer(14), "abcdefghijklmnX");
    EXPECT_EQ(rowTrimmed(host.shown, 15), "p");
    EXPECT_EQ(shownCursorAt(), std::make_pair(15, 1));
}

TEST_F(LineInputTest, ChangesOverTwoRowsAreWrittenAgainAndOldCellsBlanked) {
    // Del shortens the answer from 20 to 19 characters, so p moves up to row 14, row 15 goes from
    // pqrst to qrst, and the cell that held t has to be blanked.
    press(script({"abcdefghijklmnopqrst", home, del}));
    askUntilTheScriptEnds();
    EXPECT_EQ(shownAnswer(14), "bcdefghijklmnop");
    EXPECT_EQ(rowTrimmed(host.shown, 15), "qrst");
    EXPECT_EQ(shownCursorAt(), std::make_pair(14, 66));
}

TEST_F(LineInputTest, EscBlanksEveryRowOfTheAnswer) {
    press(script({"abcdefghijklmnopqrst", esc}));
    askUntilTheScriptEnds();
    // The space after the question mark is still on the screen; rowTrimmed takes it off.
    EXPECT_EQ(rowTrimmed(host.shown, 14), longPrompt + "?");
    EXPECT_EQ(rowTrimmed(host.shown, 15), "");
    EXPECT_EQ(shownCursorAt(), std::make_pair(14, 66));
}

TEST_F(LineInputTest, AnAnswerRunningPastRow24ScrollsTheWindowAndEditsFollowIt) {
    fillRow(1, 'a');
    fillRow(23, 'w');
    press(script({"abcdefghijklmnopqrst"}));
    askUntilTheScriptEnds(24);
    // The w row was row 23. The sixteenth character finds no row below 24, so the window scrolls
    // by one and takes the prompt from row 24 to row 23.
    EXPECT_EQ(rowTrimmed(host.shown, 22), std::string(80, 'w'));
    EXPECT_EQ(rowTrimmed(host.shown, 23), longPrompt + "? abcdefghijklmno");
    EXPECT_EQ(rowTrimmed(host.shown, 24), "pqrst");
    EXPECT_EQ(shownCursorAt(), std::make_pair(24, 6));

    // The same answer edited at its start after the scroll.
    ScriptedHost otherHost;
    // The answer's first row must be followed through the scroll. Home has to lead to row 23,
    // where the prompt now stands; a start still remembered as row 24 would put XY into the
    // answer's second row.
    Console other = makeConsole(otherHost, onScreen);
    for (const Key& key : script({"abcdefghijklmnopqrst", home, ins, "XY", enter})) otherHost.press(key);
    positionCursor(other, 24, 1, caller);
    EXPECT_EQ(readLine(other, longPrompt), "XYabcdefghijklmnopqrst");
    // With XY in front the answer has 22 characters: 15 fill the first row, up to m, and the
    // remaining 7 go below.
    EXPECT_EQ(rowTrimmed(other.screen.cells, 23), longPrompt + "? XYabcdefghijklm");
    EXPECT_EQ(rowTrimmed(other.screen.cells, 24), "nopqrst");
    // Enter on the answer's first row: the step goes to its second row, no scroll.
    EXPECT_EQ(std::make_pair(other.screen.row, other.screen.column), std::make_pair(24, 1));
}

TEST_F(LineInputTest, TheCursorsSpaceAtTheBottomScrollsTheWindow) {
    // Fifteen characters fit on row 24 exactly. It is the blank written for the waiting cursor
    // that needs a new row and scrolls the prompt up to row 23.
    press(script({"123456789012345"}));
    askUntilTheScriptEnds(24);
    EXPECT_EQ(rowTrimmed(host.shown, 23), longPrompt + "? 123456789012345");
    EXPECT_EQ(shownCursorAt(), std::make_pair(24, 1));
}

TEST_F(LineInputTest, APromptThatFillsItsRowLeavesTheAnswerToTheNextRow) {
    const std::string prompt(78, 'q');  // with "? " up to column 80
    fillRow(15, 'Z');
    press(script({"ab"}));
    askUntilTheScriptEnds(14, prompt);
    EXPECT_EQ(rowText(host.shown, 14), prompt + "? ");
    // The Z in column 3 lies under the waiting cursor and stays: a cursor standing behind the
    // answer inside a row does not blank its cell.
    EXPECT_EQ(rowText(host.shown, 15).substr(0, 3), "abZ");
    EXPECT_EQ(shownCursorAt(), std::make_pair(15, 3));
}

TEST_F(LineInputTest, AnAnswerBegunOnRow25GoesOnInTheWindow) {
    const std::string prompt(10, 'q');
    // Prompt and "? " take 12 columns, so 68 characters fit on row 25 and 2 go on in row 24,
    // inside the scrolling window. Del leaves 69, one of them in the window. Home has put the
    // cursor back on row 25, so Enter is pressed from there.
    press(script({std::string(70, 'a').c_str(), home, del, enter}));
    EXPECT_EQ(ask(25, prompt), std::string(69, 'a'));
    EXPECT_EQ(rowTrimmed(console.screen.cells, 25), prompt + "? " + std::string(68, 'a'));
    EXPECT_EQ(rowTrimmed(console.screen.cells, 24), "");  // Enter from row 25 scrolled the window
    EXPECT_EQ(rowTrimmed(console.screen.cells, 23), "a");
}

TEST_F(LineInputTest, RedoFromStartLeavesTheRowBelowAndAsksAgain) {
    fillRow(15, 'k');
    press(script({"1,000", enter, "5", enter}));
    EXPECT_EQ(ask(), "5");
    EXPECT_EQ(rowTrimmed(console.screen.cells, 14), longPrompt + "? 1,000");
    // The row under the refused answer is stepped over without being written, so its old cells
    // survive.
    EXPECT_EQ(rowTrimmed(console.screen.cells, 15), std::string(80, 'k'));
    EXPECT_EQ(rowTrimmed(console.screen.cells, 16), "Redo from start");
    EXPECT_EQ(rowTrimmed(console.screen.cells, 17), longPrompt + "? 5");
    EXPECT_EQ(cursor(), std::make_pair(18, 1));
}

TEST_F(LineInputTest, RedoFromStartAsOftenAsNeededEachTimeWithAnEmptyAnswer) {
    press(script({"a,b", enter, ins, "\"x\" y", enter, "\"1,000\"", enter}));
    // Each refused answer uses three rows: its own, the one stepped over and the message. The
    // prompts therefore stand on rows 5, 8 and 11, the messages on 7 and 10.
    EXPECT_EQ(ask(5), "1,000");
    EXPECT_EQ(rowTrimmed(console.screen.cells, 7), "Redo from start");
    EXPECT_EQ(rowTrimmed(console.screen.cells, 8), longPrompt + "? \"x\" y");
    EXPECT_EQ(rowTrimmed(console.screen.cells, 10), "Redo from start");
    EXPECT_EQ(rowTrimmed(console.screen.cells, 11), longPrompt + "? \"1,000\"");
}

TEST_F(LineInputTest, EmptyAnswersAreValid) {
    for (const auto& keys : {script({enter}), script({"   ", enter}), script({"\"\"", enter})}) {
        ScriptedHost caseHost;
        Console caseConsole = makeConsole(caseHost, onScreen);
        for (const Key& key : keys) caseHost.press(key);
        EXPECT_EQ(readLine(caseConsole, "Q"), "");
        // The new console starts on row 1, so row 2 means that one prompt was answered and nothing
        // was asked again.
        EXPECT_EQ(caseConsole.screen.row, 2);
    }
}

TEST_F(LineInputTest, CtrlTSwitchesTheLabelLineAndTheCursorStays) {
    setColour(console, 12, caller);
    press(script({"1", ctrl('T'), "2"}));
    askUntilTheScriptEnds();
    EXPECT_EQ(rowText(host.shown, 25),
              "1       2       3       4       5       6       7       8       9       10      ");
    // Each label takes 8 columns, so the tenth starts in column 9 * 8 + 1 = 73. It is drawn in the
    // current colour, like the text.
    EXPECT_EQ(host.shown.at(25, 73).attribute, 12);
    EXPECT_EQ(shownAnswer(), "12");
    EXPECT_EQ(shownCursorAt(), std::make_pair(14, 68));
    EXPECT_TRUE(console.labelLine);

    // The label line has to survive a clear while it is switched on.
    clearScreen(console);
    EXPECT_EQ(rowTrimmed(console.screen.cells, 25).substr(0, 9), "1       2");

    // The switch is kept in the console and not in one line input, so Ctrl+T in a second readLine
    // turns off the labels that the first one turned on.
    press({ctrl('T')});
    askUntilTheScriptEnds(3);
    EXPECT_EQ(rowTrimmed(host.shown, 25), "");
    EXPECT_FALSE(console.labelLine);
}

struct BreakCase {
    const char* what;
    std::vector<std::vector<Key>> batches;
    // Keys still waiting behind the break key that the host is told to drop.
    int discarded;
    std::pair<int, int> cursor;
};

TEST_F(LineInputTest, TheBreakKeyPutsTheCursorAfterTheAnswerDiscardsWaitingKeysAndStops) {
    // The cursor must end up behind the answer wherever it stood: after Home it still goes to
    // column 68, which is 66 plus two characters. An answer that fills its row ends in row 15,
    // column 1. In the fourth case 9 and 8 are waiting behind Ctrl+C and are discarded, hence 2.
    const BreakCase cases[] = {
        {"Ctrl+C", {script({"1"}), script({"2"}), {ctrl('C')}}, 0, {14, 68}},
        {"Ctrl+Break", {script({"1"}), script({"2"}), {ctrlBreakKey()}}, 0, {14, 68}},
        {"from the answer's start", {script({"1"}), script({"2"}), {home}, {ctrl('C')}}, 0, {14, 68}},
        {"already waiting with keys behind it", {script({"12", ctrl('C'), "98"})}, 2, {14, 68}},
        {"after an answer ending in column 80", {script({"123456789012345"}), {ctrlBreakKey()}}, 0, {15, 1}},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedHost caseHost;
        Console caseConsole = makeConsole(caseHost, onScreen);
        for (const auto& batch : c.batches) caseHost.typeAhead(batch);
        positionCursor(caseConsole, 14, 1, caller);
        EXPECT_THROW(readLine(caseConsole, longPrompt), BreakStop);
        EXPECT_EQ(std::make_pair(caseConsole.screen.row, caseConsole.screen.column), c.cursor);
        EXPECT_EQ(caseHost.discarded, c.discarded);
        EXPECT_TRUE(caseHost.scriptFinished());
        // Holds for every case, since the longest answer starts with 12 too. The break leaves the
        // typed characters on the screen.
        EXPECT_EQ(rowTrimmed(caseConsole.screen.cells, 14).substr(answerColumn - 1, 2), "12");
    }
}

// Characters typed faster than they are echoed.
TEST_F(LineInputTest, The256thCharacterRingsAndIsNotAdded) {
    press(script({std::string(256, 'a').c_str(), enter}));
    EXPECT_EQ(ask(), std::string(255, 'a'));
    EXPECT_EQ(host.bells, 1);
}

TEST_F(LineInputTest, AWaitingGroupThatWouldPass255PutsWhatFitsWithOneBell) {
    press(script({std::string(250, 'a').c_str()}));
    // Only 5 places are left for these 10 keys. The first five go in, and the other five are
    // refused with a single ring.
    host.typeAhead("bbbbbbbbbb");
    press(script({"cc", enter}));
    EXPECT_EQ(ask(), std::string(250, 'a') + "bbbbb");
    EXPECT_EQ(host.bells, 3);  // the group's one, and one for each "c" typed after
}

// The same keys typed one by one and arriving together (a paste) end alike:
// the same answer, and a bell for each group that had a key refused.
TEST(LineInputGroups, APasteEndsAsTheSameKeysTypedOneByOne) {
    struct Case {
        std::size_t typedFirst;
        bool insertMode;
        std::size_t keys;
    } cases[] = {
        {0, false, 9}, {0, true, 9}, {250, false, 9}, {250, true, 9}, {255, false, 9}, {255, true, 9},
        {0, false, 300}, {250, true, 16}, {250, false, 17},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.typedFirst) + (c.insertMode ? " insert " : " overwrite ") +
                                 std::to_string(c.keys) + " keys";
        std::string keys;
        // Runs through 1 to 9 over and over, so a lost, doubled or swapped key changes the answer.
        for (std::size_t i = 0; i < c.keys; ++i) keys += static_cast<char>('1' + i % 9);
        Text answers[2];
        int bells[2] = {};
        for (int pasted = 0; pasted < 2; ++pasted) {
            ScriptedHost host;
            Console console = makeConsole(host, onScreen);
            if (c.typedFirst > 0) host.typeAhead(std::string(c.typedFirst, 'a'));
            // The cursor stands at the end of the answer here, so inserting and overwriting both
            // append and must give the same text.
            if (c.insertMode) host.press(ins);
            if (pasted) {
                host.typeAhead(keys);
            } else {
                for (const Key& key : testing::keysOf(keys)) host.press(key);
            }
            host.press(enter);
            answers[pasted] = readLine(console, "Q");
            bells[pasted] = host.bells;
        }
        // The number of keys that still find room: after 250 characters 16 keys give min(16, 5) =
        // 5, and 300 keys on an empty answer give 255. The inner min keeps the unsigned
        // subtraction from wrapping round.
        const std::size_t fit = std::min(c.keys, 255 - std::min<std::size_t>(c.typedFirst, 255));
        EXPECT_EQ(answers[1], answers[0]) << what;
        EXPECT_EQ(answers[0], std::string(c.typedFirst, 'a') + keys.substr(0, fit)) << what;
        // Tests whether the bell rang, not how often, because the counts differ by design: with
        // 250 characters and 16 keys, single keys ring 11 times and the one group rings once.
        EXPECT_EQ(bells[0] > 0, fit < c.keys) << what;
        EXPECT_EQ(bells[1] > 0, fit < c.keys) << what;
    }
}

TEST_F(LineInputTest, AtMost16AreHeldTheSeventeenthStartsANewGroup) {
    press(script({std::string(245, 'a').c_str()}));
    host.typeAhead("bbbbbbbbbbbbbbbbc");  // 10 of 16 go in together, the 17th alone is refused
    press({enter});
    // With 245 + 10 = 255 characters the answer is full, so the c of the second group has no place
    // and brings the second ring.
    EXPECT_EQ(ask(), std::string(245, 'a') + "bbbbbbbbbb");
    EXPECT_EQ(host.bells, 2);
}

TEST_F(LineInputTest, TabAndRightSpacesAreRefusedWholeToo) {
    press(script({std::string(250, 'a').c_str(), tab}));  // 6 spaces would make 256
    // The Tab is not cut down to the 5 spaces that would fit, so these letters follow the last a
    // directly. They fill the answer, and Right, which would add a space at its end, is refused as
    // well.
    press(script({"bbbbb", right, enter}));
    EXPECT_EQ(ask(), std::string(250, 'a') + "bbbbb");
    EXPECT_EQ(host.bells, 2);
}

TEST_F(LineInputTest, HeldCharactersGoInBeforeAnyOtherKeyActs) {
    host.typeAhead(script({"ab", left, "c", enter}));
    // The held ab must be in the answer before Left acts, so that c overwrites b. Were Left
    // handled first, it would find an empty answer and the result would be abc.
    EXPECT_EQ(ask(), "ac");
}

TEST_F(LineInputTest, HeldCharactersGoInTogetherInOrder) {
    press(script({"xyz", home, ins}));
    host.typeAhead(script({"abc", enter}));
    // The group goes in as one block at index 0. Putting each character at that same index in turn
    // would give cbaxyz.
    EXPECT_EQ(ask(), "abcxyz");
    EXPECT_EQ(fromAnswerColumn(console.screen.cells, 14), "abcxyz");
}

TEST_F(LineInputTest, HeldCharactersSpareARedrawForEachCharacter) {
    host.typeAhead("abcdefgh");
    askUntilTheScriptEnds();
    EXPECT_EQ(host.screenUpdates, 2);  // waiting for the first key, and for the one after the group
    EXPECT_EQ(shownAnswer(), "abcdefgh");
}

// The key poll.
struct PollCase {
    const char* what;
    std::vector<std::vector<Key>> batches;
    // An extended key gives a zero byte and then its scan code. Such expected values need an
    // explicit length, since a plain literal would end at the zero.
    Text polled;
};

TEST(PollKey, GivesTheWaitingKeyAsOneOrTwoCodes) {
    const PollCase cases[] = {
        {"nothing waiting", {}, ""},
        {"a", {{characterKey('a')}}, "a"},
        {"F1", {{f1}}, Text("\0;", 2)},
        {"Left", {{left}}, Text("\0K", 2)},
        {"Ctrl+C is an ordinary key", {{ctrl('C')}}, "\x03"},
        {"Ctrl+Break alone", {{ctrlBreakKey()}}, ""},
        {"Ctrl+Break discarded, the key behind it taken", {{ctrlBreakKey(), characterKey('b')}}, "b"},
        {"253 and unknown extended keys discarded", {{characterKey(253), extendedKey(scan::ctrlUp), up}},
         Text("\0H", 2)},
    };
    for (const PollCase& c : cases) {
        ScriptedHost host;
        Console console = makeConsole(host, onScreen);
        for (const auto& batch : c.batches) host.typeAhead(batch);
        EXPECT_EQ(pollKey(console), c.polled) << c.what;
        // Shows that passed-over keys are really taken out. In the last case one call discards two
        // keys and returns the third, and Ctrl+Break is dropped here without stopping the program.
        EXPECT_TRUE(host.scriptFinished()) << c.what;
    }
}

TEST(PollKey, ShowsTheScreenFirstAndTakesOnlyOneKey) {
    ScriptedHost host;
    Console console = makeConsole(host, onScreen);
    // Changes the console alone; the picture reaches the host through the poll that follows.
    writeText(console, "TITLE");
    host.typeAhead("xy");
    EXPECT_EQ(pollKey(console), "x");
    EXPECT_EQ(rowTrimmed(host.shown, 1), "TITLE");
    EXPECT_FALSE(host.shownCursor.visible);
    host.press(enter);
    // The y from the same batch is still waiting after the poll, so the next line input receives
    // it.
    EXPECT_EQ(readLine(console, "Q"), "y");
}

TEST(TextEquals, ExactByteForByte) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"X", "x", false}, {"x", "x", true}, {"", "", true}, {"x", "x ", false}, {"", " ", false}, {"a", "A", false},
    };
    for (const auto& [a, b, equal] : cases) EXPECT_EQ(textEquals(a, b), equal) << '[' << a << "] [" << b << ']';
    EXPECT_TRUE(textEquals(Text("\0;", 2), Text("\0;", 2)));
    // The two texts differ behind the zero byte, so a comparison that stops at a zero would take
    // both for empty and equal.
    EXPECT_FALSE(textEquals(Text("\0;", 2), Text("\0<", 2)));
}

TEST(PauseUnlessKey, ShowsTheScreenWaitsAndLeavesTheKeyWaiting) {
    ScriptedHost host;
    Console console = makeConsole(host, onScreen);
    host.type("k");
    pauseUnlessKey(console, std::chrono::milliseconds(500));
    EXPECT_EQ(host.screenUpdates, 1);
    EXPECT_EQ(host.keyTests, 1);
    // The pause notices the key without taking it, so the poll still finds it.
    EXPECT_EQ(pollKey(console), "k");
}

// Input that is not the keyboard: each byte a key.
constexpr HostModes inputRedirected{false, true};

struct RedirectedInputCase {
    const char* what;
    std::string bytes;
    Text value;
    int bells = 0;
};

TEST(RedirectedInput, EachByteIsTheKeyOfItsCode) {
    // Adjacent literals keep an escape from swallowing the characters after it: "\x1b" "45" is
    // Esc, 4, 5, while joined it would be one hexadecimal escape. In the editing case Backspace
    // turns 12 into 1, 3 makes 13, Esc empties the answer, 45 follows, and code 11 acts as Home,
    // so 6 overwrites the 4 and leaves 65. The lengths given to std::string count the zero byte.
    const RedirectedInputCase cases[] = {
        {"a line ended by 13 10", "1000\r\n", "1000"},
        {"a line ended by 13", "7\r", "7"},
        {"0 and 253 are ignored, 10 does nothing, 254 is a character", std::string("1\0" "2\xFD\n3\xFE\r", 8),
         "123\xFE"},
        {"editing keys act", "12\b3\x1b" "45\x0b" "6\r", "65"},
        {"no byte waits: each goes in on its own", std::string(260, 'a') + "\r", std::string(255, 'a'), 5},
    };
    for (const RedirectedInputCase& c : cases) {
        ScriptedHost host;
        Console console = makeConsole(host, inputRedirected);
        host.setStreamInput(c.bytes);
        positionCursor(console, 14, 1, caller);
        EXPECT_EQ(readLine(console, longPrompt), c.value) << c.what;
        EXPECT_EQ(host.bells, c.bells) << c.what;
        // A redirected stream is read without asking whether a key is waiting.
        EXPECT_EQ(host.keyTests, 0) << c.what;
    }
}

TEST(RedirectedInput, OneLinePerLineInput) {
    ScriptedHost host;
    Console console = makeConsole(host, inputRedirected);
    host.setStreamInput("12\r\n34\r\n");
    EXPECT_EQ(readLine(console, "A"), "12");
    // The line feed left after the first carriage return does nothing, so it neither ends the
    // second answer nor gets into it.
    EXPECT_EQ(readLine(console, "B"), "34");
    EXPECT_EQ(rowTrimmed(console.screen.cells, 1), "A? 12");
    EXPECT_EQ(rowTrimmed(console.screen.cells, 2), "B? 34");
}

TEST(RedirectedInput, ItsEndDuringALineInputIsInputPastEndOfFileAfterTheAnswer) {
    // The second stream ends after a Home, so the cursor must first be brought back behind the
    // answer. The third answers one line input in full and ends inside the next one.
    for (const char* bytes : {"12", "12\x0b", "1\r\n12"}) {
        ScriptedHost host;
        Console console = makeConsole(host, inputRedirected);
        host.setStreamInput(bytes);
        positionCursor(console, 14, 1, caller);
        try {
            readLine(console, longPrompt);
            // The second byte is a carriage return in the third stream alone; there the first call
            // returns 1, and the failure has to come from this second call.
            if (bytes[1] == '\r') readLine(console, longPrompt);
            ADD_FAILURE() << "no failure for " << bytes;
        } catch (const RunFailure& raised) {
            EXPECT_EQ(raised.number, failure::inputPastEndOfFile);
        }
        EXPECT_EQ(console.screen.column, 68) << bytes;
    }
}

TEST(RedirectedInput, ItsBreakKeyStopsTheLineInput) {
    ScriptedHost host;
    Console console = makeConsole(host, inputRedirected);
    host.setStreamInput("12\r\n");
    // Offset 2 lies between the 2 and the carriage return, so the break arrives while the answer
    // 12 is still open.
    host.breakAtStreamOffset(2);
    positionCursor(console, 14, 1, caller);
    EXPECT_THROW(readLine(console, longPrompt), BreakStop);
    EXPECT_EQ(console.screen.column, 68);
}

TEST(RedirectedInput, PollKeyTakesOneByteEachCallAndEndsTheProgramAtTheEnd) {
    ScriptedHost host;
    Console console = makeConsole(host, inputRedirected);
    // The literal is split because b is a hexadecimal digit and would otherwise belong to the \xFD
    // escape. The explicit length of 5 keeps the zero byte.
    host.setStreamInput(std::string("a\0\xFD" "b\r", 5));
    host.breakAtStreamOffset(1);
    EXPECT_EQ(pollKey(console), "a");
    EXPECT_EQ(pollKey(console), "b");  // the break, 0 and 253 passed over
    EXPECT_EQ(pollKey(console), "\r");
    // At the end of the input a poll ends the program, where a line input raises
    // inputPastEndOfFile.
    EXPECT_THROW(pollKey(console), ProgramEnd);
    EXPECT_EQ(host.keyTests, 0);
}

TEST(RedirectedInput, PauseDoesNotWait) {
    ScriptedHost host;
    Console console = makeConsole(host, inputRedirected);
    pauseUnlessKey(console, std::chrono::milliseconds(500));
    EXPECT_EQ(host.keyTests, 0);
    // The screen is still brought up to date, even though the pause itself is skipped.
    EXPECT_EQ(host.screenUpdates, 1);
}

// Output that is not a screen: the line input writes a transcript.
constexpr HostModes outputRedirected{true, false};

struct TranscriptCase {
    const char* what;
    std::vector<std::vector<Key>> batches;
    Text value;
    std::string output;
};

TEST(TranscriptOutput, TheLineInputWritesWhatGoesIntoTheAnswerAndEachEndOfLine) {
    // The transcript can only grow, so it holds the characters in the order they went in and not
    // the final answer. For 12, Home, 3 the value is 32 but the output reads 123. Tab after ab
    // writes the 6 spaces up to index 8, and the space from Right is written though the value
    // loses it. Keys that are refused write nothing. Redo writes an extra end of line for the row
    // that is stepped over on a screen.
    const TranscriptCase cases[] = {
        {"typed answer", {script({"12", enter})}, "12", "Q? 12\r\n"},
        {"cursor moves write nothing", {script({"12", home, "3", enter})}, "32", "Q? 123\r\n"},
        {"deletions write nothing", {script({"123", backspace, backspace, "4", esc, "5", enter})}, "5",
         "Q? 12345\r\n"},
        {"Tab and Right put spaces in", {script({"ab", tab, "c", right, enter})}, "ab      c",
         "Q? ab      c \r\n"},
        {"a held group goes out as it goes in", {script({"abc"}), script({enter})}, "abc", "Q? abc\r\n"},
        {"a group too long writes what goes in", {script({std::string(250, 'a').c_str()}), script({"bbbbbbbbbb"}),
                                                  script({enter})},
         std::string(250, 'a') + "bbbbb", "Q? " + std::string(250, 'a') + "bbbbb\r\n"},
        {"a long answer is not broken", {script({std::string(100, 'x').c_str(), enter})}, std::string(100, 'x'),
         "Q? " + std::string(100, 'x') + "\r\n"},
        {"Redo from start", {script({"1,2", enter, "5", enter})}, "5", "Q? 1,2\r\n\r\nRedo from start\r\nQ? 5\r\n"},
    };
    for (const TranscriptCase& c : cases) {
        ScriptedHost host;
        Console console = makeConsole(host, outputRedirected);
        for (const auto& batch : c.batches) host.typeAhead(batch);
        EXPECT_EQ(readLine(console, "Q"), c.value) << c.what;
        EXPECT_EQ(host.output, c.output) << c.what;
        EXPECT_EQ(host.screenUpdates, 0) << c.what;
    }
}

TEST(TranscriptOutput, AfterTheBreakKeyTheOutputEndsWithTheAnswer) {
    ScriptedHost host;
    Console console = makeConsole(host, outputRedirected);
    host.typeAhead(script({"12", ctrl('C')}));
    EXPECT_THROW(readLine(console, "Q"), BreakStop);
    // No end of line follows the answer when the break key stops the line input.
    EXPECT_EQ(host.output, "Q? 12");
}

TEST(TranscriptOutput, WithRedirectedInputTooTheRunReadsAsATranscript) {
    ScriptedHost host;
    Console console = makeConsole(host, {false, false});
    host.setStreamInput("a,b\r\n7\r\n9");
    EXPECT_EQ(readLine(console, "Q"), "7");
    EXPECT_THROW(readLine(console, "R"), RunFailure);
    // The closing 9 has been echoed before the end of the input is noticed, so the transcript
    // shows it although readLine returns no value.
    EXPECT_EQ(host.output, "Q? a,b\r\n\r\nRedo from start\r\nQ? 7\r\nR? 9");
}

// Redirected input and output take a run of plain characters as one group;
// the outcome must be that of the same bytes taken one by one.
struct StreamRun {
    std::vector<Text> values;
    std::string output;
    int bells = 0;
    std::string ending;
};

StreamRun runLineInputs(const std::string& bytes, std::optional<std::size_t> breakAt, bool readsAhead,
                        HostModes modes = {false, false}) {
    ScriptedHost host;
    // Decides whether the host offers bytes ahead, the one difference between the two runs that
    // are compared.
    host.readsAhead = readsAhead;
    host.setStreamInput(bytes);
    if (breakAt) host.breakAtStreamOffset(*breakAt);
    Console console = makeConsole(host, modes);
    StreamRun run;
    try {
        // The loop has no exit of its own. The stream is finite, so either the break or the
        // failure at its end leaves it, and the values read until then are kept.
        for (;;) run.values.push_back(readLine(console, "Q"));
    } catch (const RunFailure& failure) {
        run.ending = "failure " + std::to_string(failure.number);
    } catch (const BreakStop&) {
        run.ending = "break";
    }
    run.output = host.output;
    run.bells = host.bells;
    // The column is part of the comparison so that a group must also advance the position in the
    // output stream as single characters do.
    run.ending += " at stream column " + std::to_string(console.screen.streamColumn);
    return run;
}

TEST(TranscriptOutput, ARedirectedAnswerTakenAsAGroupIsTheSameAsByteByByte) {
    const std::string tooLong = std::string(260, 'a') + "\r";
    struct Case {
        std::string bytes;
        std::optional<std::size_t> breakAt;
    };
    // The 255 limit is on the answer's length, not on the keys: after 250 characters in insert
    // mode 5 of the 12 b go in, while Home on a full answer lets all 10 b overwrite. A break at
    // offset 4 must cut the run after 1234.
    std::vector<Case> cases = {
        {"1000\r\n1500\r\na\r\n", {}},
        {tooLong, {}},
        {std::string(250, 'a') + "\x12" "bbbbbbbbbbbb\r", {}},         // insert mode near the end
        {std::string(255, 'a') + "\x0b" "bbbbbbbbbb\r", {}},           // overwriting a full answer from its start
        {"12\b3\x1b" "45\x0b" "6\r1\x03" "2\r", {}},                 // editing keys, the break byte
        {std::string("1\0" "2\xFD\n3\xFE\x01\x1a\r", 10), {}},      // ignored bytes, glyphs
        {"12 \x14" "34\x07\t5\x1c\x1d" "6,7\r\n8", {}},             // label line, bell, Tab, Right, Left; Redo
        {"123456789\r", 4},                                             // the break key inside a run
        {"99", {}},                                                      // the input ends inside the answer
    };
    // And streams of random keys, mostly plain characters, some runs long
    // enough to reach the longest answer.
    std::mt19937 random(18);
    // The carriage return appears twice, which makes answers end more often. Code 3 is left out,
    // so in the random streams a break comes from breakAt alone.
    const std::string keys = "0123456789 .,\"aE\xFE\x01\r\r\n\b\t\x1b\x1c\x1d\x0b\x0e\x02\x06\x05\x15\x12\x07";
    for (int i = 0; i < 400; ++i) {
        std::string bytes;
        // The fixed seed and plain remainders give the same streams on each run and platform,
        // because the standard fixes the sequence of mt19937 but not the results of its
        // distributions.
        const std::size_t length = random() % 700;
        while (bytes.size() < length) {
            if (random() % 40 == 0) {
                // Up to 299 characters at once, so a single run can pass the limit of 255. It may
                // also carry bytes beyond length.
                bytes += std::string(random() % 300, 'x');
            } else {
                bytes += keys[random() % keys.size()];
            }
        }
        std::optional<std::size_t> breakAt;
        // bytes has at least length characters here, so the break falls inside the stream. The
        // test for zero prevents a remainder by 0.
        if (random() % 4 == 0 && length > 0) breakAt = random() % length;
        cases.push_back({bytes, breakAt});
    }
    // Redirected output, and a terminal that gets the plain stream and shows
    // the answer's edits (there the run is not taken as a group).
    for (const HostModes modes : {HostModes{false, false}, HostModes{false, false, true}}) {
        for (const Case& c : cases) {
            const StreamRun grouped = runLineInputs(c.bytes, c.breakAt, true, modes);
            const StreamRun oneByOne = runLineInputs(c.bytes, c.breakAt, false, modes);
            const std::string what = ::testing::PrintToString(c.bytes) + (modes.outputIsPlainTerminal ? " plain" : "");
            EXPECT_EQ(grouped.values, oneByOne.values) << what;
            EXPECT_EQ(grouped.output, oneByOne.output) << what;
            EXPECT_EQ(grouped.bells, oneByOne.bells) << what;
            EXPECT_EQ(grouped.ending, oneByOne.ending) << what;
        }
    }
    ScriptedHost host;
    host.setStreamInput("1000\r\n1500\r\n");
    Console console = makeConsole(host, {false, false});
    EXPECT_EQ(readLine(console, "Q"), "1000");
    EXPECT_EQ(readLine(console, "R"), "1500");
    // The comparison above would also hold if nothing were ever taken as a group; this count shows
    // that reading ahead is really used.
    EXPECT_EQ(host.streamReads, 0);  // the answers, the carriage returns and the line feed all as read ahead
    EXPECT_EQ(host.output, "Q? 1000\r\nR? 1500\r\n");

    const StreamRun refused = runLineInputs(tooLong, {}, true);
    // The carriage return ends the full answer, and the second prompt is written before the next
    // line input meets the end of the stream.
    EXPECT_EQ(refused.output, "Q? " + std::string(255, 'a') + "\r\nQ? ");
    // Five characters are refused and each rings, even when they are taken as a group. A waiting
    // group from the keyboard rings once instead.
    EXPECT_EQ(refused.bells, 5);
}

}  // namespace
}  // namespace veltrane
