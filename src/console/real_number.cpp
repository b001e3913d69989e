#include "console/real_number.hpp"

#include <cfloat>
#include <cfenv>
#include <cmath>
#include <limits>

#include "console/run_failure.hpp"

static_assert(std::numeric_limits<long double>::digits == 64,
              "the numeric rules need the 80-bit extended format (64-bit significand)");

namespace veltrane {

struct ExtendedAccess {
    static long double raw(Extended e) { return e.value_; }
    static Extended make(long double v) {
        Extended e;
        e.value_ = v;
        return e;
    }
};

namespace {

long double raw(Extended e) { return ExtendedAccess::raw(e); }

// An infinite or not-a-number result is an overflow or an invalid operation:
// both are reported as "Overflow" at the operation that caused them.
Extended checked(long double result) {
    if (!std::isfinite(result)) raiseFailure(failure::overflow);
    return ExtendedAccess::make(result);
}

}  // namespace

Extended operator+(Extended a, Extended b) { return checked(raw(a) + raw(b)); }
Extended operator-(Extended a, Extended b) { return checked(raw(a) - raw(b)); }
Extended operator*(Extended a, Extended b) { return checked(raw(a) * raw(b)); }
Extended operator-(Extended a) { return ExtendedAccess::make(-raw(a)); }

Extended operator/(Extended a, Extended b) {
    if (raw(b) == 0.0L) {
        // 0/0 is an invalid operation, anything else over zero a division by zero.
        raiseFailure(raw(a) == 0.0L ? failure::overflow : failure::divisionByZero);
    }
    return checked(raw(a) / raw(b));
}

float storeSingle(Extended value, std::source_location where) {
    const float stored = static_cast<float>(raw(value));
    if (std::isinf(stored) || std::isnan(stored)) raiseFailure(failure::overflow, where);
    return stored;
}

float storeSingle(double value, std::source_location where) {
    const float stored = static_cast<float>(value);
    if (std::isinf(stored) || std::isnan(stored)) raiseFailure(failure::overflow, where);
    return stored;
}

double roundToDouble(Extended value) { return static_cast<double>(raw(value)); }

Extended scaleByPowerOfTen(Extended mantissa, int exponent) {
    // Powers of ten up to 10^27 are exact in a 64-bit significand; beyond
    // that powl gives the correctly rounded power. Dividing by 10^n rather
    // than multiplying by 10^-n keeps negative exponents as exact as positive ones.
    const long double power = std::pow(10.0L, static_cast<long double>(exponent < 0 ? -exponent : exponent));
    const long double m = raw(mantissa);
    if (m == 0.0L) return ExtendedAccess::make(0.0L);
    return ExtendedAccess::make(exponent < 0 ? m / power : m * power);
}

std::int16_t roundToInteger(Extended value, std::source_location where) {
    const long double rounded = std::nearbyint(raw(value));  // the mode is to nearest, ties to even
    if (!(rounded >= -32768.0L && rounded <= 32767.0L)) raiseFailure(failure::overflow, where);
    return static_cast<std::int16_t>(rounded);
}

Extended integerToReal(std::int16_t value) { return ExtendedAccess::make(static_cast<long double>(value)); }

bool setUpNumericMode() {
    if (std::fesetround(FE_TONEAREST) != 0) return false;
    // A tie at the 64th bit must go to even, and 1 + 2^-63 must survive:
    // both fail when the evaluation format is cut to 53 or 24 bits.
    volatile long double one = 1.0L;
    volatile long double tiny = 0x1p-63L;
    volatile long double half = 0x1p-64L;
    return one + tiny != one && one + half == one;
}

Comparison compareReals(Extended a, Extended b) {
    if (raw(a) < raw(b)) return Comparison::less;
    if (raw(a) > raw(b)) return Comparison::greater;
    return Comparison::equal;
}

}  // namespace veltrane
