// Failure reports, the break stop and signals on the terminal: what is
// shown, the key wait, the exit and the terminal given back.
#include <signal.h>

#include <thread>

#include <gtest/gtest.h>

#include "console/run_end.hpp"
#include "e2e_steps.hpp"

namespace veltrane::e2e {
namespace {

// The wait line must not be ended by keys typed before it appeared; a
// fraction of a second is the pause, so a second without an end is enough.
constexpr milliseconds longerThanThePause{1000};

struct FailureCase {
    const char* name;
    const char* desired;
    const char* known;
    const std::string& report;
    friend void PrintTo(const FailureCase& item, std::ostream* out) { *out << item.name; }
};

class FailureReport : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureReport, ShowsTheReportWaitsForAKeyAndEnds) {
    const FailureCase& failure = GetParam();
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    session.send(std::string(failure.desired) + keys::enter);
    ASSERT_TRUE(promptWaits(session, 16, knownPrompt));
    // Keys typed right after the answer are there before the wait line.
    session.send(std::string(failure.known) + keys::enter + "zz");
    ASSERT_TRUE(session.waitForRowContaining(21, hitAnyKey, patience)) << session.screenText();

    EXPECT_TRUE(isFailureReportLine(session.rowText(19), failure.report));
    EXPECT_EQ(session.rowText(20), std::string(80, ' '));
    EXPECT_EQ(session.rowText(21), std::string(hitAnyKey) + std::string(80 - 31, ' '));
    EXPECT_EQ(rowFrom(session, 16, 1), std::string(knownPrompt) + failure.known +
                                           std::string(80 - 61 - std::string(failure.known).size(), ' '));
    // The report takes the colours of the cells it is written into: the
    // first entry screen was cleared in the title's blinking yellow.
    EXPECT_TRUE(cellHasColour(session, 19, 1, blinkingYellow, ColourMode{true}));
    EXPECT_TRUE(cellHasColour(session, 21, 1, blinkingYellow, ColourMode{true}));
    EXPECT_FALSE(session.cursorVisible()) << "the cursor shows during the key wait";

    EXPECT_FALSE(session.waitForExit(longerThanThePause)) << "keys typed before the wait line ended the wait";
    const auto info = pressKeysUntilExit(session);
    EXPECT_TRUE(exitedWithStatus(info, 0));
    EXPECT_TRUE(cursorAt(session, 22, 1));
    EXPECT_TRUE(session.cursorVisible());
    EXPECT_EQ(session.cursorShape(), session.initialCursorShape());
    EXPECT_TRUE(modesRestored(session));
    // The key that ended the wait is not shown.
    EXPECT_EQ(session.rowText(22), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FailureReport,
    ::testing::Values(FailureCase{"knownTooLargeForASingle", "100", "1E39", report::overflowAtKnown},
                      FailureCase{"desiredJustAboveTheLargestSingle", "3.4028236E38", "1", report::overflowAtDesired},
                      FailureCase{"negativeJustBeyondTheLargestSingle", "-3.4028236E38", "1", report::overflowAtDesired},
                      FailureCase{"tooLargeForADouble", "1E400", "1", report::overflowAtDesired},
                      FailureCase{"percentMarkOnAFraction", "1.5%", "2", report::mismatchAtDesired},
                      FailureCase{"percentMarkOnTheKnownAnswer", "1", "1.5%", report::mismatchAtKnown}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys arriving one by one while the line pauses (a key held down and
// repeating, say) are all let go: the first must not cut the pause short so
// that the next one answers the line.
TEST(FailureWait, KeysTypedDuringThePauseDoNotEndTheWait) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    session.send("100\r1E39\r");
    ASSERT_TRUE(session.waitForRowContaining(21, hitAnyKey, patience)) << session.screenText();
    // Both well inside the pause, the second after the first has arrived.
    session.send("z");
    std::this_thread::sleep_for(milliseconds{30});
    session.send("z");
    EXPECT_FALSE(session.waitForExit(longerThanThePause)) << "a key typed during the pause ended the wait";
    EXPECT_TRUE(exitedWithStatus(pressKeysUntilExit(session), 0));
    EXPECT_TRUE(cursorAt(session, 22, 1));
    EXPECT_TRUE(modesRestored(session));
}

TEST(FailureLimits, TheLargestSingleIsAcceptedAsAnAnswer) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    // Converted and stored without a failure; the known value is not
    // above it, so the entry screen simply comes back.
    session.send("3.4028235E38\r1\r");
    ASSERT_TRUE(session.waitUntil(
        [&] { return session.rowText(16) == std::string(80, ' ') && session.cursorRow() == 14; }, patience))
        << session.screenText();
    EXPECT_TRUE(promptWaits(session, 14, desiredPrompt));
    EXPECT_EQ(session.screenText().find("Overflow"), std::string::npos);
}

TEST(FailureLimits, OneE39AndXIsNoFailure) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    session.send("1E39\rX\r");
    EXPECT_TRUE(exitedWithStatus(session.waitForExit(patience), 0));
    EXPECT_TRUE(screenShows(session, closingScreen(), ColourMode{true}));
}

TEST(BreakStop, CtrlCAfterTypingShowsBreakRightAfterTheAnswer) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    session.send("12");
    ASSERT_TRUE(session.waitUntil([&] { return rowFrom(session, 14, 66).compare(0, 2, "12") == 0; }, patience));
    session.send(std::string(keys::ctrlC) + "zz");
    ASSERT_TRUE(session.waitForRowContaining(15, hitAnyKey, patience)) << session.screenText();
    EXPECT_EQ(session.rowText(14), std::string(desiredPrompt) + "12*Break*" + std::string(80 - 65 - 9, ' '));
    EXPECT_EQ(session.rowText(15), std::string(hitAnyKey) + std::string(80 - 31, ' '));
    EXPECT_FALSE(session.cursorVisible()) << "the cursor shows during the key wait";

