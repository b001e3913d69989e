// The entry screen, its prompts and the editing keys, as a terminal shows
// them and as xterm sends the keys.
#include <algorithm>

#include <gtest/gtest.h>

#include "e2e_steps.hpp"

namespace veltrane::e2e {
namespace {

// Checks the live program through a pseudo-terminal: each test opens its own session, brings it to
// the first prompt, sends key bytes and waits until the emulated screen shows the wanted state.
// The first tests compare whole screens, built by appending prompt lines to the shared head of the
// entry screen. The editing tests run a table of key steps, where every step starts from the state
// the one before it left. The last test sends the same keys as one paste and one by one, and
// compares the text and the number of bells.
std::vector<ScreenLine> withLines(std::vector<ScreenLine> lines, const std::vector<ScreenLine>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

TEST(EntryScreen, DrawsTheDiagramAndTheFirstPromptOnAClearedScreen) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    // The screen is read once below, without retrying, so output has to settle first.
    session.waitForQuiet(milliseconds{50}, patience);
    // The defaults cover rows 1 to 25 and demand blanks outside the listed lines, so a remnant of
    // the title screen fails here.
    EXPECT_TRUE(screenShows(session, withLines(entryScreenHead(), {{14, 1, desiredPrompt, lightGreen}}),
                            ColourMode{true}));
    EXPECT_TRUE(cursorAt(session, 14, 66));
    EXPECT_TRUE(cursorShown(session, VTERM_PROP_CURSORSHAPE_UNDERLINE));
}

TEST(EntryScreen, DrawsTheSameInTheSixteenAnsiColours) {
    SessionOptions options;
    // Has to agree with the ColourMode{false} in the check below, and be set before the session is
    // built from these options.
    options.environment.trueColour = false;
    PtySession session(options);
    ASSERT_TRUE(reachFirstPrompt(session));
    session.waitForQuiet(milliseconds{50}, patience);
    EXPECT_TRUE(screenShows(session, withLines(entryScreenHead(), {{14, 1, desiredPrompt, lightGreen}}),
                            ColourMode{false}));
}

TEST(EntryScreen, SecondPromptWaitsAtColumn62BelowTheFirstAnswer) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    session.send("1000\r");
    ASSERT_TRUE(promptWaits(session, 16, knownPrompt));
    session.waitForQuiet(milliseconds{50}, patience);
    // The typed answer is expected in the colour of its prompt, so both form one line of text on
    // row 14.
    EXPECT_TRUE(screenShows(session,
                            withLines(entryScreenHead(), {{14, 1, std::string(desiredPrompt) + "1000", lightGreen},
                                                          {16, 1, knownPrompt, lightGreen}}),
                            ColourMode{true}));
    EXPECT_TRUE(cursorAt(session, 16, 62));
    EXPECT_TRUE(cursorShown(session, VTERM_PROP_CURSORSHAPE_UNDERLINE));
}

TEST(EntryScreen, InsSwitchesTheCursorToABlockAndBack) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    session.send(keys::insert);
    EXPECT_TRUE(session.waitUntil([&] { return session.cursorShape() == VTERM_PROP_CURSORSHAPE_BLOCK; }, patience));
    EXPECT_TRUE(cursorShown(session, VTERM_PROP_CURSORSHAPE_BLOCK));
    // Sent only after the block has been seen. Underline is also the starting shape, so two
    // unobserved presses would look the same as none.
    session.send(keys::insert);
    EXPECT_TRUE(
        session.waitUntil([&] { return session.cursorShape() == VTERM_PROP_CURSORSHAPE_UNDERLINE; }, patience));
    EXPECT_TRUE(cursorShown(session, VTERM_PROP_CURSORSHAPE_UNDERLINE));
}

// -------------------------------------------------------------- editing

// One key group and what the answer then shows: the text from column 66
// and the cursor index within it.
struct EditStep {
    const char* keys;
    // At most 15 characters, the room from column 66 to column 80. Trailing spaces look like the
    // blank rest of the row, so only cursorIndex tells "12 " from "12".
    const char* shown;
    // Counted from 0, so index 0 is column 66 and index 4 is column 70.
    int cursorIndex;
    // Underline stands for overwrite mode, so only steps that end in insert mode name a shape.
    int shape = VTERM_PROP_CURSORSHAPE_UNDERLINE;
};

struct EditCase {
    const char* name;
    std::vector<EditStep> steps;
    // GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
    // struct's contents.
    friend void PrintTo(const EditCase& item, std::ostream* out) { *out << item.name; }
};

