// Leaving through the closing screen: what stays on the terminal and what
// the terminal is given back.
#include <gtest/gtest.h>

#include "e2e_steps.hpp"

namespace veltrane::e2e {
namespace {

struct ExitCase {
    const char* name;
    std::vector<const char*> answers;  // each ended by Enter
    friend void PrintTo(const ExitCase& item, std::ostream* out) { *out << item.name; }
};

class ExitAnswer : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitAnswer, ShowsTheClosingScreenAndGivesTheTerminalBack) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    for (const char* answer : GetParam().answers) session.send(std::string(answer) + keys::enter);
    const auto info = session.waitForExit(patience);
    EXPECT_TRUE(exitedWithStatus(info, 0));
    EXPECT_TRUE(screenShows(session, closingScreen(), ColourMode{true}));
    EXPECT_TRUE(cursorAt(session, 18, 1)) << "the cursor is not where the output ended";
    EXPECT_TRUE(session.cursorVisible()) << "the cursor is left hidden";
    EXPECT_EQ(session.cursorShape(), session.initialCursorShape()) << "the cursor shape is not given back";
    EXPECT_FALSE(session.altScreenUsed()) << "the alternate screen was used";
    EXPECT_TRUE(modesRestored(session));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ExitAnswer,
    ::testing::Values(ExitCase{"capitalXAtTheFirstPrompt", {"X"}}, ExitCase{"smallXAtTheSecondPrompt", {"1000", "x"}},
                      ExitCase{"xBetweenSpaces", {"  x  "}}, ExitCase{"quotedX", {"\"X\""}},
                      ExitCase{"enterAloneAtTheAgainPrompt", {"1000", "1500", ""}},
                      ExitCase{"otherAnswerAtTheAgainPrompt", {"1000", "1500", "an"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClosingScreen, UsesTheSixteenAnsiColoursWithoutTrueColour) {
    SessionOptions options;
    options.environment.trueColour = false;
    PtySession session(options);
    ASSERT_TRUE(reachFirstPrompt(session));
    session.send("X\r");
    EXPECT_TRUE(exitedWithStatus(session.waitForExit(patience), 0));
    EXPECT_TRUE(screenShows(session, closingScreen(), ColourMode{false}));
}

TEST(ClosingScreen, AnswersThatOnlyContainXAreNotExits) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    session.send("XX\r");
    EXPECT_TRUE(promptWaits(session, 16, knownPrompt));
    session.send("Exit\r");
    // Neither is a number: the entry screen comes back, cleared.
    EXPECT_TRUE(session.waitUntil(
        [&] { return session.rowText(16) == std::string(80, ' ') && session.cursorRow() == 14; }, patience))
        << session.screenText();
    EXPECT_TRUE(promptWaits(session, 14, desiredPrompt));
    EXPECT_TRUE(session.running());
}

// VTE and Alacritty move the whole screen into their scrollback on CSI 2 J:
// the program clears only from the top left corner down, so two
// calculations and the closing screen leave no earlier screen behind, and
// the closing screen stays where it is.
TEST(ClosingScreen, TwoCalculationsPushNoScreenIntoTheScrollback) {
    PtySession session;
    ASSERT_TRUE(reachAgainPrompt(session, "1000", "1500"));
    session.send(std::string("a") + keys::enter);
    ASSERT_TRUE(session.waitForRowContaining(14, desiredPrompt, patience)) << session.screenText();
    session.send(std::string("2000") + keys::enter + "3000" + keys::enter + "b" + keys::enter);
    EXPECT_TRUE(exitedWithStatus(session.waitForExit(patience), 0));
    EXPECT_TRUE(screenShows(session, closingScreen(), ColourMode{true}));
    const std::string& bytes = session.received();
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos) << "an erase that VTE answers by scrolling the screen away";
    EXPECT_EQ(bytes.find("\x1b[3J"), std::string::npos) << "the user's own scrollback erased";
    EXPECT_EQ(session.linesScrolledOff(), 0);
    EXPECT_FALSE(session.altScreenUsed());
    // The cursor's colour was the typing colour, and is the terminal's own again.
    const std::size_t set = bytes.rfind("\x1b]12;rgb:");
    const std::size_t reset = bytes.rfind("\x1b]112\x07");
    EXPECT_NE(set, std::string::npos);
    EXPECT_TRUE(reset != std::string::npos && reset > set) << visible(bytes.substr(bytes.size() - 40));
}

// Ctrl+\ is a key while the run lasts and SIGQUIT once the terminal has its
// normal modes back: one that comes in the instant between those modes and
// the end must not turn a finished run into one killed by SIGQUIT.
TEST(ClosingScreen, QuitKeysTypedAsTheRunEndsLeaveAnOrdinaryEnd) {
    const std::string quitKeys(4096, '\x1c');
    for (int run = 0; run < 20; ++run) {  // a race: with the keyboard signals still ending the run, 2 runs in 80 did
        PtySession session;
        ASSERT_TRUE(reachFirstPrompt(session));
        session.send(std::string("x") + keys::enter);
        // A paste of them straight after, going on until the program has ended.
        for (std::size_t sent = 0; sent < 300'000 && session.running();) sent += session.sendWhatFits(quitKeys);
        const auto info = session.waitForExit(patience);
        EXPECT_TRUE(exitedWithStatus(info, 0)) << "run " << run;
        EXPECT_TRUE(modesRestored(session)) << "run " << run;
    }
}

}  // namespace
}  // namespace veltrane::e2e
