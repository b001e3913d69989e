/*
 * Checks the table of 96 standard values against values computed independently from the E96
 * formula, then a few fixed entries and the rising order. The lookup function counts entries from
 * 1, the underlying array from 0.
 */
#include "calculator/standard_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace veltrane {
namespace {

// The E96 value of entry i as its two-decimal text, worked out from
// 10^((i - 1) / 96) rather than copied from a list.
std::string e96Text(int index) {
    // Entry 2 is 10^(1/96) = 1.0243, so 102 hundredths.
    const long hundredths = std::lround(100.0 * std::pow(10.0, (index - 1) / 96.0));
    const std::string fraction = std::to_string(hundredths % 100);
    // The padding zero matters: 102 hundredths must become "1.02", not "1.2".
    return std::to_string(hundredths / 100) + "." + (fraction.size() < 2 ? "0" : "") + fraction;
}

TEST(StandardTable, EveryEntryIsTheSingleNearestItsE96Text) {
    for (int index = 1; index <= 96; ++index) {
        const std::string text = e96Text(index);
        // Parsing the decimal text gives the nearest float directly, without a detour through the
        // rounded arithmetic above.
        const float nearest = std::strtof(text.c_str(), nullptr);
        EXPECT_EQ(standardValue(index), nearest) << "entry " << index << " (" << text << ")";
        EXPECT_EQ(standardTable.entries[static_cast<std::size_t>(index - 1)], nearest) << "entry " << index;
    }
}

TEST(StandardTable, LandmarkEntriesHoldTheirExactValues) {
    EXPECT_EQ(standardValue(1), 1.0f);
    EXPECT_EQ(standardValue(30), 2.0f);
    EXPECT_EQ(standardValue(85), 7.5f);
    // Rounded values, not the exact decimals.
    EXPECT_EQ(static_cast<double>(standardValue(2)), 1.0199999809265137);
    // Widening to double is exact, so this shows the stored float itself.
    EXPECT_EQ(static_cast<double>(standardValue(96)), 9.760000228881836);
}

TEST(StandardTable, EntriesRiseStrictlyWithinOneDecade) {
    const StandardTable& table = standardTable;
    for (std::size_t i = 1; i < table.entries.size(); ++i) {
        EXPECT_LT(table.entries[i - 1], table.entries[i]) << "entries " << i << " and " << i + 1;
    }
    // Together with the first entry, 1, this keeps the table inside a single decade.
    EXPECT_LT(table.entries.back(), 10.0f);
}

}  // namespace
}  // namespace veltrane