class LineEditing : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineEditing, KeysChangeTheAnswerAsTyped) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    int number = 0;
    // Each step is awaited before the next is sent. This also keeps a lone Esc apart from the
    // following key, since Esc is the first byte of the arrow sequences too.
    for (const EditStep& step : GetParam().steps) {
        ++number;
        session.send(step.keys);
        const std::string wanted = std::string(step.shown) + std::string(15 - std::string(step.shown).size(), ' ');
        const int column = 66 + step.cursorIndex;
        // Text, position, visibility and shape must hold at the same moment, so a half-finished
        // redraw does not count. For a plain move the text stays the same and the cursor alone
        // shows the effect.
        const bool reached = session.waitUntil(
            [&] {
                return rowFrom(session, 14, 66) == wanted && session.cursorRow() == 14 &&
                       session.cursorColumn() == column && session.cursorVisible() &&
                       session.cursorShape() == step.shape;
            },
            patience);
        // Stops at the first wrong step, because later steps build on its result.
        ASSERT_TRUE(reached) << "after step " << number << " (" << visible(step.keys) << "):\n  wanted \"" << wanted
                             << "\" with the cursor at column " << column << "\n  shown  \"" << rowFrom(session, 14, 66)
                             << "\" with the cursor at row " << session.cursorRow() << " column "
                             << session.cursorColumn() << (session.cursorVisible() ? "" : " (hidden)") << ", shape "
                             << session.cursorShape();
    }
}

using namespace keys;
constexpr int block = VTERM_PROP_CURSORSHAPE_BLOCK;

