// Queries: the first partner is the screens' answer, the others ranked
// outward by how close they come; both connections; the ranges at the
// tolerance limits; what a query refuses.
#include "calculator/query.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "calculator/query_formats.hpp"
#include "calculator/query_refusal.hpp"
#include "calculator/resistance_text.hpp"
#include "numeric/number_item.hpp"
#include "numeric/text_to_number.hpp"
#include "numeric/real_number.hpp"
#include "whole_run.hpp"

namespace veltrane {
namespace {

// The site handed to storeSingle and textToNumber where a test converts a text or works out an
// expected value itself; no expectation here depends on it.
constexpr RaiseSite caller = RaiseSite::queryArithmetic;

// Prepares a new PartnerSet on every call, which is fine for single questions; the tests that ask
// many pairs under the same options prepare once and call answerQuery themselves. A QueryRefusal
// from either step passes straight through, and the refusal test relies on that.
QueryAnswer ask(const QueryOptions& options, std::string_view desired, std::string_view known) {
    QueryAnswer answer;
    answerQuery(preparePartners(options), desired, known, answer);
    return answer;
}

// Keeps the order of the ranking, so comparing the returned vector checks the ranks as well as the
// values.
std::vector<float> partnersOf(const QueryAnswer& answer) {
    std::vector<float> partners;
    for (const RankedPartner& p : answer.partners) partners.push_back(p.partner);
    return partners;
}

// The screens' three report lines for one calculation, as the stream writes them.
struct ScreensReport {
    std::string partner;
    std::string combined;
    std::string error;  // "" when the screens leave the error line out
    // Filled together with error, so it is also "" when the error line is left out.
    std::string direction;
};

// A partner line opens a new report, and the combined and error lines after it fill in the latest
// one. Title, diagram and prompts match none of the three beginnings and are skipped, so the
// reports come out in the order in which the calculations were made.
std::vector<ScreensReport> reportsOf(const std::string& transcript) {
    std::vector<ScreensReport> reports;
    std::istringstream lines(transcript);
    const std::string partnerLine = "The closest standard-value 1% resistor is ";
    const std::string combinedLine = "This will result in a parallel resistance of ";
    const std::string errorLine = "or an error of only ";
    for (std::string line; std::getline(lines, line);) {
        // The transcript ends its lines with CR LF and getline removes only the LF. The CR has to
        // go first, because the numbers below are cut out by counting characters from the end of
        // the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with(partnerLine)) {
            // The 8 is the length of " ohm(s).", so "3010 ohm(s)." leaves "3010".
            reports.push_back({line.substr(partnerLine.size(), line.size() - partnerLine.size() - 8), "", "", ""});
        } else if (line.starts_with(combinedLine) && !reports.empty()) {
            // The 6 is the length of "  ohms" with its two blanks, so "1001.109  ohms" leaves
            // "1001.109".
            reports.back().combined = line.substr(combinedLine.size(), line.size() - combinedLine.size() - 6);
        } else if (line.starts_with(errorLine) && !reports.empty()) {
            // From ".11 percent higher than desired." the text up to the first blank gives ".11",
            // and the absence of "lower" gives "higher".
            const std::string rest = line.substr(errorLine.size());
            const std::size_t blank = rest.find(' ');
            reports.back().error = rest.substr(0, blank);
            reports.back().direction = rest.find("lower") != std::string::npos ? "lower" : "higher";
        }
    }
    return reports;
}

// Random pairs typed into the screens, one whole redirected run, against the
// same texts asked as queries: partner, combined digits and error the same.
TEST(Query, FirstCandidateIsTheScreensAnswerOnRandomPairs) {
    std::mt19937 random(20270104);
    // Powers of ten from -1 to 8 spread the desired values evenly over the decades from 0.1 ohm to
    // 100 megohms.
    std::uniform_real_distribution<double> desiredPower(-1.0, 8.0);
    // The known value is the desired one times 1 + 10^r, so it runs from about a ten-millionth
    // part above it to 1001 times as much.
    std::uniform_real_distribution<double> ratioPower(-7.0, 3.0);
    std::vector<std::pair<std::string, std::string>> pairs;
    while (pairs.size() < 3000) {
        char desired[32];
        char known[32];
        const double d = std::pow(10.0, desiredPower(random));
        std::snprintf(desired, sizeof desired, "%.6g", d);
        // Worked out from the printed text and not from d: rounding to six digits moves the
        // desired value, and a known value based on d could land on the wrong side of it.
        std::snprintf(known, sizeof known, "%.7g", std::atof(desired) * (1.0 + std::pow(10.0, ratioPower(random))));
        const float dv = storeSingle(textToNumber(desired, caller), caller);
        const float kv = storeSingle(textToNumber(known, caller), caller);
        // Tests the stored singles, as the screens do. A pair such as 100 and 100.00001 prints as
        // "100" twice; the screens would go back to the entry without a report, and every later
        // report would be matched with the wrong pair.
        if (!(kv > dv) || dv < 0.1f || !(dv < 1e8f)) continue;
        pairs.emplace_back(desired, known);
    }
    // Landmarks of the screens' own cases too.
    pairs.insert(pairs.begin(), {{"1000", "1500"}, {"9.77", "1000000"}, {"100", "200"}, {"0.1", "1"},
                                 {"1", "1.0001"}, {"3300", "4700"}, {"47", "100"}, {"10000000", "15000000"}});

    // The k ends the title screen; without it the first digit of the first answer would be taken
    // as that key.
    std::string keys = "k";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // An a at the again-prompt leads to the next calculation, so it is needed between pairs
        // but not before the first.
        if (i > 0) keys += "a\r";
        keys += pairs[i].first + "\r" + pairs[i].second + "\r";
    }
    // Anything but a at the last again-prompt ends the program through the closing screen.
    keys += "b\r";
    testing::WatchedHost host;
    host.script.setStreamInput(keys);
    ASSERT_EQ(testing::runWith(host, testing::fromStreams), 0);
    const std::vector<ScreensReport> reports = reportsOf(host.script.output);
    // Must stop the test on a mismatch, since the loop below takes reports[i] as the answer to
    // pairs[i].
    ASSERT_EQ(reports.size(), pairs.size());

