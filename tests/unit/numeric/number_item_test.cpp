/*
 * Checks the text that formatNumberItem gives for a single-precision value, and the sign, digits
 * and decimal place that decimalFormOf finds in one. Most tests hand a table of values and texts
 * to expectItems, which compares character for character, blanks included. One test instead sweeps
 * bit patterns and checks only the shape of the text, and the last compares decimal forms
 * directly.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "numeric/number_item.hpp"

namespace veltrane {
namespace {

struct Item {
    // A literal is rounded to the nearest single before it gets here, so the text is judged
    // against the stored value: 0.01f holds .00999999977 and must still read .01.
    float value;
    const char* text;
};

void expectItems(std::initializer_list<Item> items) {
    for (const auto& item : items) {
        EXPECT_EQ(formatNumberItem(item.value), item.text) << std::hexfloat << item.value;
    }
}

TEST(NumberItem, WorkedExamples) {
    expectItems({
        {1500.0f, " 1500 "},
        {990.0991f, " 990.0991 "},
        {0.102f, " .102 "},
        {10200000.0f, " 1.02E+07 "},
        {0.009999999f, " 9.999999E-03 "},
        {0.0099999f, " .0099999 "},
        {9999999.0f, " 9999999 "},
        {10000000.0f, " 1E+07 "},
        {100000000.0f, " 1E+08 "},
        {0.0f, " 0 "},
        {-0.0f, " 0 "},
        {-5.0f, "-5 "},
        {0.5f, " .5 "},
        {0.1f, " .1 "},
        {0.01f, " .01 "},
        {-1.23f, "-1.23 "},
        {1.0000001f, " 1 "},
        {12345665.0f, " 1.234567E+07 "},
        {12345675.0f, " 1.234568E+07 "},
        {1234567.75f, " 1234568 "},
        {123456.703125f, " 123456.7 "},
        {0.0000001f, " .0000001 "},
        {0.00000015f, " 1.5E-07 "},
        {0.00000001f, " 1E-08 "},
        {3292.99365234375f, " 3292.994 "},
        {47.005828857421875f, " 47.00583 "},
        {0.0990990996f, " .0990991 "},
        {FLT_MAX, " 3.402823E+38 "},
    });
}

TEST(NumberItem, PlainNotationEndsAtSevenPlacesEitherSideOfThePoint) {
    expectItems({
        {1234567.0f, " 1234567 "},
        {12345678.0f, " 1.234568E+07 "},  // eight places in front
        {1200000.0f, " 1200000 "},
        {0.1234567f, " .1234567 "},
        {0.01234567f, " 1.234567E-02 "},  // last digit eight places behind
        {0.0123456f, " .0123456 "},
        {0.0000012f, " .0000012 "},       // last digit seven places behind: still plain
        {1.5f, " 1.5 "},
        {-0.25f, "-.25 "},
        {100.0f, " 100 "},
    });
}

TEST(NumberItem, DecimalRoundingGoesHalfUpOnTheEighthDigitAlone) {
    expectItems({
        {1234567.5f, " 1234568 "},    // 8th digit 5 exactly
        {1234566.5f, " 1234567 "},    // not to even
        {-1234566.5f, "-1234567 "},   // half up in magnitude
        {1.00000049f, " 1 "},         // 1.0000004768...: the 8th digit is 4, the 9s behind it do not count
        {0.99999994f, " .9999999 "},
    });
}

// The notation depends on the digits after the carry: 0.01f starts as 9999999 x 10^-9 with 7 as
// its eighth digit, carries to 10000000 x 10^-9, and so prints as 1 x 10^-2, plain.
TEST(NumberItem, CarryThroughAllSevenDigitsMovesThePoint) {
    expectItems({
        {0.01f, " .01 "},                         // .0099999997764825...
        {99999992.0f, " 9.999999E+07 "},
        {1e-4f, " .0001 "},                        // 9.9999997e-5 carries up into plain notation
        {1e-5f, " .00001 "},
        {1e-6f, " .000001 "},
        {std::nextafter(1.0e-7f, 0.0f), " 9.999999E-08 "},  // 9.9999992e-8: the 8th digit is 2, no carry
        {999999.94f, " 999999.9 "},
        {9999999.0f, " 9999999 "},
    });
}

TEST(NumberItem, ExtremesOfTheSingleRange) {
    expectItems({
        {-FLT_MAX, "-3.402823E+38 "},                  // the longest item: 14 characters
        {FLT_MIN, " 1.175494E-38 "},
        {std::bit_cast<float>(0x007FFFFFU), " 1.175494E-38 "},  // largest subnormal
        {std::bit_cast<float>(0x00000001U), " 1.401298E-45 "},  // smallest subnormal
        {-std::bit_cast<float>(0x00000001U), "-1.401298E-45 "},
        {std::bit_cast<float>(0x00000003U), " 4.203895E-45 "},
        {1e38f, " 1E+38 "},
    });
}

TEST(NumberItem, ShapeHoldsAcrossTheWholeRange) {
    // Every 997th positive bit pattern: sign position, no leading zero, one
    // trailing blank, 3 to 14 characters, and the negative differs only in sign.
    for (std::uint32_t bits = 1; bits < 0x7F800000U; bits += 997) {
        // Zero is left out because its item has '0' at index 1 and -0.0f prints no minus; the loop
        // ends before 0x7F800000, which is infinity.
        const float value = std::bit_cast<float>(bits);
        const std::string item = formatNumberItem(value);
        // Comes first and ends the test on failure, so the character checks below never index a
        // text that is too short.
        ASSERT_GE(item.size(), 3U) << bits;
        ASSERT_LE(item.size(), 14U) << bits;
        ASSERT_EQ(item.front(), ' ') << bits;
        ASSERT_EQ(item.back(), ' ') << bits;
        ASSERT_NE(item[1], '0') << item;
        const std::string negative = formatNumberItem(-value);
        ASSERT_EQ(negative.front(), '-') << bits;
        ASSERT_EQ(negative.substr(1), item.substr(1)) << bits;
    }
}

// The value is the digits times ten to the last member, with trailing zeros dropped: 1500 is 15 x
// 10^2, and 12345665 rounds to 1234567 x 10^1. Both zeros share one unsigned form.
TEST(DecimalForm, DigitsAndPlaceOfTheLastDigit) {
    struct Case {
        float value;
        DecimalForm form;
    };
    const Case cases[] = {
        {0.0f, {false, "0", 0}},         {-0.0f, {false, "0", 0}},       {1500.0f, {false, "15", 2}},
        {-1.23f, {true, "123", -2}},     {0.01f, {false, "1", -2}},      {FLT_MAX, {false, "3402823", 32}},
        {10000000.0f, {false, "1", 7}},  {12345665.0f, {false, "1234567", 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(decimalFormOf(c.value), c.form) << c.value;
}

}  // namespace
}  // namespace veltrane