// In the insert mode case Left ends insert mode, so "7" overwrites the "8": 981234 becomes 971234.
// In the tab case the cursor goes from index 3 to 8, which is column 74: stops count from the
// start of the answer, not of the row. The unknown sequence changes nothing, so its step may pass
// before the bytes are handled; the "3" after it proves that nothing was typed. Case names become
// test name suffixes, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    XtermKeys, LineEditing,
    ::testing::Values(
        EditCase{"arrowsMoveAndTypingOverwrites",
                 {{"1234", "1234", 4}, {left, "1234", 3}, {left, "1234", 2}, {"9", "1294", 3}, {right, "1294", 4}}},
        EditCase{"rightAtTheEndAddsASpace", {{"12", "12", 2}, {right, "12 ", 3}, {"5", "12 5", 4}}},
        EditCase{"homeAndEndInBothForms",
                 {{"1234", "1234", 4},
                  {home, "1234", 0},
                  {"5", "5234", 1},
                  {end, "5234", 4},
                  {"6", "52346", 5},
                  {homeTilde, "52346", 0},
                  {"7", "72346", 1},
                  {endTilde, "72346", 5},
                  {"8", "723468", 6}}},
        EditCase{"deleteRemovesTheCharacterUnderTheCursor",
                 {{"12345", "12345", 5}, {home, "12345", 0}, {del, "2345", 0}, {right, "2345", 1}, {del, "245", 1},
                  {end, "245", 3}, {del, "245", 3}}},
        EditCase{"backspaceRemovesTheCharacterBefore",
                 {{"12345", "12345", 5}, {backspace, "1234", 4}, {left, "1234", 3}, {left, "1234", 2},
                  {backspace, "134", 1}, {home, "134", 0}, {backspace, "34", 0}}},
        EditCase{"ctrlArrowsMoveByWords",
                 {{"10 ohm", "10 ohm", 6},
                  {ctrlLeft, "10 ohm", 3},
                  {ctrlLeft, "10 ohm", 0},
                  {ctrlRight, "10 ohm", 3},
                  {ctrlRight, "10 ohm", 6},
                  {ctrlLeft, "10 ohm", 3},
                  {"x", "10 xhm", 4}}},
        EditCase{"escAloneClearsTheAnswer", {{"1234", "1234", 4}, {left, "1234", 3}, {escape, "", 0}, {"5", "5", 1}}},
        EditCase{"insertModeMakesRoomUntilAMove",
                 {{"1234", "1234", 4},
                  {home, "1234", 0},
                  {insert, "1234", 0, block},
                  {"9", "91234", 1, block},
                  {"8", "981234", 2, block},
                  {left, "981234", 1},
                  {"7", "971234", 2}}},
        EditCase{"tabFillsToTheNextStopOfTheAnswer", {{"123", "123", 3}, {"\t", "123", 8}, {"4", "123     4", 9}}},
        EditCase{"controlKeysEditToo",
                 {{"12345", "12345", 5},
                  {"\x0b", "12345", 0},       // Ctrl+K: home
                  {"\x1c", "12345", 1},       // Ctrl+\: right
                  {"\x05", "1", 1},           // Ctrl+E: to the end removed
                  {"2", "12", 2},
                  {"\x15", "", 0}}},          // Ctrl+U: all removed
        EditCase{"unknownSequencesTypeNothing", {{"12", "12", 2}, {"\x1b[99~", "12", 2}, {"3", "123", 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineEditingWrap, TheFifteenthCharacterMovesTheCursorToTheNextRow) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    // Fifteen characters fill columns 66 to 80 exactly.
    session.send("123456789012345");
    // A terminal like xterm leaves the cursor on column 80 until another character comes, so row
    // 15, column 1 needs more than the fifteen characters themselves.
    const bool wrapped = session.waitUntil(
        [&] { return rowFrom(session, 14, 66) == "123456789012345" && session.cursorRow() == 15 &&
                     session.cursorColumn() == 1; },
        patience);
    EXPECT_TRUE(wrapped) << "row 14 from column 66: \"" << rowFrom(session, 14, 66) << "\", cursor at row "
                         << session.cursorRow() << " column " << session.cursorColumn();
    // Goes back over the row boundary onto the fifteenth character.
    session.send(keys::left);
    EXPECT_TRUE(session.waitUntil([&] { return session.cursorRow() == 14 && session.cursorColumn() == 80; }, patience))
        << "Left from column 1 of the second row: cursor at row " << session.cursorRow() << " column "
        << session.cursorColumn();
}

// ------------------------------------------------- keys typed together

// A paste ends as the same keys typed one by one: the characters that fit go
// in, the rest are refused with the bell (once for the paste).
TEST(LongAnswers, APasteEndsAsTheSameKeysTypedOneByOne) {
    // Covers an empty answer, one with room for five more characters, and a full one of 255.
    struct Case {
        std::size_t typedFirst;
        bool insertAtHome;
    } cases[] = {{0, false}, {0, true}, {250, false}, {250, true}, {255, false}, {255, true}};
    const std::string keysAfter = "123456789";
    for (const Case& c : cases) {
        // For 0, 250 and 255 characters this gives 9, 5 and 0. The subtraction is unsigned, so
        // typedFirst must not exceed 255.
        const std::size_t fit = std::min(keysAfter.size(), 255 - c.typedFirst);
        const std::string first(c.typedFirst, 'a');
        // Insert mode refuses the new keys that no longer fit and pushes no old character out:
        // after 250 the answer is "12345" and then all 250.
        const std::string expected =
            c.insertAtHome ? keysAfter.substr(0, fit) + first : first + keysAfter.substr(0, fit);
        for (const bool pasted : {false, true}) {
            SCOPED_TRACE(std::to_string(c.typedFirst) +
                         (c.insertAtHome ? " characters, insert mode at the start, "
                                         : " characters, overwrite mode at the end, ") +
                         (pasted ? "pasted" : "typed one by one"));
            PtySession session;
            ASSERT_TRUE(reachFirstPrompt(session));
            // The answer from column 66 of row 14 on, over the rows below.
            const auto answerShown = [&] {
                std::string shown = rowFrom(session, 14, 66);
                // 255 characters end exactly at column 80 of row 17 (15 + 3 * 80), so row 18 would
                // reveal one too many.
                for (int row = 15; row <= 18; ++row) shown += session.rowText(row);
                // On blank rows find_last_not_of gives npos, and npos + 1 is 0, so the result is
                // empty.
                return shown.substr(0, shown.find_last_not_of(' ') + 1);
            };
            if (!first.empty()) {
                session.send(first);
                ASSERT_TRUE(session.waitUntil([&] { return answerShown() == first; }, patience));
            }
            if (c.insertAtHome) {
                // Home goes first because a cursor move ends insert mode.
                session.send(keys::home);
                session.send(keys::insert);
                ASSERT_TRUE(session.waitUntil(
                    [&] { return session.cursorShape() == VTERM_PROP_CURSORSHAPE_BLOCK; }, patience));
            }
            const auto bellsSoFar = [&] {
                return static_cast<std::size_t>(std::count(session.received().begin(), session.received().end(), '\a'));
            };
            // Taken after the setup keys, so only bells for keysAfter are counted.
            const std::size_t bellsBefore = bellsSoFar();
            if (pasted) {
                session.send(keysAfter);
            } else {
                for (const char key : keysAfter) {
                    session.send(std::string(1, key));
                    // Keeps the keys from arriving together, which would make them a paste.
                    session.waitForQuiet(milliseconds{15}, patience);
                }
            }
            // The result is not checked here, since the comparison below reports a mismatch with
            // both texts.
            session.waitUntil([&] { return answerShown() == expected; }, patience);
            // With a full answer the expected text is there before the keys are handled, so late
            // characters and bells need this time to show.
            session.waitForQuiet(milliseconds{100}, patience);
            EXPECT_EQ(answerShown(), expected);
            const std::size_t bells = bellsSoFar() - bellsBefore;
            if (fit == keysAfter.size()) {
                EXPECT_EQ(bells, 0u);
            } else if (pasted) {
                EXPECT_EQ(bells, 1u);
            } else {
                // Several keys are refused one at a time here, four after 250 characters and nine
                // after 255, and the test does not fix how many bells they give.
                EXPECT_GE(bells, 1u);
            }
        }
    }
}

}  // namespace
}  // namespace veltrane::e2e