    const PartnerSet set = preparePartners(QueryOptions{});
    ASSERT_TRUE(set.screensTable);
    // One answer object serves all pairs, so the size check in the loop also shows that
    // answerQuery does not add to the partners of the previous question.
    QueryAnswer answer;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(pairs[i].first + " and " + pairs[i].second);
        answerQuery(set, pairs[i].first, pairs[i].second, answer);
        ASSERT_EQ(answer.partners.size(), 1u);
        const RankedPartner& first = answer.partners[0];
        EXPECT_EQ(screenNumber(first.partner), reports[i].partner);
        EXPECT_EQ(screenNumber(first.combined), reports[i].combined);
        // The query's error carries a sign, while the screens print its size and put the direction
        // in a word.
        const float size = std::fabs(first.errorPercent);
        if (reports[i].error.empty()) {
            EXPECT_LT(size, 0.01f);
        } else {
            EXPECT_EQ(screenNumber(size), reports[i].error);
            EXPECT_EQ(first.direction == Direction::lower ? "lower" : "higher", reports[i].direction);
        }
        // And exactly the screens' search, bit for bit.
        const SearchResult screens = searchPartner(answer.desired, answer.known);
        EXPECT_EQ(first.partner, screens.partner);
        EXPECT_EQ(first.combined, screens.result);
        EXPECT_EQ(first.direction, screens.direction);
    }
}

