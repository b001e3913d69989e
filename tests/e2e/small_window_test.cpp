// A window too small for the screen: it shows only the notice, takes no key
// until it is large enough again (then all of them, in order), still stops on
// the break key, and a run that ends meanwhile leaves what fits of its last
// screen, not the notice.
#include <gtest/gtest.h>

#include "e2e_steps.hpp"

namespace veltrane::e2e {
namespace {

constexpr const char* notice = "VELTRANE needs a window of at least 80x24";
// Long enough for a key taken blind to have shown its effect.
constexpr milliseconds blindWait{400};

::testing::AssertionResult showsOnlyTheNotice(PtySession& session) {
    if (!session.waitForRowContaining(1, notice, patience))
        return ::testing::AssertionFailure() << "no notice; screen:\n" << session.screenText();
    for (int row = 2; row <= session.rows(); ++row)
        if (session.rowText(row).find_first_not_of(' ') != std::string::npos)
            return ::testing::AssertionFailure() << "row " << row << " is not blank; screen:\n" << session.screenText();
    return ::testing::AssertionSuccess();
}

TEST(SmallWindow, KeysTypedMeanwhileAreTakenInOrderOnceItIsLargeEnough) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    session.resize(20, 60);
    ASSERT_TRUE(showsOnlyTheNotice(session));
    session.send("1000\r1500\r");
    session.pump(blindWait);
    EXPECT_TRUE(showsOnlyTheNotice(session)) << "a key was taken while the notice was up";

    session.resize(25, 80);
    ASSERT_TRUE(promptWaits(session, 23, againPrompt));
    EXPECT_EQ(rowFrom(session, 14, 66).substr(0, 4), "1000");
    EXPECT_EQ(rowFrom(session, 16, 62).substr(0, 4), "1500");
    EXPECT_TRUE(session.waitForRowContaining(18, "The closest standard-value 1% resistor is 3010 ohm(s).", patience));
}

TEST(SmallWindow, ExitAnswerTypedMeanwhileDoesNotEndTheRunUnseen) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    session.resize(24, 79);
    ASSERT_TRUE(showsOnlyTheNotice(session));
    session.send("x\r");
    session.pump(blindWait);
    EXPECT_TRUE(session.running()) << "x and Enter ended the run while the notice was up";

    session.resize(24, 80);
    EXPECT_TRUE(exitedWithStatus(session.waitForExit(patience), 0));
    EXPECT_TRUE(screenShows(session, closingScreen(), ColourMode{true}, 1, 17, false));
    EXPECT_TRUE(modesRestored(session));
}

TEST(SmallWindow, BreakKeyStillStopsTheRunAndWhatFitsOfTheLastScreenStays) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    session.send("12");
    ASSERT_TRUE(session.waitForRowContaining(14, "? 12", patience));
    session.resize(22, 79);
    ASSERT_TRUE(showsOnlyTheNotice(session));
    // The 3 waits; the break key goes ahead of it, and the break stop drops it.
    session.send("3");
    session.send(keys::ctrlC);
    session.pump(blindWait);
    // The key wait after the report holds keys like any other while the
    // window is small; the break key ends it too.
    std::optional<ExitInfo> exit;
    for (int tries = 0; tries < 20 && !exit; ++tries) {
        session.send(keys::ctrlC);
        exit = session.waitForExit(milliseconds{200});
    }
    EXPECT_TRUE(exitedWithStatus(exit, 0));
    EXPECT_EQ(session.screenText().find(notice), std::string::npos) << session.screenText();
    EXPECT_EQ(session.rowText(14).substr(0, 74), std::string(desiredPrompt) + "12*Break*");
    EXPECT_EQ(session.rowText(15).substr(0, std::string_view(hitAnyKey).size()), hitAnyKey);
    EXPECT_TRUE(session.rowText(1).find(programTitle) != std::string::npos) << session.screenText();
    EXPECT_TRUE(cursorAt(session, 16, 1));
    EXPECT_TRUE(session.cursorVisible());
    EXPECT_TRUE(modesRestored(session));
}

}  // namespace
}  // namespace veltrane::e2e
