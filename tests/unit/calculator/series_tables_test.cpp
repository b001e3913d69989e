// Every E series against the standard, value by value: E3 to E24 with the
// historical values the standard keeps, E48 to E192 by the rounded formula
// 10^(i/n), but for E192's 9.20.
#include "calculator/series_tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace veltrane {
namespace {

// 10^(i/n) rounded to `decimals` places, as its decimal text.
std::string formulaText(int index, int count, int decimals) {
    const double scale = decimals == 1 ? 10.0 : 100.0;
    // The cast keeps the division out of integers, which would make the exponent 0 for an index
    // below count. Index 10 of 24 gives about 2.61, scaled to 26.1 and rounded to 26 tenths.
    const long units = std::lround(scale * std::pow(10.0, static_cast<double>(index) / count));
    const std::string fraction = std::to_string(units % static_cast<long>(scale));
    // The remainder loses its leading zero as text, so it is padded back: index 1 of 48 gives 105
    // hundredths, remainder 5, and must read 1.05, not 1.5.
    return std::to_string(units / static_cast<long>(scale)) + "." +
           std::string(static_cast<std::size_t>(decimals) - fraction.size(), '0') + fraction;
}

float nearest(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

// Returns a reference into eSeries itself, and throws on an unknown name so that a misspelt one
// fails the test.
const ESeries& series(std::string_view name) {
    for (const ESeries& s : eSeries)
        if (s.name == name) return s;
    throw std::runtime_error("no series " + std::string(name));
}

// The standard's own lists of the series that keep historical values.
TEST(SeriesTables, E3ToE24HoldTheStandardsHistoricalValues) {
    const struct {
        std::string_view name;
        std::vector<const char*> values;
    } lists[] = {
        {"E3", {"1.0", "2.2", "4.7"}},
        {"E6", {"1.0", "1.5", "2.2", "3.3", "4.7", "6.8"}},
        {"E12", {"1.0", "1.2", "1.5", "1.8", "2.2", "2.7", "3.3", "3.9", "4.7", "5.6", "6.8", "8.2"}},
        {"E24", {"1.0", "1.1", "1.2", "1.3", "1.5", "1.6", "1.8", "2.0", "2.2", "2.4", "2.7", "3.0",
                 "3.3", "3.6", "3.9", "4.3", "4.7", "5.1", "5.6", "6.2", "6.8", "7.5", "8.2", "9.1"}},
    };
    for (const auto& list : lists) {
        const ESeries& s = series(list.name);
        // ASSERT, since the loop below indexes the series by the list's length and would read past
        // a shorter table.
        ASSERT_EQ(s.values.size(), list.values.size()) << list.name;
        for (std::size_t i = 0; i < list.values.size(); ++i)
            EXPECT_EQ(s.values[i], nearest(list.values[i])) << list.name << " value " << i + 1;
    }
}

// Where E24's historical values leave the one-decimal formula: exactly these.
TEST(SeriesTables, E24PartsFromTheFormulaExactlyWhereTheStandardDoes) {
    // Holds the formula's text, not the table's value: at index 10 the formula gives 2.6 and E24
    // keeps 2.7, so 2.6 goes in.
    std::set<std::string> departures;
    const ESeries& e24 = series("E24");
    for (int i = 0; i < 24; ++i) {
        const std::string formula = formulaText(i, 24, 1);
        if (e24.values[static_cast<std::size_t>(i)] != nearest(formula)) departures.insert(formula);
    }
    EXPECT_EQ(departures, (std::set<std::string>{"2.6", "2.9", "3.2", "3.5", "3.8", "4.2", "4.6", "8.3"}));
}

TEST(SeriesTables, E48E96AndE192AreTheRoundedFormulaButForE192s920) {
    for (const auto& [name, count] : {std::pair{"E48", 48}, std::pair{"E96", 96}, std::pair{"E192", 192}}) {
        const ESeries& s = series(name);
        ASSERT_EQ(s.values.size(), static_cast<std::size_t>(count)) << name;
        for (int i = 0; i < count; ++i) {
            const std::string formula = formulaText(i, count, 2);
            // At index 185 the formula gives about 9.1948, rounded to 9.19, where E192 holds 9.20;
            // the test of count keeps the exception to that series.
            const std::string expected = (count == 192 && formula == "9.19") ? "9.20" : formula;
            EXPECT_EQ(s.values[static_cast<std::size_t>(i)], nearest(expected)) << name << " value " << i + 1;
        }
    }
    // Pins the exception to index 185, the 186th value, without going through the formula.
    EXPECT_EQ(series("E192").values[185], nearest("9.20"));
}

TEST(SeriesTables, E96IsTheScreensOwnTable) {
    // Compares addresses, not contents: E96 must use the same storage as standardTable, so the two
    // cannot drift apart.
    EXPECT_EQ(series("E96").values.data(), standardTable.entries.data());
}

TEST(SeriesTables, NamesInEitherCaseAndTheSeriesOwnTolerances) {
    const struct {
        const char* name;
        // Empty where eSeriesNamed must find nothing, as for 96 without its E.
        std::optional<float> tolerance;
    } cases[] = {{"E3", 20.0f}, {"e6", 20.0f}, {"E12", 10.0f}, {"E24", 5.0f}, {"e48", 2.0f},
                 {"E96", 1.0f}, {"E192", 0.5f}, {"E25", {}}, {"96", {}}, {"", {}}, {"EE96", {}}};
    for (const auto& c : cases) {
        const std::optional<ESeries> found = eSeriesNamed(c.name);
        // Both must be present or both absent before going on, so c.tolerance holds a value
        // whenever found does.
        ASSERT_EQ(found.has_value(), c.tolerance.has_value()) << c.name;
        if (found) {
            EXPECT_EQ(found->tolerance, *c.tolerance) << c.name;
        }
    }
}

}  // namespace
}  // namespace veltrane