// Ranked by the distance the screens' choice computes, the lower first in a tie.
TEST(Query, CandidatesAreRankedByHowCloseTheyComeLowerFirstInATie) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> desiredPower(-1.0, 7.5);
    std::uniform_real_distribution<double> ratioPower(-3.0, 2.0);
    for (const char* series : {"E3", "E12", "E24", "E96", "E192"}) {
        for (Connection connection : {Connection::parallel, Connection::series}) {
            QueryOptions options;
            options.series = series;
            options.connection = connection;
            options.candidates = 12;
            const PartnerSet set = preparePartners(options);
            QueryAnswer answer;
            for (int n = 0; n < 300; ++n) {
                const float d = static_cast<float>(std::pow(10.0, desiredPower(random)));
                const float ratio = static_cast<float>(std::pow(10.0, ratioPower(random)));
                // Puts the known value on the side its connection needs: above the desired one in
                // parallel, below it in series.
                const float k = connection == Connection::parallel ? d * (1.0f + ratio) : d / (1.0f + ratio);
                // A small ratio or the limit of 0.1 ohm can still spoil a pair after rounding to
                // single; a query would refuse it, so it is passed over.
                if (!(d >= 0.1f) || (connection == Connection::parallel ? !(k > d) : !(k < d))) continue;
                answerQuery(set, d, k, answer);
                ASSERT_EQ(answer.partners.size(), 12u);
                auto distance = [&](const RankedPartner& p) { return std::fabs(double{p.combined} - double{d}); };
                for (std::size_t i = 1; i < answer.partners.size(); ++i) {
                    const RankedPartner& a = answer.partners[i - 1];
                    const RankedPartner& b = answer.partners[i];
                    // The combinations are already rounded to single, so nearly equal distances
                    // get a slack of one millionth part.
                    ASSERT_LE(distance(a), distance(b) * (1 + 1e-6)) << series << " " << d << " " << k << " rank " << i;
                    EXPECT_NE(a.partner, b.partner);
                }
                for (const RankedPartner& p : answer.partners) {
                    // Below the desired value the direction must be lower, above it higher. Where
                    // the rounded combination equals the desired value, the right side becomes the
                    // direction itself and either one passes.
                    EXPECT_EQ(p.direction == Direction::lower, p.combined < d || (p.combined == d && p.direction == Direction::lower));
                }
            }
        }
    }
    // 40 and 60 in series with 100 make 140 and 160: 150 lies halfway, and the lower comes first.
    QueryOptions tie;
    // The larger value stands first in the stock, so 40 before 60 in the answer must come from the
    // ranking.
    tie.stock = std::vector<float>{60.0f, 40.0f};
    tie.connection = Connection::series;
    tie.candidates = 2;
    const QueryAnswer tied = ask(tie, "150", "100");
    EXPECT_EQ(partnersOf(tied), (std::vector<float>{40.0f, 60.0f}));
    EXPECT_EQ(tied.partners[0].direction, Direction::lower);
    // 10 parts in 150 are 6.666... percent, held to two decimals.
    EXPECT_EQ(tied.partners[0].errorPercent, -6.67f);
    EXPECT_EQ(tied.partners[1].errorPercent, 6.67f);
}

// The order follows the error of the combination, not the distance between partners. For 1000 and
// 1500, 3010 misses by +1.11, 2940 by -6.76, 3090 by +9.80 and 2870 by -14.87. In series, 4700
// with 3300 needs 1400: 1500 misses by 100, 1000 by 400, 680 by 720 and 2200 by 800.
TEST(Query, KnownRankingsOfBothConnections) {
    const struct {
        const char* name;
        std::string series;
        Connection connection;
        const char* desired;
        const char* known;
        std::vector<float> partners;
    } cases[] = {
        {"e96Parallel", "E96", Connection::parallel, "1000", "1500", {3010.0f, 2940.0f, 3090.0f, 2870.0f}},
        {"e24Parallel", "E24", Connection::parallel, "4k7", "10k", {9100.0f, 8200.0f, 10000.0f, 7500.0f}},
        // 220 gives 104.76 (+4.76), 180 gives 94.74 (-5.26).
        {"e12Parallel", "E12", Connection::parallel, "100", "200", {220.0f, 180.0f, 150.0f, 270.0f}},
        {"e96Series", "E96", Connection::series, "1000", "900", {100.0f, 102.0f, storeSingle(extend(9.76f) * extend(10.0f), caller),
                                                            storeSingle(extend(9.53f) * extend(10.0f), caller)}},
        {"e6Series", "E6", Connection::series, "4k7", "3k3", {1500.0f, 1000.0f, 680.0f, 2200.0f}},
        // Larger than the screens' walk needs: an exact hit stays first.
        {"exactHit", "E96", Connection::parallel, "100", "200", {200.0f, 196.0f, 205.0f, 191.0f}},
    };
    for (const auto& c : cases) {
        QueryOptions options;
        options.series = c.series;
        options.connection = c.connection;
        // Asks for exactly as many partners as the case lists, so the vectors can be compared
        // whole.
        options.candidates = static_cast<int>(c.partners.size());
        EXPECT_EQ(partnersOf(ask(options, c.desired, c.known)), c.partners) << c.name;
    }
}

