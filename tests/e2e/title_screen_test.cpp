// The title screen as a terminal shows it.
#include <gtest/gtest.h>

#include "e2e_steps.hpp"

namespace veltrane::e2e {
namespace {

// The centring the program chose for the odd-length lines, if either fits.
std::optional<Centring> centringShown(const PtySession& session) {
    // The first centring whose title matches rows 1 to 25 is returned. If none does, the result is
    // empty, which the caller turns into a failure.
    for (Centring centring : centrings) {
        if (screenShows(session, titleScreen(centring), ColourMode{}, 1, 25)) return centring;
    }
    return std::nullopt;
}

::testing::AssertionResult titleShown(const PtySession& session, ColourMode mode, int lastRow = 25) {
    ::testing::AssertionResult last = ::testing::AssertionFailure();
    // Either centring counts as correct, so the first match ends the search.
    for (Centring centring : centrings) {
        // Rows 1 to lastRow are compared. A terminal with 24 rows passes 24, because the title's
        // row 25 has no place there.
        last = screenShows(session, titleScreen(centring), mode, 1, lastRow);
        if (last) return last;
    }
    // Reached only when no centring matched. The message is that of the last one tried, since each
    // comparison overwrites the one before.
    return last;
}

TEST(TitleScreen, ShowsItsTextsInTheExactPaletteWithTrueColour) {
    PtySession session;
    ASSERT_TRUE(reachTitle(session));
    // titleShown compares the screen as it stands and has no wait loop, so the output has to
    // settle first.
    session.waitForQuiet(milliseconds{100}, patience);
    EXPECT_TRUE(titleShown(session, ColourMode{true}));
    EXPECT_FALSE(session.cursorVisible()) << "the cursor shows while the title waits";
    EXPECT_FALSE(session.altScreenOn()) << "drawn on the alternate screen";
}

TEST(TitleScreen, ShowsTheSixteenAnsiColoursWithoutTrueColour) {
    SessionOptions options;
    // Must be set before the session is built from the options. The expected colours below follow
    // the same choice.
    options.environment.trueColour = false;
    PtySession session(options);
    ASSERT_TRUE(reachTitle(session));
    session.waitForQuiet(milliseconds{100}, patience);
    EXPECT_TRUE(titleShown(session, ColourMode{false}));
}

TEST(TitleScreen, CentresTheTitleAndPutsTheStartLineAtRow20Column30) {
    PtySession session;
    ASSERT_TRUE(reachTitle(session));
    session.waitForQuiet(milliseconds{100}, patience);
    // Independent of how odd widths are centred: VELTRANE has 36 free
    // columns on either side.
    EXPECT_EQ(session.rowText(1), std::string(36, ' ') + "VELTRANE" + std::string(36, ' '));
    // The start line has 22 characters from column 30, so the row is 29 blanks, 22 characters and
    // 29 blanks, 80 in all.
    EXPECT_EQ(rowFrom(session, 20, 1), std::string(29, ' ') + pressAnyKey + std::string(80 - 29 - 22, ' '));
    // The start line's text blinks; its blanks, like every blank, do not.
    for (int column = 1; column <= 80; ++column) {
        // Columns 30 to 51 map to indexes 0 to 21 of the text. The range tests come first, so
        // columns outside it never index the string; column 52 already stops at the second test. A
        // blank between two words gives false, as the blanks around the text do.
        const bool text = column >= 30 && column < 52 && pressAnyKey[static_cast<std::size_t>(column - 30)] != ' ';
        EXPECT_EQ(session.cell(20, column).blink, text) << "column " << column;
    }
    // Which centring was chosen does not matter here, only that one of them fits the whole screen.
    EXPECT_TRUE(centringShown(session).has_value()) << session.screenText();
}

TEST(TitleScreen, No87ValueIsWrittenFirstWithItsControlBytesAsText) {
    SessionOptions options;
    // ESC [2J is the terminal's erase-display command. Passed on raw, it would act on the screen
    // instead of being readable in the message.
    options.environment.no87 = "  No coprocessor\x1b[2J";
    PtySession session(options);
    ASSERT_TRUE(reachTitle(session));
    session.waitForQuiet(milliseconds{100}, patience);
    const std::string& bytes = session.received();
    // The doubled backslash makes this a search for the visible characters \x1B, not for the
    // escape byte. The two leading blanks of the value are not part of the search.
    const std::size_t message = bytes.find("No coprocessor\\x1B[2J");
    ASSERT_NE(message, std::string::npos) << visible(bytes);
    // Order is checked in the byte stream, because the title may cover the message on the screen.
    // Without VELTRANE in the stream, find gives npos, the largest value, and this would hold; the
    // title check that follows covers that case.
    EXPECT_LT(message, bytes.find("VELTRANE")) << visible(bytes);
    EXPECT_TRUE(titleShown(session, ColourMode{true}));
}

TEST(TitleScreen, BackgroundIsBlackInEveryCell) {
    // Each colour mode gets a session of its own, and the trace names the mode in any failure.
    for (bool trueColour : {true, false}) {
        SCOPED_TRACE(trueColour ? "true colour" : "16 colours");
        SessionOptions options;
        options.environment.trueColour = trueColour;
        PtySession session(options);
        ASSERT_TRUE(reachTitle(session));
        session.waitForQuiet(milliseconds{100}, patience);
        // Counts the bad cells of one mode. Both loops stop at three, so a wholly wrong screen
        // does not report 2000 failures.
        int wrong = 0;
        for (int row = 1; row <= 25 && wrong < 3; ++row) {
            for (int column = 1; column <= 80 && wrong < 3; ++column) {
                const CellView cell = session.cell(row, column);
                // The terminal's default background is refused in both modes, even where it looks
                // black, so the program has to set the colour itself. With true colour the cell
                // must hold an RGB value equal to Rgb{}, otherwise palette index 0.
                const bool black = trueColour ? isRgb(cell.background) && !isDefaultColour(cell.background) &&
                                                    rgbOf(cell.background) == Rgb{}
                                              : isIndexed(cell.background) && !isDefaultColour(cell.background) &&
                                                    indexOf(cell.background) == 0;
                if (!black) {
                    ++wrong;
                    ADD_FAILURE() << "row " << row << " column " << column << " background "
                                  << describeColour(cell.background);
                }
            }
        }
    }
}

TEST(TitleScreen, On80x24ShowsRows1To24AndNeverScrolls) {
    SessionOptions options;
    options.rows = 24;
    PtySession session(options);
    ASSERT_TRUE(reachTitle(session));
    session.waitForQuiet(milliseconds{200}, patience);
    EXPECT_TRUE(titleShown(session, ColourMode{true}, 24));
    // A matching picture alone would not show that lines had been pushed off the top, so the
    // terminal's own count is checked too.
    EXPECT_EQ(session.linesScrolledOff(), 0) << "the terminal scrolled";

    // The program goes on as usual on the smaller terminal.
    session.send("k");
    EXPECT_TRUE(promptWaits(session, 14, desiredPrompt));
    EXPECT_EQ(session.linesScrolledOff(), 0);
}

TEST(TitleScreen, TooSmallTerminalShowsOneNoticeLineUntilEnlarged) {
    SessionOptions options;
    options.rows = 20;
    options.columns = 60;
    PtySession session(options);
    // There is no reachTitle here, because the title must not appear at this size.
    session.waitForQuiet(milliseconds{300}, patience);
    int rowsWithText = 0;
    for (int row = 1; row <= 20; ++row) {
        // A row counts once it holds anything but blanks, so a notice wrapped onto a second row
        // would give 2.
        if (session.rowText(row).find_first_not_of(' ') != std::string::npos) ++rowsWithText;
    }
    EXPECT_EQ(rowsWithText, 1) << session.screenText();
    EXPECT_EQ(session.screenText().find(pressAnyKey), std::string::npos) << session.screenText();
    EXPECT_EQ(session.linesScrolledOff(), 0);

    // The arguments are rows, then columns. The same running program must now go from the notice
    // to the title without a key.
    session.resize(25, 80);
    ASSERT_TRUE(reachTitle(session));
    session.waitForQuiet(milliseconds{100}, patience);
    EXPECT_TRUE(titleShown(session, ColourMode{true}));
}

TEST(TitleScreen, ResizeRepaintsTheWholeScreen) {
    PtySession session;
    ASSERT_TRUE(reachTitle(session));
    session.waitForQuiet(milliseconds{100}, patience);
    // The terminal loses its picture (cleared and written over behind the
    // program's back); after a resize the title must come back whole.
    session.emulatorInput("\x1b[2J\x1b[5;5Hxyz");
    // Going to 81 columns and back makes two real size changes and ends at the 80 columns for
    // which the expected title is laid out.
    session.resize(25, 81);
    session.resize(25, 80);
    // The repaint arrives some time after the resize, so the comparison is repeated. If patience
    // runs out, one more comparison supplies the message.
    ASSERT_TRUE(session.waitUntil([&] { return bool(titleShown(session, ColourMode{true})); }, patience))
        << titleShown(session, ColourMode{true}).message();
}

// The key that ends the wait is used up; the next one starts the answer.
struct StartKeyCase {
    // Becomes the last part of the test's name, so it must hold only letters, digits and
    // underscores.
    const char* name;
    // Sent in a single call, so a second key is already waiting when the first is handled.
    const char* typed;
    // What must stand after the prompt once the first key is used up; empty when nothing else was
    // typed.
    const char* firstAnswer;
    // GoogleTest finds this by argument-dependent lookup and prints the name rather than the raw
    // control bytes.
    friend void PrintTo(const StartKeyCase& item, std::ostream* out) { *out << item.name; }
};

class TitleKey : public ::testing::TestWithParam<StartKeyCase> {};

TEST_P(TitleKey, EndsTheWaitAndIsConsumed) {
    PtySession session;
    ASSERT_TRUE(reachTitle(session));
    session.send(GetParam().typed);
    const std::string answer = GetParam().firstAnswer;
    const bool shown = session.waitUntil(
        [&] {
            // The prompt fills columns 1 to 65. With the answer "5" the row is 65 + 1 + 14 = 80
            // characters and the cursor stands in column 67; with no answer it stands in column
            // 66. Checking the blanks too catches a leftover of the first key.
            return session.rowText(14) == std::string(desiredPrompt) + answer +
                                              std::string(80 - 65 - answer.size(), ' ') &&
                   session.cursorRow() == 14 && session.cursorColumn() == 66 + static_cast<int>(answer.size());
        },
        patience);
    EXPECT_TRUE(shown) << "row 14: \"" << session.rowText(14) << "\"\n" << session.screenText();
}

// ESC O P is the three-byte sequence of F1 and must count as one key, or its tail would turn up in
// the answer. Ctrl+C ends this wait like any other key. In "k5" the k is used up and the 5 must
// survive as the first character of the answer.
INSTANTIATE_TEST_SUITE_P(
    Keys, TitleKey,
    ::testing::Values(StartKeyCase{"letter", "k", ""}, StartKeyCase{"ctrlC", "\x03", ""},
                      StartKeyCase{"functionKey", "\x1bOP", ""}, StartKeyCase{"enter", "\r", ""},
                      StartKeyCase{"secondKeyTypedAhead", "k5", "5"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veltrane::e2e
