#include "numeric/real_number.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>

#include "numeric/run_failure.hpp"

namespace veltrane {
namespace {

// The site the calls are made from where the site does not matter.
constexpr RaiseSite caller = RaiseSite::errorPercentage;

// The failure number an operation raises, or 0 when it goes through.
int failureOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const RunFailure& raised) {
        return raised.number;
    }
    return 0;
}

Extended ext(double value) { return Extended(value); }

// (2 - 2^-24) x 2^127: halfway between the largest single and 2^128.
constexpr double overflowThreshold = 0x1.ffffffp127;
static_assert(overflowThreshold == 3.4028235677973366E+38);

TEST(NumericMode, ThisMachineProvidesIt) { EXPECT_TRUE(setUpNumericMode()); }

TEST(StoreSingle, RoundsToNearestWithTiesToEven) {
    struct Case {
        double value;
        float stored;
    };
    const Case cases[] = {
        {1.0 + 0x1p-24, 1.0f},                            // tie, down to the even neighbour
        {1.0 + 3 * 0x1p-24, 1.0f + 0x1p-22f},             // tie, up to the even neighbour
        {1.0 + 0x1p-24 + 0x1p-52, 1.0f + 0x1p-23f},       // just above the tie
        {-(1.0 + 3 * 0x1p-24), -(1.0f + 0x1p-22f)},
        {0x1p-150, 0.0f},                                  // subnormal tie: to zero, silently
        {3 * 0x1p-150, 0x1p-148f},
        {0x1p-200, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(storeSingle(ext(c.value), caller), c.stored) << std::hexfloat << c.value;
        EXPECT_EQ(storeSingle(c.value, caller), c.stored) << std::hexfloat << c.value;
    }
}

TEST(StoreSingle, RoundsOnceFromTheUnroundedExpression) {
    // 1 + 2^-24 alone is a tie that goes down; the 2^-60 that the extended sum
    // keeps puts it above the tie. Rounding after each step would give 1.
    const Extended sum = extend(1.0f) + extend(0x1p-24f) + extend(0x1p-60f);
    EXPECT_EQ(storeSingle(sum, caller), 1.0f + 0x1p-23f);
}

TEST(StoreSingle, OverflowsFromTheHalfwayPointAboveTheLargestSingle) {
    EXPECT_EQ(storeSingle(ext(overflowThreshold) - ext(0x1p64), caller), FLT_MAX);  // below it in extended only
    EXPECT_EQ(storeSingle(std::nextafter(overflowThreshold, 0.0), caller), FLT_MAX);
    EXPECT_EQ(storeSingle(-std::nextafter(overflowThreshold, 0.0), caller), -FLT_MAX);
    EXPECT_EQ(storeSingle(ext(static_cast<double>(FLT_MAX)), caller), FLT_MAX);

    for (const double beyond : {overflowThreshold, -overflowThreshold, 1e39, DBL_MAX}) {
        EXPECT_EQ(failureOf([&] { storeSingle(ext(beyond), caller); }), failure::overflow) << beyond;
        EXPECT_EQ(failureOf([&] { storeSingle(beyond, caller); }), failure::overflow) << beyond;
    }
}

// The site a failure is reported from is the caller's, whichever it is.
CodeLocation failingSite(const std::function<void(RaiseSite)>& operation, RaiseSite site) {
    try {
        operation(site);
        ADD_FAILURE() << "no failure";
    } catch (const RunFailure& raised) {
        return raised.where;
    }
    return {};
}

TEST(StoreSingle, FailureNamesTheCallersPlace) {
    for (const RaiseSite site : {RaiseSite::desiredAnswer, RaiseSite::errorPercentage}) {
        EXPECT_EQ(failingSite([](RaiseSite where) { storeSingle(1e39, where); }, site), codeLocationOf(site));
        EXPECT_EQ(failingSite([](RaiseSite where) { storeSingle(ext(1e39), where); }, site), codeLocationOf(site));
    }
}

TEST(Arithmetic, DivisionByZeroAndInvalidDivision) {
    EXPECT_EQ(failureOf([] { ext(1.0) / ext(0.0); }), failure::divisionByZero);
    EXPECT_EQ(failureOf([] { ext(-1.0) / ext(-0.0); }), failure::divisionByZero);
    EXPECT_EQ(failureOf([] { ext(0.0) / ext(0.0); }), failure::overflow);
    EXPECT_EQ(failureOf([] { ext(-0.0) / ext(0.0); }), failure::overflow);
    EXPECT_EQ(storeSingle(ext(1.0) / ext(4.0), caller), 0.25f);
}

TEST(Arithmetic, OverflowFailsAndUnderflowIsSilent) {
    Extended big = ext(1e300);
    for (int i = 0; i < 4; ++i) big = big * big;  // 1e4800: still inside the extended range
    EXPECT_EQ(failureOf([&] { big * big; }), failure::overflow);
    EXPECT_EQ(failureOf([&] { big * ext(1e300) + big * ext(1e300); }), failure::overflow);

    Extended tiny = ext(1e-300);
    for (int i = 0; i < 20; ++i) tiny = tiny * ext(1e-300);
    EXPECT_EQ(compareReals(tiny, ext(0.0)), Comparison::equal);
}

TEST(RoundToInteger, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double value;
        int rounded;
    };
    const Case cases[] = {
        {0.5, 0},   {1.5, 2},   {2.5, 2},         {3.5, 4},          {-2.5, -2},   {-3.5, -4},
        {-0.5, 0},  {2.4999, 2}, {32767.49, 32767}, {-32768.5, -32768}, {-32768, -32768},
    };
    for (const auto& c : cases) EXPECT_EQ(roundToInteger(ext(c.value), caller), c.rounded) << c.value;
}