TEST(Query, StockExcludeAndBoundsChooseOnlyAmongWhatIsLeft) {
    QueryOptions options;
    options.candidates = 3;
    options.excluded = {3010.0f};
    EXPECT_EQ(partnersOf(ask(options, "1000", "1500")), (std::vector<float>{2940.0f, 3090.0f, 2870.0f}));
    // Each restriction is lifted before the next one is set, so every expectation shows one of
    // them alone.
    options.excluded.clear();
    options.maxPartner = 3000.0f;
    EXPECT_EQ(partnersOf(ask(options, "1000", "1500")), (std::vector<float>{2940.0f, 2870.0f, 2800.0f}));
    options.maxPartner.reset();
    // With everything below 3050 gone no lower neighbour is left, and the ranking simply climbs
    // from 3090.
    options.minPartner = 3050.0f;
    EXPECT_EQ(partnersOf(ask(options, "1000", "1500")), (std::vector<float>{3090.0f, 3160.0f, 3240.0f}));

    QueryOptions stock;
    // Unsorted and with 2200 twice: the answer lists it once, so four partners come back for the
    // ten asked. Their combinations miss 1000 by +31.25, -108.1, +137.1 and -400.
    stock.stock = std::vector<float>{4700.0f, 1000.0f, 2200.0f, 3300.0f, 2200.0f};
    stock.candidates = 10;  // more than there are: the set runs out
    const QueryAnswer answer = ask(stock, "1000", "1500");
    EXPECT_EQ(partnersOf(answer), (std::vector<float>{3300.0f, 2200.0f, 4700.0f, 1000.0f}));
    // No tolerance was set in the options, so a set made from stock takes stockTolerance.
    EXPECT_EQ(preparePartners(stock).tolerance, stockTolerance);
}

// Both parts at their limits; 200 beside 200 and 100 beside 900 come out exact.
TEST(Query, RangeIsTheCombinationWithBothPartsAtTheirLimits) {
    const struct {
        const char* name;
        Connection connection;
        std::optional<float> tolerance;
        // Left empty, the known part takes the partner's tolerance: with 5 percent on both, 190
        // beside 190 gives 95 and 210 beside 210 gives 105.
        std::optional<float> knownTolerance;
        const char* desired;
        const char* known;
        // For parallelKnownTighter low and high are not compared; the loop works out its exact
        // limits instead.
        float low;
        float high;
        // Whether the desired value lies within low to high, ends included: seriesNone has both at
        // 1000 and still covers.
        bool covers;
    } cases[] = {
        {"parallelOwnTolerance", Connection::parallel, {}, {}, "100", "200", 99.0f, 101.0f, true},
        {"parallelBothFive", Connection::parallel, 5.0f, {}, "100", "200", 95.0f, 105.0f, true},
        {"parallelKnownTighter", Connection::parallel, 2.0f, 0.0f, "100", "200", 66.0f, 67.0f, false},
        {"seriesOwnTolerance", Connection::series, {}, {}, "1000", "900", 990.0f, 1010.0f, true},
        {"seriesNone", Connection::series, 0.0f, {}, "1000", "900", 1000.0f, 1000.0f, true},
    };
    for (const auto& c : cases) {
        QueryOptions options;
        options.connection = c.connection;
        options.tolerance = c.tolerance;
        options.knownTolerance = c.knownTolerance;
        // The standard series holds 200, which would hit 100 exactly. A stock of 100 alone forces
        // a combination near 66.67, far enough away for the range to miss.
        if (std::string_view(c.name) == "parallelKnownTighter") options.stock = std::vector<float>{100.0f};
        const QueryAnswer answer = ask(options, c.desired, c.known);
        ASSERT_FALSE(answer.partners.empty()) << c.name;
        const RankedPartner& p = answer.partners[0];
        if (std::string_view(c.name) == "parallelKnownTighter") {
            // 98..102 beside exactly 200: 65.77..67.11, which misses 100.
            EXPECT_EQ(p.low, storeSingle(extend(98.0f) * extend(200.0f) / extend(298.0f), caller)) << c.name;
            // The partner at its upper limit, 102, beside an unchanged 200: 20400 / 302 is about
            // 67.55, still under the desired 100.
            EXPECT_EQ(p.high, storeSingle(extend(102.0f) * extend(200.0f) / extend(302.0f), caller)) << c.name;
        } else {
            EXPECT_EQ(p.low, c.low) << c.name;
            EXPECT_EQ(p.high, c.high) << c.name;
        }
        EXPECT_EQ(p.covers, c.covers) << c.name;
    }
}

