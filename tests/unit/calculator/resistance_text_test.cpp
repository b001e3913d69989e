// Resistances as written, to the single the screens make of the same digits,
// and back: the screens' number text and markings.
#include "calculator/resistance_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "calculator/query_refusal.hpp"
#include "numeric/number_item.hpp"
#include "numeric/text_to_number.hpp"
#include "numeric/real_number.hpp"

namespace veltrane {
namespace {

constexpr RaiseSite caller = RaiseSite::queryArithmetic;

// What the screens store for an answer of these digits.
float screensValue(const char* digits) { return storeSingle(textToNumber(digits, caller), caller); }

// The expected single is made by screensValue from plain digits, so 4k7, 47E2 and 4.7E+3 must all
// equal the single of 4700. The escaped endings are the UTF-8 bytes of the Greek capital omega and
// of the separate ohm sign, which look alike but need a row each.
TEST(ResistanceText, AcceptedFormsGiveTheScreensSingleOfTheSameDigits) {
    const struct {
        const char* text;
        // The value with the letter already applied: in 33k000001 the k stands for the point, so
        // 33.000001 times 1000 is 33000.001.
        const char* screensDigits;
    } cases[] = {
        {"4700", "4700"},     {"4.7e3", "4700"},   {"4.7E+3", "4700"},  {"47E2", "4700"},   {"4k7", "4700"},
        {"4k7Ohms", "4700"},  {"4k7\xCE\xA9", "4700"}, {"4k7\xE2\x84\xA6", "4700"},          {"2M2", "2200000"},
        {"1M", "1000000"},    {"1meg", "1000000"}, {"1Meg", "1000000"}, {"1MEG", "1000000"}, {"470R", "470"},
        {"4R7", "4.7"},       {"R47", ".47"},      {"0R1", ".1"},       {"1G", "1000000000"}, {"3k01", "3010"},
        {"9.77", "9.77"},     {"0.1", "0.1"},      {".5", ".5"},        {"5.", "5"},        {"10k", "10000"},
        {"1.0001", "1.0001"}, {"15M", "15000000"}, {"1e-1", ".1"},      {"00012", "12"},
        // Beyond seven digits the screens' 18 significant digits decide, and the letter scales exactly.
        {"1.23456789k", "1234.56789"},             {"33k000001", "33000.001"},
    };
    // Equality is exact, so a result one single away from the expected one fails the row.
    for (const auto& c : cases) {
        EXPECT_EQ(resistanceFrom(c.text, "DESIRED"), screensValue(c.screensDigits)) << c.text;
    }
}

// The whole message is pinned, with the argument's name and the text it quotes. A lone m is
// refused even before ohm, while 1meg passes in the test above; zero has a wording of its own. The
// escape byte in the last row must come out as the four visible characters \x1B, not as a raw
// control code.
TEST(ResistanceText, RefusedFormsNameTheArgumentAndWhy) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"4m7", "DESIRED '4m7' has a lone m, which reads as milli or mega: write M or meg for megohms"},
        {"4.7m", "DESIRED '4.7m' has a lone m, which reads as milli or mega: write M or meg for megohms"},
        {"1mohm", "DESIRED '1mohm' has a lone m, which reads as milli or mega: write M or meg for megohms"},
        {"", "DESIRED '' is not a resistance: write ohms (4700, 4.7e3) or a marking (4k7, 4.7k, 2M2, 1M, 1meg, 470R, 4R7, 1G)"},
        {"abc", "DESIRED 'abc' is not a resistance: write ohms (4700, 4.7e3) or a marking (4k7, 4.7k, 2M2, 1M, 1meg, 470R, 4R7, 1G)"},
        {"4k7 ohm", "DESIRED '4k7 ohm' is not a resistance: write ohms (4700, 4.7e3) or a marking (4k7, 4.7k, 2M2, 1M, 1meg, 470R, 4R7, 1G)"},
        {"-5", "DESIRED '-5' is not a resistance: write ohms (4700, 4.7e3) or a marking (4k7, 4.7k, 2M2, 1M, 1meg, 470R, 4R7, 1G)"},
        {"1,500", "DESIRED '1,500' is not a resistance: write ohms (4700, 4.7e3) or a marking (4k7, 4.7k, 2M2, 1M, 1meg, 470R, 4R7, 1G)"},
        {"4k7k", "DESIRED '4k7k' is not a resistance: write ohms (4700, 4.7e3) or a marking (4k7, 4.7k, 2M2, 1M, 1meg, 470R, 4R7, 1G)"},
        {"4.7k7", "DESIRED '4.7k7' is not a resistance: write ohms (4700, 4.7e3) or a marking (4k7, 4.7k, 2M2, 1M, 1meg, 470R, 4R7, 1G)"},
        {"4.7e3k", "DESIRED '4.7e3k' is not a resistance: write ohms (4700, 4.7e3) or a marking (4k7, 4.7k, 2M2, 1M, 1meg, 470R, 4R7, 1G)"},
        {"1e", "DESIRED '1e' is not a resistance: write ohms (4700, 4.7e3) or a marking (4k7, 4.7k, 2M2, 1M, 1meg, 470R, 4R7, 1G)"},
        {"k", "DESIRED 'k' is not a resistance: write ohms (4700, 4.7e3) or a marking (4k7, 4.7k, 2M2, 1M, 1meg, 470R, 4R7, 1G)"},
        {"&H10", "DESIRED '&H10' is not a resistance: write ohms (4700, 4.7e3) or a marking (4k7, 4.7k, 2M2, 1M, 1meg, 470R, 4R7, 1G)"},
        {"5%", "DESIRED '5%' is not a resistance: write ohms (4700, 4.7e3) or a marking (4k7, 4.7k, 2M2, 1M, 1meg, 470R, 4R7, 1G)"},
        {"0", "DESIRED '0' is no resistance above zero"},
        {"0k0", "DESIRED '0k0' is no resistance above zero"},
        // Beyond the single range, or its smallest values: said, never a failure report.
        {"1e39", "DESIRED '1e39' is too large for a resistance"},
        {"3.5e38", "DESIRED '3.5e38' is too large for a resistance"},
        {"1e400", "DESIRED '1e400' is too large for a resistance"},
        {"1e99999999999", "DESIRED '1e99999999999' is too large for a resistance"},
        {"1000000000000000000000000000000G", "DESIRED '1000000000000000000000000000000G' is too large for a resistance"},
        {"1e-46", "DESIRED '1e-46' is too small for a resistance"},
        {"1e-400", "DESIRED '1e-400' is too small for a resistance"},
        {"\x1b[2J", "DESIRED '\\x1B[2J' is not a resistance: write ohms (4700, 4.7e3) or a marking (4k7, 4.7k, 2M2, 1M, 1meg, 470R, 4R7, 1G)"},
    };
    for (const auto& c : cases) {
        // A try block rather than EXPECT_THROW, because the refusal's message is compared as well.
        // A value returned instead is reported and the loop goes on; an exception of another type
        // is not caught here and ends the test at that row.
        try {
            const float value = resistanceFrom(c.text, "DESIRED");
            ADD_FAILURE() << c.text << " gave " << value;
        } catch (const QueryRefusal& refusal) {
            EXPECT_EQ(refusal.message, c.message) << c.text;
        }
    }
    // Only the refusal's type is checked for 65 digits, whose value, about 1.1e64, is also far
    // past the largest single, about 3.4e38.
    EXPECT_THROW(resistanceFrom(std::string(65, '1'), "DESIRED"), QueryRefusal);
}