    EXPECT_FALSE(session.waitForExit(longerThanThePause)) << "keys typed before the wait line ended the wait";
    EXPECT_TRUE(exitedWithStatus(pressKeysUntilExit(session), 0));
    EXPECT_TRUE(cursorAt(session, 16, 1));
    EXPECT_TRUE(session.cursorVisible());
    EXPECT_TRUE(modesRestored(session));
}

TEST(BreakStop, CtrlCAfterTheCursorWasMovedBreaksAtTheEndOfTheAnswer) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    session.send("1234");
    ASSERT_TRUE(session.waitUntil([&] { return session.cursorColumn() == 70; }, patience));
    session.send(keys::home);
    ASSERT_TRUE(session.waitUntil([&] { return session.cursorColumn() == 66; }, patience));
    session.send(keys::ctrlC);
    ASSERT_TRUE(session.waitForRowContaining(15, hitAnyKey, patience)) << session.screenText();
    EXPECT_EQ(session.rowText(14), std::string(desiredPrompt) + "1234*Break*" + std::string(80 - 65 - 11, ' '));
    EXPECT_TRUE(exitedWithStatus(pressKeysUntilExit(session), 0));
    EXPECT_TRUE(modesRestored(session));
}

TEST(BreakStop, CtrlCAtTheAgainPromptStopsToo) {
    PtySession session;
    ASSERT_TRUE(reachAgainPrompt(session, "1000", "1500"));
    session.send(keys::ctrlC);
    ASSERT_TRUE(session.waitForRowContaining(24, hitAnyKey, patience)) << session.screenText();
    EXPECT_EQ(session.rowText(23), std::string(againPrompt) + "*Break*" + std::string(80 - 53 - 7, ' '));
    EXPECT_TRUE(exitedWithStatus(pressKeysUntilExit(session), 0));
    EXPECT_TRUE(modesRestored(session));
    EXPECT_TRUE(session.cursorVisible());
}

class SignalDuringPrompt : public ::testing::TestWithParam<int> {};

TEST_P(SignalDuringPrompt, GivesTheTerminalBackAndEndsByThatSignal) {
    const int signalNumber = GetParam();
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    session.send("12");
    ASSERT_TRUE(session.waitUntil([&] { return session.cursorColumn() == 68; }, patience));
    ASSERT_TRUE(termiosDifferences(session.modesAtStart(), session.modesNow()).size() > 0)
        << "the prompt waits without the terminal in raw mode";
    session.signal(signalNumber);
    const auto info = session.waitForExit(patience);
    ASSERT_TRUE(info.has_value()) << "the program did not end";
    EXPECT_TRUE(info->signalled && info->signal == signalNumber) << describeExit(*info);
    EXPECT_TRUE(modesRestored(session));
    EXPECT_TRUE(session.cursorVisible()) << "the cursor is left hidden";
    EXPECT_EQ(session.cursorShape(), session.initialCursorShape()) << "the cursor shape is not given back";
    // The last screen stays on display.
    EXPECT_EQ(session.rowText(14), std::string(desiredPrompt) + "12" + std::string(80 - 65 - 2, ' '));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringPrompt, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) {
                             switch (info.param) {
                             case SIGTERM: return std::string("SIGTERM");
                             case SIGHUP: return std::string("SIGHUP");
                             default: return std::string("SIGQUIT");
                             }
                         });

// SIGPIPE is ignored, so that a closed output shows as a failed write: one
// sent from outside changes nothing, and the answer goes on.
TEST(SignalDuringPrompt, APipeSignalFromOutsideIsIgnored) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    session.send("12");
    ASSERT_TRUE(session.waitUntil([&] { return session.cursorColumn() == 68; }, patience));
    session.signal(SIGPIPE);
    session.send("3");
    ASSERT_TRUE(session.waitUntil([&] { return session.cursorColumn() == 69; }, patience)) << "not typing after SIGPIPE";
    EXPECT_TRUE(session.running());
    session.send(std::string(keys::enter) + "x" + keys::enter);
    EXPECT_TRUE(exitedWithStatus(session.waitForExit(patience), 0));
}

TEST(SignalDuringTitle, SigtermGivesTheTerminalBack) {
    PtySession session;
    ASSERT_TRUE(reachTitle(session));
    session.signal(SIGTERM);
    const auto info = session.waitForExit(patience);
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->signalled && info->signal == SIGTERM) << describeExit(*info);
    EXPECT_TRUE(modesRestored(session));
    EXPECT_TRUE(session.cursorVisible());
}

}  // namespace
}  // namespace veltrane::e2e
