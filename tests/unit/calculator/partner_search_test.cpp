#include "calculator/entry_evaluation.hpp"
#include "calculator/partner_search.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iomanip>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "calculator/standard_table.hpp"
#include "numeric/real_number.hpp"
#include "numeric/run_failure.hpp"
#include "scripted_host.hpp"

namespace veltrane {

// Found by the test framework through the record's namespace; kept to this file.
static void PrintTo(const SearchResult& r, std::ostream* os) {
    *os << std::setprecision(9) << (r.direction == Direction::lower ? "lower" : "higher") << " partner "
        << r.partner << " result " << r.result << " desired " << r.desired;
}

namespace {

// The site the calls are made from where the site does not matter.
constexpr RaiseSite caller = RaiseSite::partnerValue;

using testing::ScriptedHost;
using testing::rowTrimmed;

// ---------------------------------------------------------------------------
// The search alone

struct SearchCase {
    const char* name;
    float desired;
    float known;
    Direction direction;
    float partner;
    float result;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

std::string caseName(const ::testing::TestParamInfo<SearchCase>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        if (c == '.') c = 'p';
    }
    return name;
}

class SearchOutcome : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchOutcome, GivesTheExactPartnerAndCombination) {
    const SearchCase& c = GetParam();
    EXPECT_EQ(searchPartner(c.desired, c.known), (SearchResult{c.direction, c.partner, c.result, c.desired}));
}

INSTANTIATE_TEST_SUITE_P(
    ListedOutcomes, SearchOutcome,
    ::testing::Values(
        // 2940 gives 993.24, below; 3010 is nearer from above.
        SearchCase{"1000_and_1500", 1000, 1500, Direction::higher, 3010, 1001.108642578125f},
        // Stops on 10.0 in the next decade; the lower partner is entry 96 of the first.
        SearchCase{"9.77_and_1M", 9.77f, 1000000, Direction::lower, 9.76f, 9.759904861450195f},
        SearchCase{"exact_hit_100_and_200", 100, 200, Direction::higher, 200, 100},
        // 1.10 x 0.1 rounded, which is not the single nearest 0.11.
        SearchCase{"0.1_and_1", 0.1f, 1, Direction::lower, 0.11000000685453415f, 0.09909909963607788f},
        // Combinations that round to 1 but stay under it do not stop the walk.
        SearchCase{"1_and_1.0001", 1, 1.0001f, Direction::higher, 10000, 1},
        SearchCase{"3300_and_4700", 3300, 4700, Direction::lower, 11000, 3292.99365234375f},
        SearchCase{"47_and_100", 47, 100, Direction::higher, 88.7f, 47.005828857421875f},
        SearchCase{"10_and_15", 10, 15, Direction::higher, 30.1f, 10.011086463928223f},
        SearchCase{"10M_and_15M", 10000000, 15000000, Direction::higher, 30100000, 10011086},
        // E1 and E2 are equal after storing: the lower neighbour wins.
        SearchCase{"tie_279_and_286", 279, 286, Direction::lower, 11300, 278.9400939941406f},
        // Known one single step above desired: some seven decades of candidates.
        SearchCase{"0.1_and_one_step_above", 0.1f, std::nextafterf(0.1f, 1), Direction::lower, 1330000, 0.1f},
        SearchCase{"largest_desired", 99999992, 100000000, Direction::lower, 1240000008028160.0f, 99999992}),
    caseName);

// A known resistor so large that the first candidate vanishes beside it in
// the sum: the very first combination already reaches the desired value, so
// there is no lower neighbour and the first candidate is the answer.
INSTANTIATE_TEST_SUITE_P(
    StopsOnTheFirstCandidate, SearchOutcome,
    ::testing::Values(SearchCase{"1_and_2E19", 1, 2e19f, Direction::higher, 1, 1},
                      SearchCase{"0.1_and_5E18", 0.1f, 5e18f, Direction::higher, 0.1f, 0.1f},
                      SearchCase{"1000_and_2E22", 1000, 2e22f, Direction::higher, 1000, 1000}),
    caseName);

// The search by its plainest description: every candidate in turn from the
// desired value's decade, one combination each, until one reaches D.
SearchResult walkEveryCandidate(float desired, float known) {
    float m = 0.1f;
    for (const float below : {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f, 100000.0f, 1000000.0f, 10000000.0f}) {
        if (!(desired >= below)) break;
        m = below;
    }
    const Extended d = extend(desired);
    const Extended k = extend(known);
    std::optional<float> lowerCombination;
    float lowerPartner = 0;
    int i = 1;
    for (;;) {
        const Extended t = extend(standardValue(i));
        const Extended p = t / (t * extend(m) + k) * k * extend(m);
        if (p >= d) {
            const float higherCombination = storeSingle(p, caller);
            const float higherPartner = storeSingle(t * extend(m), caller);
            if (!lowerCombination) return SearchResult{Direction::higher, higherPartner, higherCombination, desired};
            const float e1 = storeSingle(d - extend(*lowerCombination), caller);
            const float e2 = storeSingle(extend(higherCombination) - d, caller);
            if (e1 <= e2) return SearchResult{Direction::lower, lowerPartner, *lowerCombination, desired};
            return SearchResult{Direction::higher, higherPartner, higherCombination, desired};
        }
        lowerCombination = storeSingle(p, caller);
        lowerPartner = storeSingle(t * extend(m), caller);
        if (++i == 97) {
            i = 1;
            m = storeSingle(extend(m) * extend(10.0f), caller);
        }
    }
}

// The search begins where the exact arithmetic puts the stop and checks the
// candidates there; that must never change which neighbour it finds.
TEST(SearchPartner, AgreesWithTheCandidateByCandidateWalk) {
    std::mt19937 random(20261222);
    std::vector<float> desiredValues;
    for (float m = 0.1f; m < 1e8f; m *= 10) {
        desiredValues.push_back(m);
        desiredValues.push_back(std::nextafterf(m * 10, 0));
        for (int i : {2, 30, 47, 95, 96}) desiredValues.push_back(m * standardValue(i));
        std::uniform_real_distribution<float> mantissa(1.0f, 10.0f);
        for (int n = 0; n < 20; ++n) desiredValues.push_back(m * mantissa(random));
    }
    for (const float d : desiredValues) {
        if (!(d >= 0.1f && d < 1e8f)) continue;
        const float knownValues[] = {std::nextafterf(d, INFINITY), std::nextafterf(std::nextafterf(d, INFINITY), INFINITY),
                                     d * 1.000001f, d * 1.001f, d * 1.1f, d * 1.5f, d * 2, d * 10, d * 1000,
                                     1e12f, 2e19f, 3e38f};
        for (const float k : knownValues) {
            if (!(k > d)) continue;
            ASSERT_EQ(searchPartner(d, k), walkEveryCandidate(d, k)) << std::setprecision(9) << "desired " << d << " known " << k;
        }
    }
}

// Next to an exact hit (a candidate in parallel with the known resistor gives
// the desired value exactly, or within a single step) the extended format's
// last bits decide whether that candidate reaches, and the search must decide
// as the walk does, in every decade, also where the multiplier is rounded.
TEST(SearchPartner, AgreesWithTheWalkNextToExactHits) {
    struct Ratio {
        int times, over;
    };
    const Ratio ratios[] = {{1, 1}, {3, 1}, {7, 1}, {15, 1}, {1, 3}, {2, 1}, {5, 3}, {9, 7}};
    for (const float m : {0.1f, 1.0f, 100.0f, 10000.0f, 1000000.0f, 10000000.0f}) {
        for (int i = 1; i <= 96; ++i) {
            const float s = storeSingle(extend(standardValue(i)) * extend(m), caller);
            for (const Ratio r : ratios) {
                const float k = static_cast<float>(static_cast<double>(s) * r.times / r.over);
                float d = static_cast<float>(static_cast<double>(s) * k / (static_cast<double>(s) + k));
                d = std::nextafterf(d, 0);
                for (int step = 0; step < 3; ++step, d = std::nextafterf(d, INFINITY)) {
                    if (!(d >= 0.1f && d < 1e8f && k > d)) continue;
                    ASSERT_EQ(searchPartner(d, k), walkEveryCandidate(d, k)) << std::setprecision(9) << "desired " << d << " known " << k;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The entry evaluation

constexpr const char* tooSmall = "INPUT VALUE OUT OF RANGE; MUST BE MORE THAT 0.1 OHM!";
constexpr const char* tooLarge = "INPUT VALUE OUT OF RANGE; MUST BE LESS THAN 100 MEGOHMS!";

// A console whose cursor stands where the entry screen leaves it, below the
// second answer.
struct EntryScreen {
    explicit EntryScreen(HostModes modes = {}) : console(makeConsole(host, modes)) {
        console.screen.row = 18;
        console.screen.column = 1;
    }
    ScriptedHost host;
    Console console;
};

TEST(EvaluateEntries, ConvertsBothAnswersAndSearches) {
    struct Case {
        const char* desired;
        const char* known;
        SearchResult expected;
    };
    const Case cases[] = {
        {"1000", "1500", {Direction::higher, 3010, 1001.108642578125f, 1000}},
        // The letters end the numbers: 10 and 15.
        {"10K", "15K", {Direction::higher, 30.1f, 10.011086463928223f, 10}},
        // 0.1 is the single nearest 0.1 and passes the lower limit.
        {"0.1", "1", {Direction::lower, 0.11000000685453415f, 0.09909909963607788f, 0.1f}},
        {"1e7", "1.5E7", {Direction::higher, 30100000, 10011086, 10000000}},
    };
    for (const Case& c : cases) {
        EntryScreen entry;
        const ScreenCells before = entry.console.screen.cells;
        EXPECT_EQ(evaluateEntries(entry.console, c.desired, c.known), EntryOutcome(c.expected))
            << c.desired << " and " << c.known;
        // A search prints nothing; it leaves the report's yellow set.
        EXPECT_EQ(entry.console.screen.cells, before);
        EXPECT_EQ(entry.console.screen.attribute, 14);
        EXPECT_EQ(entry.console.screen.row, 18);
        EXPECT_EQ(entry.console.screen.column, 1);
    }
}

TEST(EvaluateEntries, RestartsSilentlyUnlessTheKnownIsAboveTheDesired) {
    struct Case {
        const char* desired;
        const char* known;
    };
    const Case cases[] = {
        {"5", "5"},
        {"7", "3"},
        {"", ""},
        {"abc", "xyz"},
        {"0", "-1"},
        // Both are stored as 100,000,000.
        {"99999999", "100000000"},
        // Below the lower limit, but not below the known: no message.
        {"0.05", "0.01"},
    };
    for (const HostModes modes : {HostModes{true, true}, HostModes{false, false}}) {
        for (const Case& c : cases) {
            EntryScreen entry(modes);
            const ScreenCells before = entry.console.screen.cells;
            EXPECT_EQ(evaluateEntries(entry.console, c.desired, c.known), EntryOutcome(Restart{}))
                << c.desired << " and " << c.known;
            EXPECT_EQ(entry.console.screen.cells, before);
            EXPECT_EQ(entry.console.screen.attribute, 7) << "the colour is not touched";
            EXPECT_EQ(entry.console.screen.row, 18);
            EXPECT_EQ(entry.host.output, "");
        }
    }
}

struct RangeCase {
    const char* desired;
    const char* known;
    const char* message;
};

const RangeCase rangeCases[] = {
    {"0.05", "1", tooSmall},
    {"-5", "-1", tooSmall},
    {".09999999", "5", tooSmall},
    {"100000000", "200000000", tooLarge},
    {"1E10", "1E12", tooLarge},
};

TEST(EvaluateEntries, RangeMessageOnRow18InYellowThenRestart) {
    for (const RangeCase& c : rangeCases) {
        EntryScreen entry;
        EXPECT_EQ(evaluateEntries(entry.console, c.desired, c.known), EntryOutcome(Restart{}))
            << c.desired << " and " << c.known;
        const ScreenCells& cells = entry.console.screen.cells;
        EXPECT_EQ(rowTrimmed(cells, 18), c.message);
        const int length = static_cast<int>(std::string(c.message).size());
        for (int column = 1; column <= length; ++column) {
            EXPECT_EQ(cells.at(18, column).attribute, 14) << "column " << column;
        }
        EXPECT_EQ(cells.at(18, length + 1).attribute, 7) << "nothing written after the message";
        EXPECT_EQ(rowTrimmed(cells, 19), "");
        EXPECT_EQ(entry.console.screen.row, 19);
        EXPECT_EQ(entry.console.screen.column, 1);
        EXPECT_EQ(entry.console.screen.attribute, 14);
    }
}

TEST(EvaluateEntries, RangeMessageOnRedirectedOutputIsOneLine) {
    for (const RangeCase& c : rangeCases) {
        EntryScreen entry(HostModes{false, false});
        EXPECT_EQ(evaluateEntries(entry.console, c.desired, c.known), EntryOutcome(Restart{}));
        EXPECT_EQ(entry.host.output, std::string(c.message) + "\r\n");
    }
}

// On the terminal the message stays readable for a moment before the entry
// screen is cleared; a key ends that moment and is kept for the next answer.
TEST(EvaluateEntries, RangeMessageIsShownAndAKeyDuringThePauseIsKept) {
    EntryScreen entry;
    entry.host.type("7");
    EXPECT_EQ(evaluateEntries(entry.console, "0.05", "1"), EntryOutcome(Restart{}));
    EXPECT_EQ(rowTrimmed(entry.host.shown, 18), tooSmall) << "the terminal showed the message during the pause";
    ASSERT_TRUE(entry.host.keyWaiting(std::chrono::milliseconds(0)));
    EXPECT_EQ(entry.host.takeKey(), characterKey('7'));
}

TEST(EvaluateEntries, KeysTypedAheadSurviveThePause) {
    EntryScreen entry;
    entry.host.preload("12");
    EXPECT_EQ(evaluateEntries(entry.console, "2E8", "3E8"), EntryOutcome(Restart{}));
    EXPECT_EQ(entry.host.takeKey(), characterKey('1'));
    EXPECT_EQ(entry.host.takeKey(), characterKey('2'));
    EXPECT_EQ(entry.host.discarded, 0);
}

// Failures come up out of the evaluation; the desired answer fails first.
TEST(EvaluateEntries, AnswersThatCannotBeStoredFail) {
    struct Case {
        const char* desired;
        const char* known;
        int failure;
    };
    const Case cases[] = {
        {"100", "1E39", failure::overflow},
        {"1E39", "100", failure::overflow},
        {"1E39", "1.5%", failure::overflow},
        {"1E400", "1", failure::overflow},
        {"3.4028236E38", "1", failure::overflow},
        {"1", "-3.4028236E38", failure::overflow},
        {"1.5%", "5", failure::typeMismatch},
        {"5", "1.5%", failure::typeMismatch},
        {"1.5%", "1E39", failure::typeMismatch},
    };
    for (const Case& c : cases) {
        EntryScreen entry;
        try {
            evaluateEntries(entry.console, c.desired, c.known);
            ADD_FAILURE() << c.desired << " and " << c.known << " did not fail";
        } catch (const RunFailure& failure) {
            EXPECT_EQ(failure.number, c.failure) << c.desired << " and " << c.known;
        }
        EXPECT_EQ(entry.console.screen.attribute, 7) << "nothing is set before both answers are stored";
    }
}

TEST(EvaluateEntries, LargestSingleAndTinyAnswersAreNoFailure) {
    EntryScreen entry;
    EXPECT_NO_THROW(evaluateEntries(entry.console, "1E-50", "3.4028235E38"));
    EXPECT_NO_THROW(evaluateEntries(entry.console, "5%", "10%"));
}

RunFailure failureOf(const char* desired, const char* known) {
    EntryScreen entry;
    try {
        evaluateEntries(entry.console, desired, known);
    } catch (const RunFailure& failure) {
        return failure;
    }
    ADD_FAILURE() << desired << " and " << known << " did not fail";
    return {};
}

// The report names the conversion of the answer, whether the text itself is
// too large or only its single is.
TEST(EvaluateEntries, FailureNamesTheConversionOfItsAnswer) {
    const CodeLocation desired = codeLocationOf(RaiseSite::desiredAnswer);
    const CodeLocation known = codeLocationOf(RaiseSite::knownAnswer);
    EXPECT_EQ(failureOf("1E400", "1").where, desired);
    EXPECT_EQ(failureOf("1E39", "1").where, desired);
    EXPECT_EQ(failureOf("1.5%", "1").where, desired);
    EXPECT_EQ(failureOf("1", "1E39").where, known);
    EXPECT_EQ(failureOf("1", "1E400").where, known);
    EXPECT_EQ(failureOf("1", "2.5%").where, known);
}

}  // namespace
}  // namespace veltrane