TEST(ResistanceText, LargestAndSmallestSinglesStayValues) {
    EXPECT_EQ(resistanceFrom("3.4028234e38", "KNOWN"), screensValue("3.4028234e38"));
    // 1e-45 lies below the smallest single above zero, about 1.4e-45, but nearer to it than to
    // zero, so it rounds up to it; 1e-46, refused above, would round to zero.
    EXPECT_GT(resistanceFrom("1e-45", "KNOWN"), 0.0f);
}

// 30100000 has eight digits and takes an exponent, and 1001.108642578125 is rounded to seven
// significant digits. A small value is written out as .0000001, while 9.999999E-03, which would
// need nine decimals, keeps its exponent.
TEST(ResistanceText, NumbersAsTheScreensWriteThemAndAsData) {
    const struct {
        float value;
        const char* screen;
        // Differs from the screen text in these rows only by the zero before a leading point: -.68
        // becomes -0.68.
        const char* data;
    } cases[] = {
        {3010.0f, "3010", "3010"},         {0.11f, ".11", "0.11"},           {-0.68f, "-.68", "-0.68"},
        {30100000.0f, "3.01E+07", "3.01E+07"}, {0.0f, "0", "0"},            {1001.108642578125f, "1001.109", "1001.109"},
        {9.999999e-3f, "9.999999E-03", "9.999999E-03"}, {0.0000001f, ".0000001", "0.0000001"}, {-5.0f, "-5", "-5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(screenNumber(c.value), c.screen) << c.value;
        EXPECT_EQ(dataNumber(c.value), c.data) << c.value;
    }
}

// The letter changes at a thousand: 999 is 999R and 1000 is 1k. 3010 is 3.01 thousands, so k
// replaces the point in 3k01. Below one the letter leads with no zero, 0.011 giving R011. No
// letter follows G, so 1.5e12 is 1500G.
TEST(ResistanceText, MarkingsPutTheLetterInPlaceOfThePoint) {
    const struct {
        float value;
        const char* marking;
    } cases[] = {
        {3010.0f, "3k01"}, {200.0f, "200R"},     {9.76f, "9R76"},     {0.11f, "R11"},    {0.011f, "R011"},
        {10000.0f, "10k"}, {30100000.0f, "30M1"}, {1e9f, "1G"},        {4700.0f, "4k7"},  {1000.0f, "1k"},
        {1.0f, "1R"},      {999.0f, "999R"},     {2200000.0f, "2M2"}, {1.5e12f, "1500G"}, {88.7f, "88R7"},
    };
    for (const auto& c : cases) EXPECT_EQ(markingOf(c.value), c.marking) << c.value;
    // A marking reads back as the same value.
    for (const auto& c : cases) EXPECT_EQ(resistanceFrom(markingOf(c.value), "--stock"), c.value) << c.marking;
}

}  // namespace
}  // namespace veltrane
