#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/text_to_number.hpp"
#include "numeric/real_number.hpp"
#include "numeric/run_failure.hpp"

namespace veltrane {
namespace {

// The site the calls are made from where the site does not matter.
constexpr RaiseSite caller = RaiseSite::desiredAnswer;

struct Reading {
    std::string text;
    double value;
};

// The failure number that reading `text` raises, or 0.
int failureOf(std::string_view text) {
    try {
        textToNumber(text, caller);
    } catch (const RunFailure& raised) {
        return raised.number;
    }
    return 0;
}

void expectReadings(const std::vector<Reading>& readings) {
    for (const auto& r : readings) {
        const double value = textToNumber(r.text, caller);
        EXPECT_EQ(value, r.value) << '"' << r.text << '"';
        if (value == 0.0) {
            EXPECT_FALSE(std::signbit(value)) << '"' << r.text << "\" gives -0";
        }
    }
}

TEST(TextToNumber, WorkedExamples) {
    expectReadings({
        {"10K", 10},       {"2.2k", 2.2},    {"1Meg", 1},     {" 1 000", 1000}, {"4 7", 47},     {"1,500", 1},
        {"1E3", 1000},     {"1e3", 1000},    {"1D3", 1000},   {"1 E 3", 1000},  {"1e6", 1e6},    {"1E", 1},
        {"1E+", 1},        {"-5", -5},       {"- 5", -5},     {".5", 0.5},      {"-.5E1", -5},   {"1.2.3", 1.2},
        {"5-3", 5},        {"", 0},          {"abc", 0},      {"x5", 0},        {".", 0},        {"e5", 0},
        {"++5", 0},        {"-0", 0},        {"&H10", 16},    {"&O17", 15},     {"&17", 15},     {"&HFFFF", -1},
        {"&H10000", 65536}, {"&", 0},        {"&H", 0},       {"5%", 5},        {"5 %", 5},      {"1.5#", 1.5},
        {"1.5!", 1.5},     {"1E-400", 0},    {"1E39", 1e39},
    });
    for (const char* mismatch : {"1.5%", "40000%", "5.0%"}) EXPECT_EQ(failureOf(mismatch), failure::typeMismatch) << mismatch;
    EXPECT_EQ(failureOf("1E400"), failure::overflow);
}

TEST(TextToNumber, BlanksAreSkippedWhereTheyStand) {
    expectReadings({
        {" \t\n12", 12},          // leading spaces, tabs and line feeds
        {"1\r2", 12},             // a carriage return inside the number
        {"\r5", 5},               // ...and at its start, once the number has begun there
        {"+ 1 . 5 e - 2", 0.015},
        {"2 2 0 0", 2200},
        {"1E 1 2", 1e12},
        {" \r&H10", 0},           // the carriage return is no leading blank: no prefixed number
        {"& H10", 0},             // nothing is skipped after the "&"
    });
}

TEST(TextToNumber, MantissaDigitsBeyondEighteenCountAsZeros) {
    expectReadings({
        {"123456789012345678", 123456789012345678.0},
        {"1234567890123456789", 1234567890123456780.0},   // the 19th digit is cut, not rounded
        {"0.1234567890123456789", 0.123456789012345678},
        {"000000000000000000000012", 12},                // leading zeros carry no weight
        {"0.000000000000000000000000012", 1.2e-26},
        {"1" + std::string(30, '0'), 1e30},
        {"9999999999999999999999", 9.99999999999999999e21},
        {"100000000000000000000000E-24", 0.1},
    });
}

TEST(TextToNumber, ExponentIsClampedAndBounded) {
    expectReadings({
        {"0E99999", 0},
        {"1E-99999", 0},
        {".0000001E-32767", 0},
        {"1" + std::string(40, '0') + "E-32790", 0},  // clamped to -32767 before the digits add
        {"1E+03", 1000},
        {"1E-3", 0.001},
        {"1E--3", 1},                                   // no digits after the sign: exponent 0
        {"4.9E-324", 0x0.0000000000001p-1022},          // the smallest subnormal double
        {"2E-324", 0},
        {"2.5E-324", 0x0.0000000000001p-1022},
        {"-1E-400", 0},                                 // an underflow gives +0
    });
    for (const char* huge : {"1E99999", "-1E400", "1E309", "1.7976931348623157E308", ".1E310", "1E32767"}) {
        EXPECT_EQ(failureOf(huge), failure::overflow) << huge;
    }
    EXPECT_EQ(textToNumber("1.797693134862315E308", caller), 0x1.ffffffffffffbp+1023);
}

TEST(TextToNumber, ValueIsRoundedOnceInExtendedThenToDouble) {
    expectReadings({
        {"0.1", 0.1},
        {"2.2E3", 2200},
        {"527E71", 0x1.dd3bfa4339838p+244},
        {"59871E-267", 0x1.e2a0d1dfa5c8cp-872},
        {"4E126", 0x1.7a2ecc414a040p+420},  // the nearest double is one unit lower
        {"123456789012345678E-17", 0x1.3c0ca428c59fbp+0},
    });
}

TEST(TextToNumber, StoringTheResultIntoASingle) {
    EXPECT_EQ(storeSingle(textToNumber("3.4028235E38", caller), caller), FLT_MAX);
    EXPECT_EQ(storeSingle(textToNumber("1E-50", caller), caller), 0.0f);
    for (const char* beyond : {"3.4028236E38", "-3.4028236E38", "1E39"}) {
        const double value = textToNumber(beyond, caller);
        try {
            storeSingle(value, caller);
            ADD_FAILURE() << beyond << " stored";
        } catch (const RunFailure& raised) {
            EXPECT_EQ(raised.number, failure::overflow) << beyond;
        }
    }
}

TEST(TextToNumber, PrefixedWholeNumbers) {
    expectReadings({
        {"&HFF", 255},          {"&hff", 255},        {"&o777", 511},      {"&777", 511},
        {"&H7FFF", 32767},      {"&H8000", -32768},   {"&HFFFF&", 65535},  {"&HFFFF#", -1},
        {"&H-1", -1},           {"&H-FFFF", -65535},  {"&H+10", 16},       {"&H80000000", -2147483648.0},
        {"&HFFFFFFFF", -1},     {"&H7FFFFFFF", 2147483647},               {"&H12345", 74565},
        {"&H1G", 1},            {"&18", 1},           {"&O8", 0},          {"&H 10", 0},
        {"&H-", 0},             {"&H-FFFF0001", -1},  // 65535 after the negation: the 16-bit reading
        {"&H123456789", 0x23456789},                  // digits beyond 32 bits shift out
        {"   &H10", 16},
    });
}

TEST(TextToNumber, TypeMarks) {
    expectReadings({
        {"-32768%", -32768},    {"32767%", 32767},         {"2147483647&", 2147483647},
        {"-2147483648&", -2147483648.0},                   {"40000&", 40000},
        {"7 !", 7},             {"1E3#", 1000},            {"5%%", 5},
        {"&H7FFF%", 32767},     {"&HFFFF%", -1},           {"&HFFFFFFFF&", -1},
        {"%", 0},               {".%", 0},                 {"-E5&", 0},  // no number: no failure
        {"&%", 0},              {"&H10 %", 16},            // after a prefixed number a mark must follow at once
        {"5x%", 5},             // only the first character after the number can be a mark
    });
    for (const char* mismatch : {"1E3%", "32768%", "-32769%", "2147483648&", "1.0&", "1E0&", "&H10000%"}) {
        EXPECT_EQ(failureOf(mismatch), failure::typeMismatch) << mismatch;
    }
    EXPECT_EQ(failureOf("&H8000&%"), 0);
}

TEST(TextToNumber, OnlyTheFirst255CharactersTakePart) {
    const std::string blanks(100, ' ');
    expectReadings({
        {"1" + std::string(300, '0'), 1e254},
        {blanks + "1" + std::string(300, '0'), 1e254},  // counted after the leading blanks
        {"1.5" + std::string(252, ' ') + "%", 1.5},      // the mark falls outside
        {"&H" + std::string(254, '0') + "12", 1},        // counted after the prefix
    });
    EXPECT_EQ(failureOf("1.5" + std::string(251, ' ') + "%"), failure::typeMismatch);
}

TEST(TextToNumber, FailureNamesTheCallersPlace) {
    for (const RaiseSite site : {RaiseSite::desiredAnswer, RaiseSite::knownAnswer}) {
        for (const char* failing : {"1E400", "1.5%", "&H12345%", "1.2&"}) {
            try {
                textToNumber(failing, site);
                ADD_FAILURE() << failing;
            } catch (const RunFailure& raised) {
                EXPECT_EQ(raised.where, codeLocationOf(site)) << failing;
            }
        }
    }
}

}  // namespace
}  // namespace veltrane