// Every multiple of 1/64 across the range, and both single-precision
// neighbours of every half: to nearest with ties to even, whichever way the
// format rounds.
TEST(RoundToInteger, EveryHalfAndItsNeighboursAsNearbyint) {
    int checked = 0;
    int wrong = 0;
    auto check = [&](float value) {
        const double expected = std::nearbyint(static_cast<double>(value));
        if (expected < -32768 || expected > 32767) return;
        ++checked;
        if (roundToInteger(extend(value), caller) != static_cast<int>(expected) && wrong++ == 0) {
            ADD_FAILURE() << std::hexfloat << value << " rounds to " << roundToInteger(extend(value), caller);
        }
    };
    for (int n = -32769 * 64; n <= 32768 * 64; ++n) {
        const float value = static_cast<float>(n) / 64.0f;  // exact: 16 whole and 6 fraction bits
        check(value);
        if (n % 64 == 32 || n % 64 == -32) {
            check(std::nextafterf(value, INFINITY));
            check(std::nextafterf(value, -INFINITY));
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << checked;
}

TEST(RoundToInteger, RangeIsTestedAfterRounding) {
    for (const double outside : {32767.5, 32768.0, -32768.50001, -32769.0, 1e10, -1e300}) {
        EXPECT_EQ(failureOf([&] { roundToInteger(ext(outside), caller); }), failure::overflow) << outside;
    }
    for (const RaiseSite site : {RaiseSite::errorHundredths, RaiseSite::partnerValue}) {
        EXPECT_EQ(failingSite([](RaiseSite where) { roundToInteger(ext(40000.0), where); }, site),
                  codeLocationOf(site));
    }
}

TEST(IntegerToReal, IsExactAtBothEnds) {
    EXPECT_EQ(compareReals(integerToReal(-32768), ext(-32768.0)), Comparison::equal);
    EXPECT_EQ(compareReals(integerToReal(32767), ext(32767.0)), Comparison::equal);
    EXPECT_EQ(roundToInteger(integerToReal(-1), caller), -1);
}

TEST(CompareReals, IsExactWithoutTolerance) {
    struct Case {
        Extended a, b;
        Comparison expected;
    };
    const Case cases[] = {
        {extend(0.1f), ext(0.1), Comparison::greater},  // the single nearest 0.1 lies above it
        {extend(1.0f) + extend(0x1p-60f), extend(1.0f), Comparison::greater},  // unrounded
        {ext(-0.0), ext(0.0), Comparison::equal},
        {ext(-1.0), ext(-0x1.0000000000001p0), Comparison::greater},
        {ext(2.0), ext(3.0), Comparison::less},
    };
    for (const auto& c : cases) EXPECT_EQ(compareReals(c.a, c.b), c.expected);
}

TEST(ScaleByPowerOfTen, IsRoundedOnceInExtendedPrecision) {
    // Expected: the exact product rounded to extended, then to double. The
    // first rows need more than a correctly rounded power of ten from the
    // library; the last two show the second rounding from extended to double.
    struct Case {
        double mantissa;
        int exponent;
        double expected;
    };
    const Case cases[] = {
        {527, 71, 0x1.dd3bfa4339838p+244},
        {59871, -267, 0x1.e2a0d1dfa5c8cp-872},
        {91771, 134, 0x1.8a90608db9a13p+461},
        {90489038, -281, 0x1.f54534541e37ep-908},
        {1, 39, 1e39},
        {1, -28, 1e-28},
        {22, -1, 2.2},
        {1, -2, 0.01},
        {4, 126, 0x1.7a2ecc414a040p+420},         // the nearest double is ...03f
        {84629730, -258, 0x1.363be3e8ff9ccp-831},  // the nearest double is ...9cd
        {49, -325, 0x0.0000000000001p-1022},       // smallest subnormal double
        {1, -400, 0.0},
        {-3, 2, -300},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundToDouble(scaleByPowerOfTen(ext(c.mantissa), c.exponent)), c.expected)
            << c.mantissa << "E" << c.exponent;
    }
    EXPECT_TRUE(std::isinf(roundToDouble(scaleByPowerOfTen(ext(1), 400))));
    EXPECT_TRUE(std::isinf(roundToDouble(scaleByPowerOfTen(ext(1), 32767))));
    EXPECT_EQ(roundToDouble(scaleByPowerOfTen(ext(1), -32767)), 0.0);
}

}  // namespace
}  // namespace veltrane
