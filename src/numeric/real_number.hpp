#pragma once
// The numeric rules every calculation follows. Stored reals are float
// (binary32). Expressions are evaluated in the 80-bit extended format from
// float operands and rounded to float, to nearest with ties to even, only
// when stored; comparisons use the unrounded value. Overflow and invalid
// operations fail with "Overflow", division by zero with "Division by zero";
// underflow and inexact results are silent.
//
// The format is chosen when the program is built: the x87 unit where long
// double is its 80-bit format, the same format in software (soft_extended)
// everywhere else or when VELTRANE_SOFT_EXTENDED is defined. Both give the
// same bits, infinities and not-a-numbers included, and the operators below
// judge a result that is not finite the same way for both. This is the only
// place that touches long double: everything else works through Extended
// and the functions below.
#include <cfloat>
#include <compare>
#include <cstdint>

#include "numeric/run_failure.hpp"

#if defined(VELTRANE_SOFT_EXTENDED) || LDBL_MANT_DIG != 64
#define VELTRANE_EXTENDED_IN_SOFTWARE 1
#include "numeric/soft_extended.hpp"
#endif

namespace veltrane {

#ifdef VELTRANE_EXTENDED_IN_SOFTWARE
inline constexpr bool extendedInSoftware = true;
#else
inline constexpr bool extendedInSoftware = false;
#endif

// The failure of an operation whose result is not finite: "Division by zero"
// when a nonzero dividend met a zero divisor, "Overflow" otherwise (an
// overflow, or an invalid operation such as 0/0). Kept out of line, so that
// the operators stay small, and reported from one place for all of them.
[[noreturn]] void raiseArithmeticFailure(bool divisionByZero);

class Extended;

// Storing into a single: rounds to nearest, ties to even; fails with
// "Overflow" when the magnitude rounds beyond the largest single.
float storeSingle(Extended value, RaiseSite where);
float storeSingle(double value, RaiseSite where);

class Extended {
public:
    constexpr Extended() = default;
#ifdef VELTRANE_EXTENDED_IN_SOFTWARE
    explicit Extended(float value) : value_(softFromFloat(value)) {}
    explicit Extended(double value) : value_(softFromDouble(value)) {}
    explicit Extended(std::int64_t value) : value_(softFromInteger(value)) {}
    explicit Extended(std::uint64_t value) : value_(softFromUnsigned(value)) {}
#else
    explicit Extended(float value) : value_(value) {}
    explicit Extended(double value) : value_(value) {}
    explicit Extended(std::int64_t value) : value_(static_cast<long double>(value)) {}
    explicit Extended(std::uint64_t value) : value_(static_cast<long double>(value)) {}
#endif

    // Each rounds once; a result that is not finite fails.
    friend Extended operator+(Extended a, Extended b) { return finite(sum(a.value_, b.value_)); }
    friend Extended operator-(Extended a, Extended b) { return finite(difference(a.value_, b.value_)); }
    friend Extended operator*(Extended a, Extended b) { return finite(product(a.value_, b.value_)); }
    friend Extended operator/(Extended a, Extended b) {
        const Extended q(quotient(a.value_, b.value_));
        if (!isFinite(q.value_)) [[unlikely]] raiseArithmeticFailure(b == Extended() && a != Extended());
        return q;
    }
    friend Extended operator-(Extended a) { return Extended(negated(a.value_)); }

    // Exact comparison of the unrounded values.
#ifdef VELTRANE_EXTENDED_IN_SOFTWARE
    friend std::partial_ordering operator<=>(Extended a, Extended b) { return softCompare(a.value_, b.value_); }
    friend bool operator==(Extended a, Extended b) { return softCompare(a.value_, b.value_) == 0; }
#else
    friend std::partial_ordering operator<=>(Extended a, Extended b) { return a.value_ <=> b.value_; }
    friend bool operator==(Extended a, Extended b) { return a.value_ == b.value_; }
#endif

    friend float storeSingle(Extended value, RaiseSite where);
    friend struct ExtendedSteps;  // the format's own steps, in real_number.cpp

private:
#ifdef VELTRANE_EXTENDED_IN_SOFTWARE
    using Value = SoftExtended;
    static Value sum(Value a, Value b) { return softAdd(a, b); }
    static Value difference(Value a, Value b) { return softSubtract(a, b); }
    static Value product(Value a, Value b) { return softMultiply(a, b); }
    static Value quotient(Value a, Value b) { return softDivide(a, b); }
    static Value negated(Value a) { return softNegate(a); }
    static bool isFinite(Value v) { return softIsFinite(v); }
    static float toSingle(Value v) { return softToFloat(v); }
#else
    using Value = long double;
    static Value sum(Value a, Value b) { return a + b; }
    static Value difference(Value a, Value b) { return a - b; }
    static Value product(Value a, Value b) { return a * b; }
    static Value quotient(Value a, Value b) { return a / b; }
    static Value negated(Value a) { return -a; }
    // Not-a-number fails the comparison too.
    static bool isFinite(Value v) { return v >= -LDBL_MAX && v <= LDBL_MAX; }
    static float toSingle(Value v) { return static_cast<float>(v); }
#endif

    explicit Extended(Value value) : value_(value) {}

    static Extended finite(Value result) {
        if (!isFinite(result)) [[unlikely]] raiseArithmeticFailure(false);
        return Extended(result);
    }

    Value value_{};
};

// Operands of an expression: a stored float entered exactly.
inline Extended extend(float value) { return Extended(value); }

// A double widens to extended exactly, so rounding it to a single directly is
// the same single rounding, without the extended format.
inline float storeSingle(double value, RaiseSite where) {
    const auto stored = static_cast<float>(value);
    if (!(stored >= -FLT_MAX && stored <= FLT_MAX)) [[unlikely]] raiseFailure(failure::overflow, where);
    return stored;
}

inline float storeSingle(Extended value, RaiseSite where) {
    const float stored = Extended::toSingle(value.value_);
    if (!(stored >= -FLT_MAX && stored <= FLT_MAX)) [[unlikely]] raiseFailure(failure::overflow, where);
    return stored;
}

// Rounds to the nearest double, ties to even (the text-to-number result).
// Values beyond the double range come out infinite; the caller decides.
double roundToDouble(Extended value);

// mantissa x 10^exponent, evaluated in extended precision.
Extended scaleByPowerOfTen(Extended mantissa, int exponent);

// To the nearest whole number, ties to even; "Overflow" when the rounded
// result lies outside -32768 to 32767.
std::int16_t roundToInteger(Extended value, RaiseSite where);
// Exact.
inline Extended integerToReal(std::int16_t value) { return Extended(std::int64_t{value}); }

// Sets the numeric mode (round to nearest, ties to even, full 64-bit
// significand) and tells whether this machine provides it. The software
// format needs no mode and always has it.
bool setUpNumericMode();

enum class Comparison { less, equal, greater };
inline Comparison compareReals(Extended a, Extended b) {
    const std::partial_ordering order = a <=> b;
    if (order < 0) return Comparison::less;
    if (order > 0) return Comparison::greater;
    return Comparison::equal;
}
// Two stored singles: widening is exact, so they compare as they stand,
// without being widened.
inline Comparison compareReals(float a, float b) {
    if (a < b) return Comparison::less;
    if (a > b) return Comparison::greater;
    return Comparison::equal;
}

}  // namespace veltrane
