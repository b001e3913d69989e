// The software extended format on its hard cases, on every machine (the
// differential test compares it with the x87 unit where there is one).
#include "numeric/soft_extended.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>


namespace veltrane {

// Compares the bits, not the numbers: +0 and -0 differ, and a not-a-number equals itself, as the
// tables below need. It stands outside the unnamed namespace because argument-dependent lookup
// from GoogleTest's templates does not look in there.
inline bool operator==(SoftExtended a, SoftExtended b) {
    return a.significand == b.significand && a.signAndExponent == b.signAndExponent;
}
// Prints 1 as 3fff:8000000000000000, then sets the stream back to decimal for what follows.
inline void PrintTo(SoftExtended v, std::ostream* out) {
    *out << std::hex << v.signAndExponent << ':' << v.significand << std::dec;
}

namespace {

// The leading bit of the significand, which this format stores rather than implies. {top, one} is
// 1, and {top | 1, one} is the next number above it, 1 + 2^-63.
constexpr std::uint64_t top = std::uint64_t{1} << 63;
constexpr std::uint16_t one = 0x3FFF;  // the biased exponent of 1
// The sign shares a word with the 15-bit exponent, so it is combined with the exponent by "|".
constexpr std::uint16_t negative = 0x8000;

// Any finite double fits the extended format exactly, so the operands below are not rounded on the
// way in. Values that need more than 53 bits are spelled out as significand and exponent.
SoftExtended d(double value) { return softFromDouble(value); }

using Operation = std::function<SoftExtended(SoftExtended, SoftExtended)>;

struct Case {
    // Also becomes part of the test's name, so it must be unique within its suite and made only of
    // characters GoogleTest accepts there.
    const char* name;
    Operation operation;
    SoftExtended a, b;
    SoftExtended expected;
};

// Without this, GoogleTest would describe a failing parameter by its raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The exponent 0x7FFF marks the special values. With only the top bit set in the significand it is
// an infinity; other bits make it a not-a-number.
constexpr SoftExtended infinite{top, 0x7FFF};
constexpr SoftExtended minusInfinite{top, negative | 0x7FFF};
constexpr SoftExtended indefinite{0xC000000000000000ULL, negative | 0x7FFF};  // the x87's default not-a-number
// The next bit below the top tells quiet (0xC...) from signalling (0x8...). The low bits 5 and 9
// differ so that a result shows which operand it came from.
constexpr SoftExtended quiet{0xC000000000000005ULL, 0x7FFF};
constexpr SoftExtended signalling{0x8000000000000009ULL, negative | 0x7FFF};

class Operations : public ::testing::TestWithParam<Case> {};

TEST_P(Operations, RoundOnceToNearestEvenAsTheX87Does) {
    const Case& c = GetParam();
    EXPECT_EQ(c.operation(c.a, c.b), c.expected);
}

// The spacing just above 1 is 2^-63. So 1 + 2^-64 is a tie that falls back to 1, and 1 + 3 x 2^-64
// is a tie that rises to top | 2. At the bottom of the range, half of {1, 0} ties to zero, while
// three quarters of it lies nearer to {1, 0}.
INSTANTIATE_TEST_SUITE_P(
    HardCases, Operations,
    ::testing::Values(
        Case{"tieBelowGoesToEven", softAdd, d(1), d(0x1p-64), d(1)},
        Case{"tieAboveGoesToEven", softAdd, d(1), d(0x3p-64), {top | 2, one}},
        Case{"justAboveTieGoesUp", softAdd, d(1), d(0x1.0000000000001p-64), {top | 1, one}},
        Case{"carryIntoTheNextBinade", softAdd, {~std::uint64_t{0}, one}, d(0x1p-64), d(2)},
        // Just below the tie that would go up to 1 + 2^-62: the bit shifted out decides.
        Case{"bitsShiftedOutDecide", softSubtract, {top | 2, one}, {top | 1, one - 64}, {top | 1, one}},
        Case{"exactCancellationIsPlusZero", softSubtract, d(-3), d(-3), d(0)},
        Case{"minusZeroMinusZero", softSubtract, d(-0.0), d(0), d(-0.0)},
        Case{"productTieDownToEven", softMultiply, {top | (top >> 32), one}, {top | (top >> 32), one}, {top | (top >> 31), one}},
        Case{"productTieUpToEven", softMultiply, d(3), {top | 1, one}, {0xC000000000000002ULL, one + 1}},
        Case{"productIntoTheSubnormals", softMultiply, {top, 1}, d(0x1p-10), {top >> 10, 0}},
        Case{"halfTheSmallestSubnormalIsZero", softMultiply, {1, 0}, d(0.5), d(0)},
        Case{"threeQuartersRoundUp", softMultiply, {1, negative}, d(0.75), {1, negative}},
        Case{"oneThird", softDivide, d(1), d(3), {0xAAAAAAAAAAAAAAABULL, one - 2}},
        Case{"quotientJustBelowOne", softDivide, {~std::uint64_t{0} - 1, one}, {~std::uint64_t{0}, one}, {~std::uint64_t{0}, one - 1}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// What the x87 unit gives with its exceptions masked; the numeric rules then
// decide which of these is a failure.
INSTANTIATE_TEST_SUITE_P(
    InfinitiesAndNotANumbers, Operations,
    ::testing::Values(
        Case{"productOverflows", softMultiply, {top, 0x7FFE}, d(2), infinite},
        Case{"sumOverflows", softAdd, {~std::uint64_t{0}, 0x7FFE}, {top, 0x7FFE - 64}, infinite},
        Case{"negativeSumOverflows", softSubtract, {~std::uint64_t{0}, negative | 0x7FFE}, {top, 0x7FFE - 64}, minusInfinite},
        Case{"divisionByZero", softDivide, d(1), d(0), infinite},
        Case{"divisionByMinusZero", softDivide, d(-1), d(-0.0), infinite},
        Case{"zeroOverZeroIsInvalid", softDivide, d(0), d(0), indefinite},
        Case{"infiniteOperand", softAdd, infinite, d(1), infinite},
        Case{"infinityMinusInfinity", softSubtract, infinite, infinite, indefinite},
        Case{"zeroTimesInfinity", softMultiply, d(-0.0), infinite, indefinite},
        Case{"infinityOverInfinity", softDivide, minusInfinite, infinite, indefinite},
        Case{"finiteOverInfinity", softDivide, d(-5), infinite, d(-0.0)},
        Case{"quietOperandComesBack", softMultiply, d(2), quiet, quiet},
        Case{"signallingOperandIsQuieted", softAdd, signalling, d(2), {0xC000000000000009ULL, negative | 0x7FFF}},
        Case{"quietBeforeSignalling", softDivide, signalling, quiet, quiet},
        // A subtraction does not turn the sign of a not-a-number.
        Case{"subtractedNotANumberKeepsItsSign", softSubtract, d(1), quiet, quiet}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SoftExtendedConversions, FromSinglesAndDoublesExactly) {
    EXPECT_EQ(softFromFloat(1.0f), d(1));
    // Subnormal in the narrow format but normal here, since the exponent range is wider: the
    // leading bit has to be moved up to the top.
    EXPECT_EQ(softFromFloat(0x1p-149f), (SoftExtended{top, one - 149}));  // smallest subnormal single
    EXPECT_EQ(d(0x1p-1074), (SoftExtended{top, one - 1074}));               // smallest subnormal double
    // The 53 one bits of the largest double fill the significand from the top and leave its low 11
    // bits zero.
    EXPECT_EQ(d(-DBL_MAX), (SoftExtended{0xFFFFFFFFFFFFF800ULL, negative | (one + 1023)}));
    EXPECT_EQ(softFromInteger(-32768), (SoftExtended{top, negative | (one + 15)}));
    // The magnitude 2^63 does not fit a signed 64-bit integer, yet it has to arrive exactly.
    EXPECT_EQ(softFromInteger(INT64_MIN), (SoftExtended{top, negative | (one + 63)}));
    EXPECT_EQ(softFromUnsigned(UINT64_MAX), (SoftExtended{UINT64_MAX, one + 63}));
}

// Each narrowing must round straight from the extended value. With {top | 1, one - 150}, going
// through a double would first drop the last bit and leave 2^-150, a tie that falls to zero; the
// direct result is 2^-149.
TEST(SoftExtendedConversions, ToSinglesAndDoublesToNearestEven) {
    struct Narrowing {
        SoftExtended value;
        float single;
        double wide;
    };
    const Narrowing cases[] = {
        {{top | (top >> 24), one}, 1.0f, 1.0 + 0x1p-24},                   // single tie down
        {{top | (top >> 23) | (top >> 24), one}, 1.0f + 0x1p-22f, 1.0 + 0x3p-24},
        {{top | (top >> 53), one}, 1.0f, 1.0},                              // double tie down
        {{top | (top >> 53) | 1, one}, 1.0f, 1.0 + 0x1p-52},               // just above: up
        {{top, one - 150}, 0.0f, 0x1p-150},                                 // half the smallest single
        {{top | 1, one - 150}, 0x1p-149f, 0x1p-150},
        {{top | (top >> 1), one - 149}, 0x1p-148f, 0x3p-150},               // subnormal tie up to even
        {{top, one - 1075}, 0.0f, 0.0},                                     // half the smallest double
        {{top | 1, one - 1075}, 0.0f, 0x1p-1074},
        {{~std::uint64_t{0}, one + 127}, INFINITY, 0x1p128},                // beyond the largest single
        {{0xFFFFFF7FFFFFFFFFULL, one + 127}, FLT_MAX, 0x1.ffffffp127},       // just below the point where singles overflow
        {{~std::uint64_t{0}, one + 1023}, INFINITY, INFINITY},
    };
    for (const Narrowing& c : cases) {
        // Bits are compared because == on floats would accept a zero of the wrong sign.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(softToFloat(c.value)), std::bit_cast<std::uint32_t>(c.single)) << c.single;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(softToDouble(c.value)), std::bit_cast<std::uint64_t>(c.wide)) << c.wide;
        // Rounding must be symmetric about zero, and a value that narrows to 0 must give -0 once
        // negated.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(softToFloat(softNegate(c.value))), std::bit_cast<std::uint32_t>(-c.single));
    }
}

TEST(SoftExtendedConversions, RoundToWholeNumbersTiesToEven) {
    // The comparison is by bits, so -0.4 has to give -0, not just some zero.
    const double cases[][2] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-3.5, -4}, {-0.4, -0.0}, {0.75, 1}, {1e30, 1e30}};
    for (const auto& c : cases) EXPECT_EQ(softRoundToWhole(d(c[0])), d(c[1])) << c[0];
    // 2^62 + 1/2 and 2^62 + 3/2, with the half in the last bit of the significand.
    EXPECT_EQ(softRoundToWhole({top | 1, one + 62}), (SoftExtended{top, one + 62}));
    // With this exponent the last bit is worth 1/2. 2^62 + 3/2 lies midway between top | 2 and top
    // | 4, and the latter is the even whole number.
    EXPECT_EQ(softRoundToWhole({top | 3, one + 62}), (SoftExtended{top | 4, one + 62}));
}

TEST(SoftExtendedComparison, IsExact) {
    // Numerically equal, although the == defined above tells these two apart.
    EXPECT_EQ(softCompare(d(-0.0), d(0)), std::partial_ordering::equivalent);
    EXPECT_EQ(softCompare({1, 0}, d(0)), std::partial_ordering::greater);              // smallest subnormal
    // Exponent fields 0 and 1 stand for the same scale, so the largest subnormal and the smallest
    // normal number are one unit apart.
    EXPECT_EQ(softCompare({~top, 0}, {top, 1}), std::partial_ordering::less);          // across the subnormal edge
    EXPECT_EQ(softCompare(d(-2), d(-1)), std::partial_ordering::less);
    EXPECT_EQ(softCompare({top | 1, one}, d(1)), std::partial_ordering::greater);      // one unit apart
}

// The smallest subnormal is 2^-16445. Scaling 1 by 2^-16446 gives half of it, a tie that goes to
// zero, while 1.5 gives three quarters of it and rounds up to {1, 0}. An exponent far outside the
// field, such as -100000, must still end in a zero that keeps its sign.
TEST(SoftExtendedScaling, LoadsTheExponentWithoutFailing) {
    EXPECT_EQ(softLoadExponent(d(3), -2), d(0.75));
    EXPECT_EQ(softLoadExponent(d(1), 16384), (SoftExtended{top, 0x7FFF}));  // infinite
    EXPECT_EQ(softLoadExponent(d(1), -16446), d(0));                        // half the smallest subnormal: even
    EXPECT_EQ(softLoadExponent(d(1.5), -16446), (SoftExtended{1, 0}));
    EXPECT_EQ(softLoadExponent(d(-1), -100000), d(-0.0));
}

}  // namespace
}  // namespace veltrane
