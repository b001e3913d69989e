// Whole calculations on the terminal: the report, the again-prompt and
// the questions asked again.
#include <gtest/gtest.h>

#include "e2e_steps.hpp"

namespace veltrane::e2e {
namespace {

// Runs the program on a pseudo-terminal, types answers and compares the screen with one built from
// expected lines. The builders stack up: the entry screen's head, then the two answered questions,
// then the report and the again-prompt. The program writes while the test reads, so the tests wait
// for a prompt or a row before they go on. The order of the report cases matters: later tests take
// entry 0 as the report for 1000 and 1500, and entry 1 as the one for 100 and 200.
const std::vector<ReportCase>& reportCases() {
    static const std::vector<ReportCase> cases{
        {"1000", "1500", "The closest standard-value 1% resistor is 3010 ohm(s).",
         "This will result in a parallel resistance of 1001.109  ohms",
         "or an error of only .11 percent higher than desired."},
        {"100", "200", "The closest standard-value 1% resistor is 200 ohm(s).",
         "This will result in a parallel resistance of 100  ohms", ""},
        {"10000000", "15000000", "The closest standard-value 1% resistor is 3.01E+07 ohm(s).",
         "This will result in a parallel resistance of 1.001109E+07  ohms",
         "or an error of only .11 percent higher than desired."},
        {"9.77", "1000000", "The closest standard-value 1% resistor is 9.76 ohm(s).",
         "This will result in a parallel resistance of 9.759905  ohms",
         "or an error of only .1 percent lower than desired."},
        {"47", "100", "The closest standard-value 1% resistor is 88.7 ohm(s).",
         "This will result in a parallel resistance of 47.00583  ohms",
         "or an error of only .01 percent higher than desired."},
    };
    return cases;
}

std::vector<ScreenLine> answeredEntryScreen(const char* desired, const char* known) {
    auto lines = entryScreenHead();
    lines.push_back({14, 1, std::string(desiredPrompt) + desired, lightGreen});
    lines.push_back({16, 1, std::string(knownPrompt) + known, lightGreen});
    return lines;
}

std::vector<ScreenLine> reportScreen(const ReportCase& report) {
    auto lines = answeredEntryScreen(report.desired, report.known);
    lines.push_back({18, 1, report.partnerLine, yellow});
    lines.push_back({20, 1, report.resultLine, lightCyan});
    // An exact match has no error line: 200 beside 200 gives 100, so row 21 is left out. By
    // contrast 1500 beside 3010 gives 1500 * 3010 / 4510 = 1001.109, which is .11 percent above
    // 1000.
    if (!report.errorLine.empty()) lines.push_back({21, 1, report.errorLine, lightCyan});
    lines.push_back({23, 1, againPrompt, lightRed});
    return lines;
}

class Report : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Report, ShowsTheResultLinesAndTheAgainPrompt) {
    const ReportCase& report = GetParam();
    PtySession session;
    ASSERT_TRUE(reachAgainPrompt(session, report.desired, report.known));
    session.waitForQuiet(milliseconds{50}, patience);
    EXPECT_TRUE(screenShows(session, reportScreen(report), ColourMode{true}));
    EXPECT_TRUE(cursorAt(session, 23, 54));
    EXPECT_TRUE(cursorShown(session, VTERM_PROP_CURSORSHAPE_UNDERLINE));
}

INSTANTIATE_TEST_SUITE_P(Cases, Report, ::testing::ValuesIn(reportCases()), [](const auto& info) {
    std::string name = std::string("desired") + info.param.desired + "known" + info.param.known;
    // GoogleTest wants only letters, digits and underscores in these names, so 9.77 with 1000000
    // becomes desired9_77known1000000. The cast matters because isalnum is undefined for negative
    // char values.
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

TEST(Report, ShowsTheSameLinesInTheSixteenAnsiColours) {
    SessionOptions options;
    // Has to agree with the ColourMode given to the comparison below: this sets the program's
    // environment, that one the colours expected from it.
    options.environment.trueColour = false;
    PtySession session(options);
    ASSERT_TRUE(reachAgainPrompt(session, "1000", "1500"));
    session.waitForQuiet(milliseconds{50}, patience);
    EXPECT_TRUE(screenShows(session, reportScreen(reportCases()[0]), ColourMode{false}));
}

TEST(AgainPrompt, SmallAndCapitalAStartAgainOnAClearedEntryScreen) {
    PtySession session;
    ASSERT_TRUE(reachAgainPrompt(session, "1000", "1500"));
    for (const char* again : {"a", "A"}) {
        SCOPED_TRACE(again);
        session.send(std::string(again) + keys::enter);
        ASSERT_TRUE(promptWaits(session, 14, desiredPrompt));
        // The old report has the desired prompt on row 14 too, but its row 23 holds the
        // again-prompt. A blank row 23 therefore shows that the old screen is gone, and keeps the
        // later wait for row 23 from being met by the earlier prompt.
        ASSERT_TRUE(session.waitUntil([&] { return session.rowText(23) == std::string(80, ' '); }, patience));
        session.waitForQuiet(milliseconds{50}, patience);
        EXPECT_TRUE(screenShows(session, [] {
            auto lines = entryScreenHead();
            lines.push_back({14, 1, desiredPrompt, lightGreen});
            return lines;
        }(), ColourMode{true}));
        session.send("100\r200\r");
        ASSERT_TRUE(promptWaits(session, 23, againPrompt));
        EXPECT_TRUE(screenShows(session, reportScreen(reportCases()[1]), ColourMode{true}));
    }
    session.send("b\r");
    EXPECT_TRUE(exitedWithStatus(session.waitForExit(patience), 0));
    EXPECT_TRUE(screenShows(session, closingScreen(), ColourMode{true}));
}

// The rejected answer stays visible and pushes the rest down: the message takes row 16, where the
// known prompt would be, and the question returns on row 17. The known prompt then lands on row
// 19.
TEST(RedoFromStart, AnAnswerWithACommaIsAskedAgainBelow) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    session.send("1,000\r");
    ASSERT_TRUE(promptWaits(session, 17, desiredPrompt));
    session.waitForQuiet(milliseconds{50}, patience);
    auto lines = entryScreenHead();
    lines.push_back({14, 1, std::string(desiredPrompt) + "1,000", lightGreen});
    lines.push_back({16, 1, "Redo from start", lightGreen});
    lines.push_back({17, 1, desiredPrompt, lightGreen});
    EXPECT_TRUE(screenShows(session, lines, ColourMode{true}));
    EXPECT_TRUE(cursorAt(session, 17, 66));

    // The question asked again takes the answer, and the next one follows
    // one empty row below it.
    session.send("1000\r");
    EXPECT_TRUE(promptWaits(session, 19, knownPrompt));
}

// Equal values are the edge of the rule: 5 and 5 must lead back to an empty desired prompt, not to
// a report.
TEST(EntryEvaluation, KnownNotAboveDesiredBringsTheEntryScreenBack) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    session.send("5\r5\r");
    ASSERT_TRUE(session.waitUntil(
        [&] { return session.rowText(16) == std::string(80, ' ') && session.cursorRow() == 14; }, patience))
        << session.screenText();
    EXPECT_TRUE(promptWaits(session, 14, desiredPrompt));
    session.waitForQuiet(milliseconds{50}, patience);
    auto lines = entryScreenHead();
    lines.push_back({14, 1, desiredPrompt, lightGreen});
    EXPECT_TRUE(screenShows(session, lines, ColourMode{true}));
}

// The known value 1 is above 0.05, so the rule about known not above desired plays no part here
// and only the lower limit is tested.
TEST(EntryEvaluation, DesiredBelowATenthShowsTheRangeMessageThenTheEntryScreen) {
    PtySession session;
    ASSERT_TRUE(reachFirstPrompt(session));
    session.send("0.05\r1\r");
    ASSERT_TRUE(session.waitForRowContaining(18, "INPUT VALUE OUT OF RANGE; MUST BE MORE THAT 0.1 OHM!", patience))
        << session.screenText();
    EXPECT_TRUE(textAt(session, {18, 1, "INPUT VALUE OUT OF RANGE; MUST BE MORE THAT 0.1 OHM!", yellow},
                       ColourMode{true}));
    // A key ends the pause early and becomes the start of the next answer.
    session.send("7");
    // The row is compared over its full 80 columns: 65 for the prompt, 1 for the 7 and 14 blanks.
    // It would not match if the old answer 0.05 were still there.
    EXPECT_TRUE(session.waitUntil([&] { return session.rowText(14) == std::string(desiredPrompt) + "7" +
                                                                      std::string(14, ' '); },
                                  patience))
        << session.screenText();
}

}  // namespace
}  // namespace veltrane::e2e
