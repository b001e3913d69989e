/*
 * Checks the signed error percentage of a search result, then the report lines printed from such a
 * result. The percentage tests build the result by hand, while the report tests get it by
 * evaluating a desired and a known value given as text. ReportedRun carries out that evaluation
 * and the printing on a scripted host. With redirected output the bytes are compared as one
 * string; on the direct screen the rows, attributes and final cursor are compared instead.
 */
#include "calculator/result_report.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "calculator/entry_evaluation.hpp"
#include "calculator/partner_search.hpp"
#include "scripted_host.hpp"

namespace veltrane {
namespace {

using testing::ScriptedHost;
using testing::rowTrimmed;

TEST(ErrorPercentage, IsAWholeNumberOfHundredthsSigned) {
    struct Case {
        SearchResult result;
        float expected;
    };
    // Each result is the partner of the known resistor, the parallel resistance it gives and the
    // desired one. In the first case (1001.1086 - 1000) / 1000 is 0.11086 percent, or 11.086
    // hundredths, which rounds to 11 and so to 0.11. The fourth is 0.9009 percent too low and
    // gives -0.9.
    const Case cases[] = {
        {{Direction::higher, 3010, 1001.108642578125f, 1000}, 0.11f},
        {{Direction::lower, 9.76f, 9.759904861450195f, 9.77f}, -0.1f},
        {{Direction::higher, 200, 100, 100}, 0},
        {{Direction::lower, 0.11000000685453415f, 0.09909909963607788f, 0.1f}, -0.9f},
        {{Direction::lower, 11000, 3292.99365234375f, 3300}, -0.21f},
        // 0.5828... hundredths above: one hundredth.
        {{Direction::higher, 88.7f, 47.005828857421875f, 47}, 0.01f},
    };
    // The comparison is exact, so the function must return the very float that the literal stands
    // for, not one close to it.
    for (const Case& c : cases) {
        EXPECT_EQ(errorPercentage(c.result), c.expected) << "result " << c.result.result << " desired "
                                                          << c.result.desired;
    }
}

// Exactly half a hundredth goes to the even neighbour, on either side.
TEST(ErrorPercentage, HalfHundredthsRoundToEven) {
    struct Case {
        float result;
        float expected;
    };
    // With 20000 desired, one ohm is 0.005 percent, which is half a hundredth, so odd results fall
    // exactly on a tie. 20005 is 2.5 hundredths above and goes down to 2, while 20007 is 3.5 above
    // and goes up to 4.
    const Case cases[] = {
        {20001, 0},       // +0.5
        {20003, 0.02f},   // +1.5
        {20005, 0.02f},   // +2.5
        {20007, 0.04f},   // +3.5
        {19999, 0},       // -0.5
        {19995, -0.02f},  // -2.5
        {19993, -0.04f},  // -3.5
    };
    // The direction stays `higher` even for results below 20000, so the sign has to come from the
    // two resistances and not from the direction.
    for (const Case& c : cases) {
        EXPECT_EQ(errorPercentage(SearchResult{Direction::higher, 1, c.result, 20000}), c.expected)
            << "result " << c.result << " desired 20000";
    }
}

// A console with the cursor below the second answer, after the evaluation
// of both answers.
struct ReportedRun {
    ReportedRun(HostModes modes, const char* desired, const char* known) : console(makeConsole(host, modes)) {
        // The screen tests expect the first report line in row 18, so the evaluation must leave
        // the cursor where it is put here.
        console.screen.row = 18;
        console.screen.column = 1;
        const EntryOutcome outcome = evaluateEntries(console, desired, known);
        const SearchResult* result = std::get_if<SearchResult>(&outcome);
        if (result == nullptr) {
            // A fatal assertion can't be used in a constructor because it returns a value
            // expression. This records the failure and leaves without a report, so the caller's
            // own expectations still run on the unprinted console.
            ADD_FAILURE() << desired << " and " << known << " gave no result";
            return;
        }
        printReport(console, *result);
    }
    // Must stay declared before `console`: members are built in declaration order, and the console
    // is made from this host.
    ScriptedHost host;
    Console console;
};

struct ReportCase {
    const char* desired;
    const char* known;
    std::string lines;  // as written to redirected output
};

// For 1000 and 1500 the ideal partner is 3000; the report names 3010, and 3010 * 1500 / 4510 gives
// 1001.109. Numbers have at most seven digits and no zero before the point, and large ones take an
// exponent. For 1 and 1.0001 the partner 10000 gives a value so near 1 that it prints as 1 and has
// no error line.
const ReportCase reportCases[] = {
    {"1000", "1500",
     "The closest standard-value 1% resistor is 3010 ohm(s).\r\n"
     "\r\n"
     "This will result in a parallel resistance of 1001.109  ohms\r\n"
     "or an error of only .11 percent higher than desired.\r\n"},
    {"9.77", "1000000",
     "The closest standard-value 1% resistor is 9.76 ohm(s).\r\n"
     "\r\n"
     "This will result in a parallel resistance of 9.759905  ohms\r\n"
     "or an error of only .1 percent lower than desired.\r\n"},
    // An exact hit: no error line.
    {"100", "200",
     "The closest standard-value 1% resistor is 200 ohm(s).\r\n"
     "\r\n"
     "This will result in a parallel resistance of 100  ohms\r\n"},
    {"0.1", "1",
     "The closest standard-value 1% resistor is .11 ohm(s).\r\n"
     "\r\n"
     "This will result in a parallel resistance of .0990991  ohms\r\n"
     "or an error of only .9 percent lower than desired.\r\n"},
    // Exactly one hundredth still has its line.
    {"47", "100",
     "The closest standard-value 1% resistor is 88.7 ohm(s).\r\n"
     "\r\n"
     "This will result in a parallel resistance of 47.00583  ohms\r\n"
     "or an error of only .01 percent higher than desired.\r\n"},
    {"3300", "4700",
     "The closest standard-value 1% resistor is 11000 ohm(s).\r\n"
     "\r\n"
     "This will result in a parallel resistance of 3292.994  ohms\r\n"
     "or an error of only .21 percent lower than desired.\r\n"},
    {"10000000", "15000000",
     "The closest standard-value 1% resistor is 3.01E+07 ohm(s).\r\n"
     "\r\n"
     "This will result in a parallel resistance of 1.001109E+07  ohms\r\n"
     "or an error of only .11 percent higher than desired.\r\n"},
    {"1", "1.0001",
     "The closest standard-value 1% resistor is 10000 ohm(s).\r\n"
     "\r\n"
     "This will result in a parallel resistance of 1  ohms\r\n"},
    // Nothing below the first candidate: the first candidate, an exact hit.
    {"1", "2E19",
     "The closest standard-value 1% resistor is 1 ohm(s).\r\n"
     "\r\n"
     "This will result in a parallel resistance of 1  ohms\r\n"},
};

TEST(PrintReport, WritesTheListedLinesToRedirectedOutput) {
    for (const ReportCase& c : reportCases) {
        // Both modes off means redirected streams. Each case gets its own host, so its output
        // starts empty.
        ReportedRun run(HostModes{false, false}, c.desired, c.known);
        EXPECT_EQ(run.host.output, c.lines) << c.desired << " and " << c.known;
    }
}

// The written cells of a row carry `attribute`; the cell after them is untouched.
void expectRowWritten(const ScreenCells& cells, int row, const std::string& text, std::uint8_t attribute) {
    // The text must be shorter than the row, since the cell after it is read too. For an empty
    // text the loop does not run, `attribute` plays no part, and only column 1 is checked for the
    // untouched attribute 7.
    EXPECT_EQ(rowTrimmed(cells, row), text) << "row " << row;
    const int length = static_cast<int>(text.size());
    for (int column = 1; column <= length; ++column) {
        EXPECT_EQ(cells.at(row, column).attribute, attribute) << "row " << row << " column " << column;
    }
    EXPECT_EQ(cells.at(row, length + 1).attribute, 7) << "row " << row << " after the text";
}

TEST(PrintReport, PartnerInYellowThenResultAndErrorInLightCyan) {
    ReportedRun run(HostModes{}, "1000", "1500");
    const ScreenCells& cells = run.console.screen.cells;
    expectRowWritten(cells, 18, "The closest standard-value 1% resistor is 3010 ohm(s).", 14);
    expectRowWritten(cells, 19, "", 7);
    expectRowWritten(cells, 20, "This will result in a parallel resistance of 1001.109  ohms", 11);
    expectRowWritten(cells, 21, "or an error of only .11 percent higher than desired.", 11);
    EXPECT_EQ(rowTrimmed(cells, 22), "");
    EXPECT_EQ(run.console.screen.row, 22);
    EXPECT_EQ(run.console.screen.column, 1);
    // The report does not put the former colour back: the light cyan of its last lines stays
    // current.
    EXPECT_EQ(run.console.screen.attribute, 11);
}

TEST(PrintReport, ExactHitLeavesTheErrorRowEmpty) {
    ReportedRun run(HostModes{}, "100", "200");
    const ScreenCells& cells = run.console.screen.cells;
    expectRowWritten(cells, 18, "The closest standard-value 1% resistor is 200 ohm(s).", 14);
    expectRowWritten(cells, 20, "This will result in a parallel resistance of 100  ohms", 11);
    expectRowWritten(cells, 21, "", 7);
    // One row higher than after a report with an error line, because the line is left out
    // altogether and not written as a blank one.
    EXPECT_EQ(run.console.screen.row, 21);
    EXPECT_EQ(run.console.screen.column, 1);
}

}  // namespace
}  // namespace veltrane
