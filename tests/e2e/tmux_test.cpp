// The program inside tmux, a second real terminal emulator besides libvterm
// and the one many users run in: what tmux shows (its own reading of our
// bytes, as `capture-pane` gives it back) must be the screens as written.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_screens.hpp"
#include "tmux_session.hpp"

namespace veltrane::e2e {
namespace {

TEST(Tmux, TitleScreenShowsItsTextsInTheSixteenColoursWithTheStartLineBlinking) {
    TmuxSession session(25, false);
    ASSERT_TRUE(session.started()) << "tmux did not start";
    // Waits for the complete title, so the single coloured reading that follows is not taken
    // halfway through drawing.
    ASSERT_TRUE(showsTitle(session, 25));
    const auto coloured = session.rowsWithColours();
    // Stops here if rows are missing, since index 19, the start line in row 20, is read below.
    ASSERT_GE(coloured.size(), 20U);
    // Light magenta, light cyan and light red are the bright ANSI 95, 96 and 91.
    EXPECT_NE(coloured[0].find("\x1b[95m"), std::string::npos) << coloured[0];
    EXPECT_NE(coloured[2].find("\x1b[96m"), std::string::npos) << coloured[2];
    EXPECT_NE(coloured[9].find("\x1b[91m"), std::string::npos) << coloured[9];
    // Blinking yellow: the blink attribute and bright yellow, 93.
    EXPECT_NE(coloured[19].find("\x1b[5m"), std::string::npos) << coloured[19];
    // Blink and colour are searched for separately, so the order in which tmux gives them does not
    // matter.
    EXPECT_NE(coloured[19].find("\x1b[93m"), std::string::npos) << coloured[19];
    // The last field is the cursor flag, and 0 means hidden. The position is left open.
    EXPECT_TRUE(session.cursor().ends_with(",0\n")) << "the cursor shows while the title waits: " << session.cursor();
}

TEST(Tmux, TitleScreenUsesTheExactPaletteWithTrueColour) {
    TmuxSession session(25, true);
    ASSERT_TRUE(session.started()) << "tmux did not start";
    ASSERT_TRUE(showsTitle(session, 25));
    const auto coloured = session.rowsWithColours();
    ASSERT_GE(coloured.size(), 20U);
    // The sequence 38;2;r;g;b sets an RGB foreground, so FF55FF appears as 255;85;255.
    EXPECT_NE(coloured[0].find("\x1b[38;2;255;85;255m"), std::string::npos) << coloured[0];   // FF55FF
    EXPECT_NE(coloured[19].find("\x1b[38;2;255;255;85m"), std::string::npos) << coloured[19];  // FFFF55
}

TEST(Tmux, OnTwentyFourRowsTheTitleShowsRowsOneToTwentyFourWithoutScrolling) {
    TmuxSession session(24, false);
    ASSERT_TRUE(session.started()) << "tmux did not start";
    // The expected rows stop at 24. Had the screen scrolled by one, row 2 would stand at the top
    // and the comparison would fail.
    EXPECT_TRUE(showsTitle(session, 24));
}

TEST(Tmux, WholeCalculationThenTheClosingScreenAndStatusZero) {
    TmuxSession session(25, false);
    ASSERT_TRUE(session.started()) << "tmux did not start";
    ASSERT_TRUE(showsTitle(session, 25));
    session.press("Space");
    ASSERT_TRUE(session.waitForRow(14, desiredPrompt));
    // tmux counts from 0, so this is row 14, column 66, just after the 65-character prompt, with
    // the cursor visible. It is polled because the cursor may settle after the prompt's text
    // appears.
    EXPECT_TRUE(session.waitUntil([&] { return session.cursor() == "13,65,1\n"; })) << session.cursor();
    session.type("1000");
    session.press("Enter");
    // Each answer is typed only once its prompt is there, so no key can reach an earlier question.
    ASSERT_TRUE(session.waitForRow(16, knownPrompt));
    session.type("1500");
    session.press("Enter");
    ASSERT_TRUE(session.waitForRow(23, againPrompt));
    const auto shown = session.rows();
    // Whole rows are compared here, blanks included, whereas waitForRow looks only at the
    // beginning.
    EXPECT_EQ(shown[13], padded(std::string(desiredPrompt) + "1000"));
    EXPECT_EQ(shown[15], padded(std::string(knownPrompt) + "1500"));
    // 1000 ohms from 1500 needs 1 / (1/1000 - 1/1500) = 3000 ohms in parallel, and 3010 is the
    // nearest standard value. Together they give 1500 * 3010 / 4510 = 1001.109, which is .11
    // percent high.
    EXPECT_EQ(shown[17], padded("The closest standard-value 1% resistor is 3010 ohm(s)."));
    EXPECT_EQ(shown[18], padded(""));
    EXPECT_EQ(shown[19], padded("This will result in a parallel resistance of 1001.109  ohms"));
    EXPECT_EQ(shown[20], padded("or an error of only .11 percent higher than desired."));

    session.type("b");
    session.press("Enter");
    // The closing screen takes rows 1 to 17, and the shell prints the exit status in row 18.
    const auto closing = rowsOf(closingScreen(), 17);
    ASSERT_TRUE(session.waitUntil([&] {
        const auto rows = session.rows();
        // The size test comes first because the iterators and rows[17] need 18 rows. Screen and
        // status are checked in one reading, so both must be present together.
        return rows.size() >= 18 && std::vector<std::string>(rows.begin(), rows.begin() + 17) == closing &&
               rows[17].compare(0, 6, "EXIT=0") == 0;
    })) << "closing screen or exit status missing";
}

}  // namespace
}  // namespace veltrane::e2e