// The limits apply to the stored single, which is why 99999999 is refused in the same words as
// 100M. Messages are compared whole, so a change of wording has to be made here too.
TEST(Query, RefusesValuesOutOfRangeOrTheWrongWayRound) {
    const struct {
        Connection connection;
        const char* desired;
        const char* known;
        const char* message;
    } cases[] = {
        {Connection::parallel, "0.05", "1", "DESIRED .05 is below 0.1 ohm"},
        {Connection::parallel, "100M", "200M", "DESIRED 1E+08 is not below 100 megohms"},
        {Connection::parallel, "99999999", "100000000", "DESIRED 1E+08 is not below 100 megohms"},
        {Connection::parallel, "5", "5",
         "KNOWN 5 is not above DESIRED 5: a partner in parallel only lowers it (--connect series adds one in series)"},
        {Connection::series, "5", "7",
         "KNOWN 7 is not below DESIRED 5: a partner in series only raises it (--connect parallel puts one in parallel)"},
        {Connection::parallel, "100", "1e31", "KNOWN 1E+31 is not below 1E+30 ohms"},
        {Connection::parallel, "x", "1", "DESIRED 'x' is not a resistance: write ohms (4700, 4.7e3) or a marking "
                                         "(4k7, 4.7k, 2M2, 1M, 1meg, 470R, 4R7, 1G)"},
    };
    for (const auto& c : cases) {
        QueryOptions options;
        options.connection = c.connection;
        try {
            ask(options, c.desired, c.known);
            ADD_FAILURE() << c.desired << " and " << c.known << " were answered";
        } catch (const QueryRefusal& refusal) {
            EXPECT_EQ(refusal.message, c.message);
        }
    }
    // Excluding the only stocked value leaves nothing to choose from, and preparePartners refuses
    // before any resistances are given.
    QueryOptions none;
    none.stock = std::vector<float>{1000.0f};
    none.excluded = {1000.0f};
    EXPECT_THROW(preparePartners(none), QueryRefusal);
    QueryOptions many;
    // One more than the limit is refused; the limit itself is accepted, as the next test uses it.
    many.candidates = mostCandidates + 1;
    EXPECT_THROW(preparePartners(many), QueryRefusal);
}

// Far from the screens' question: huge errors, a held part as large as a
// query takes, the smallest desired value. No failure report, ever.
TEST(Query, ExtremeValuesAreAnsweredWithoutAFailure) {
    QueryOptions options;
    options.candidates = mostCandidates;
    // 9.99e29 lies just under the 1E+30 limit for a known value. In the other three pairs the two
    // values are neighbouring singles, so the exact partner is millions of times larger than the
    // desired value.
    for (const auto& [desired, known] : {std::pair{"0.1", "9.99e29"}, std::pair{"99999990", "99999998"},
                                         std::pair{"0.1", "0.10000001"}, std::pair{"1", "1.0000001"}}) {
        const QueryAnswer answer = ask(options, desired, known);
        EXPECT_EQ(answer.partners.size(), static_cast<std::size_t>(mostCandidates)) << desired << " " << known;
    }
    // Candidates still stands at mostCandidates, but only two values are in stock. 1E29 against
    // about ten million is an error near 1E24 percent, which a single still holds.
    options.stock = std::vector<float>{0.1f, 1e29f};
    options.connection = Connection::series;
    EXPECT_EQ(ask(options, "9999999", "0.5").partners.size(), 2u);
}

TEST(QueryFormats, TextLinesHaveTheirDocumentedLayout) {
    QueryOptions options;
    options.candidates = 2;
    const PartnerSet set = preparePartners(options);
    QueryAnswer answer;
    answerQuery(set, "1000", "1500", answer);
    std::string out;
    appendAnswer(out, QueryFormat::text, set, QuerySource{}, answer);
    EXPECT_EQ(out,
              "3010  3k01  1001.109  +.11%  991.0975 to 1011.12  covers\n"
              "2940  2k94  993.2432  -.68%  983.3108 to 1003.176  covers\n");
    // The append functions add to the string, so it is emptied between the checks.
    out.clear();
    // A filled source puts its last text and a colon before every line, while the empty one above
    // adds nothing; the 7 does not show in this format.
    appendAnswer(out, QueryFormat::text, set, QuerySource{7, "1k", "1k5", "1k 1k5"}, answer);
    EXPECT_EQ(out,
              "1k 1k5: 3010  3k01  1001.109  +.11%  991.0975 to 1011.12  covers\n"
              "1k 1k5: 2940  2k94  993.2432  -.68%  983.3108 to 1003.176  covers\n");
    out.clear();
    // The escape character in the source text comes out as the four characters \x1B, so the line
    // holds no raw control character.
    appendRefusal(out, QueryFormat::text, set, QuerySource{8, "a\x1b", "b", "a\x1b b"}, "why");
    EXPECT_EQ(out, "a\\x1B b: error: why\n");
}

}  // namespace
}  // namespace veltrane
