// The program in real emulators under Xvfb, keys typed through the X
// server: an edited calculation gives the right partner, and the terminal
// is given back as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>

#include "expected_screens.hpp"
#include "program_in_emulator.hpp"
#include "tmux_session.hpp"

namespace veltrane::emulators {
namespace {

using e2e::closingScreen;
using e2e::padded;
using e2e::rowsOf;
using screen_texts::againPrompt;
using screen_texts::desiredPrompt;
using screen_texts::knownPrompt;
using screen_texts::pressAnyKey;

// The first answer is built with every editing key whose bytes differ
// between emulators, so that each one decoded wrongly (or not at all)
// leaves another answer: "900077", Home, Delete -> "00077"; Insert, "1" ->
// "100077"; End, Left, Left, Ctrl+End -> "1000". Without Insert the "1"
// overwrites ("10077", then "100"); without Delete the 9 stays ("19000");
// without Ctrl+End the tail stays ("100077"); a sequence half read puts
// its letters into the answer ("Redo from start").
const std::vector<std::string> firstAnswerKeys{"9",      "0",      "0", "0",   "7",    "7",   "Home",
                                               "Delete", "Insert", "1", "End", "Left", "Left", "ctrl+End"};
// The second: "5009", Backspace -> "500"; Ctrl+Left to its start, Insert,
// "1" -> "1500". Without Ctrl+Left it is "5001", without Backspace "15009".
const std::vector<std::string> secondAnswerKeys{"5", "0", "0", "9", "BackSpace", "ctrl+Left", "Insert", "1"};

std::string testName(const ::testing::TestParamInfo<EmulatorKind>& info) {
    std::string name = info.param.name;
    for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class LiveEmulator : public ::testing::TestWithParam<EmulatorKind> {};

// The emulator's window focused, and the program's title screen in it.
::testing::AssertionResult reachTitle(ProgramInEmulator& run) {
    if (!run.ready()) return ::testing::AssertionFailure() << run.problem();
    if (!run.screen().waitForRowStarting(20, std::string(29, ' ') + pressAnyKey, emulatorPatience)) {
        return ::testing::AssertionFailure() << "no title screen; the screen shows:\n" << run.screen().screenText();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult promptWaits(ProgramInEmulator& run, int row, const std::string& prompt) {
    auto& screen = run.screen();
    const int column = static_cast<int>(prompt.size()) + 1;
    if (screen.waitUntil(
            [&] {
                return screen.rowText(row).compare(0, prompt.size(), prompt) == 0 && screen.cursorRow() == row &&
                       screen.cursorColumn() == column;
            },
            emulatorPatience)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no prompt waiting at row " << row << " column " << column
                                         << "; the screen shows:\n"
                                         << screen.screenText();
}

// The edited answer on its row once the keys have been typed.
::testing::AssertionResult answerShown(ProgramInEmulator& run, int row, const std::string& prompt,
                                       const std::string& answer) {
    auto& screen = run.screen();
    const std::string wanted = padded(prompt + answer);
    if (screen.waitUntil([&] { return screen.rowText(row) == wanted; }, milliseconds{3000})) {
        return ::testing::AssertionSuccess();
    }
    std::string shown = screen.rowText(row).substr(prompt.size());
    shown.erase(shown.find_last_not_of(' ') + 1);
    return ::testing::AssertionFailure() << "the answer shown is \"" << shown << "\", not \"" << answer << "\"";
}

TEST_P(LiveEmulator, AnEditedCalculationGivesTheRightPartner) {
    const EmulatorKind& kind = GetParam();
    ProgramInEmulator run(kind);
    if (!run.skipped().empty()) GTEST_SKIP() << run.skipped();
    ASSERT_TRUE(reachTitle(run));
    EXPECT_EQ(run.term(), kind.term);
    EXPECT_EQ(run.size(), "25 80");
    ASSERT_TRUE(run.press({"k"}));
    ASSERT_TRUE(promptWaits(run, 14, desiredPrompt));
    ASSERT_TRUE(run.press(firstAnswerKeys));
    EXPECT_TRUE(answerShown(run, 14, desiredPrompt, "1000"));
    ASSERT_TRUE(run.press({"Return"}));
    ASSERT_TRUE(promptWaits(run, 16, knownPrompt));
    ASSERT_TRUE(run.press(secondAnswerKeys));
    EXPECT_TRUE(answerShown(run, 16, knownPrompt, "1500"));
    ASSERT_TRUE(run.press({"Return"}));
    // What the program computed from the answers it took.
    ASSERT_TRUE(promptWaits(run, 23, againPrompt));
    auto& screen = run.screen();
    EXPECT_EQ(screen.rowText(18), padded("The closest standard-value 1% resistor is 3010 ohm(s)."))
        << screen.screenText();
    EXPECT_EQ(screen.rowText(20), padded("This will result in a parallel resistance of 1001.109  ohms"))
        << screen.screenText();
    ASSERT_TRUE(run.press({"b", "Return"}));
    ASSERT_TRUE(run.waitForEnd()) << run.problem();
    EXPECT_EQ(run.programStatus(), 0);
    EXPECT_EQ(screen.rows(), rowsOf(closingScreen(), 25)) << screen.screenText();
}

TEST_P(LiveEmulator, GivesTheTerminalBackAsItWas) {
    ProgramInEmulator run(GetParam());
    if (!run.skipped().empty()) GTEST_SKIP() << run.skipped();
    ASSERT_TRUE(reachTitle(run));
    ASSERT_TRUE(run.press({"k"}));
    ASSERT_TRUE(promptWaits(run, 14, desiredPrompt));
    ASSERT_TRUE(run.press({"x", "Return"}));
    ASSERT_TRUE(run.waitForEnd()) << run.problem();
    EXPECT_EQ(run.programStatus(), 0);
    EXPECT_FALSE(run.modesBefore().empty());
    EXPECT_EQ(run.modesAfter(), run.modesBefore()) << "stty -g before and after the program differ";
    auto& screen = run.screen();
    EXPECT_EQ(screen.rows(), rowsOf(closingScreen(), 25)) << "the closing screen does not stand:\n"
                                                          << screen.screenText();
    EXPECT_TRUE(screen.cursorVisible()) << "the cursor is left hidden";
    EXPECT_FALSE(screen.altScreenUsed()) << "the alternate screen was used";
    // The last cursor shape sent is the emulator's own: a steady block in all
    // four, as measured in their default profiles (CSI 0 SP q would leave a
    // blinking block in xterm, rxvt-unicode and mlterm).
    const std::string& bytes = screen.bytes();
    const std::size_t end = bytes.rfind(" q");
    ASSERT_NE(end, std::string::npos) << "no cursor shape given back";
    const std::size_t start = bytes.rfind("\x1b[", end);
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(bytes.substr(start, end + 2 - start), "\x1b[2 q") << "the cursor shape given back";
}

INSTANTIATE_TEST_SUITE_P(Emulators, LiveEmulator, ::testing::ValuesIn(liveTestEmulators()), testName);

// rxvt-unicode without COLORFGBG (as over ssh, under su, in a multiplexer):
// its foreground is asked at start; where it answers, the cursor takes the
// typing colour and the exit gives the cursor the foreground reported. 9.30
// answers only the status report that follows the query (measured under
// Xvfb, -insecure or not): the cursor colour is then left alone. Nothing of
// either answer is typed.
TEST(LiveRxvtUnicode, WithoutColorFgBgItsForegroundIsAskedAndGivenBack) {
    const auto& kinds = liveTestEmulators();
    const auto rxvt = std::find_if(kinds.begin(), kinds.end(), [](const EmulatorKind& kind) { return kind.name == "rxvt-unicode"; });
    ASSERT_NE(rxvt, kinds.end());
    ProgramInEmulator run(*rxvt, {"COLORFGBG"});
    if (!run.skipped().empty()) GTEST_SKIP() << run.skipped();
    ASSERT_TRUE(reachTitle(run));
    ASSERT_TRUE(run.press({"k"}));
    ASSERT_TRUE(promptWaits(run, 14, desiredPrompt)) << "something was typed into the first answer";
    ASSERT_TRUE(run.press({"x", "Return"}));
    ASSERT_TRUE(run.waitForEnd()) << run.problem();
    EXPECT_EQ(run.programStatus(), 0);
    const std::string& bytes = run.screen().bytes();
    EXPECT_NE(bytes.find("\x1b]10;?\x07\x1b[5n"), std::string::npos) << "the foreground was not asked";
    const std::size_t last = bytes.rfind("\x1b]12;");
    if (last == std::string::npos) return;  // no answer: the cursor's colour untouched
    EXPECT_NE(bytes.find("\x1b]12;rgb:aa/aa/aa\x07"), std::string::npos) << "the cursor did not take the typing colour";
    // The last cursor colour is the one reported: rxvt-unicode reports four hex digits a colour.
    const std::string givenBack = bytes.substr(last, bytes.find('\x07', last) + 1 - last);
    EXPECT_TRUE(std::regex_match(givenBack, std::regex("\x1b\\]12;rgb:[0-9a-f]{4}/[0-9a-f]{4}/[0-9a-f]{4}\x07")))
        << givenBack.substr(1);
}

}  // namespace
}  // namespace veltrane::emulators
