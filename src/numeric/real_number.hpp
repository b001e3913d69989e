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
// same bits. This is the only place that touches long double: everything
// else works through Extended and the functions below.
#include <cfloat>
#include <compare>
#include <cstdint>
#include <source_location>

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

    friend Extended operator+(Extended a, Extended b);
    friend Extended operator-(Extended a, Extended b);
    friend Extended operator*(Extended a, Extended b);
    friend Extended operator/(Extended a, Extended b);
    friend Extended operator-(Extended a);

    // Exact comparison of the unrounded values.
#ifdef VELTRANE_EXTENDED_IN_SOFTWARE
    friend std::partial_ordering operator<=>(Extended a, Extended b) { return softCompare(a.value_, b.value_); }
    friend bool operator==(Extended a, Extended b) { return softCompare(a.value_, b.value_) == 0; }
#else
    friend std::partial_ordering operator<=>(Extended a, Extended b) { return a.value_ <=> b.value_; }
    friend bool operator==(Extended a, Extended b) { return a.value_ == b.value_; }
#endif

    friend struct ExtendedAccess;  // for the few conversions below

private:
#ifdef VELTRANE_EXTENDED_IN_SOFTWARE
    SoftExtended value_{};
#else
    long double value_ = 0.0L;
#endif
};

// Operands of an expression: a stored float entered exactly.
inline Extended extend(float value) { return Extended(value); }

// Storing into a single: rounds to nearest, ties to even; fails with
// "Overflow" when the magnitude rounds beyond the largest single.
float storeSingle(Extended value, std::source_location where = std::source_location::current());
float storeSingle(double value, std::source_location where = std::source_location::current());

// Rounds to the nearest double, ties to even (the text-to-number result).
// Values beyond the double range come out infinite; the caller decides.
double roundToDouble(Extended value);

// mantissa x 10^exponent, evaluated in extended precision.
Extended scaleByPowerOfTen(Extended mantissa, int exponent);

// To the nearest whole number, ties to even; "Overflow" when the rounded
// result lies outside -32768 to 32767.
std::int16_t roundToInteger(Extended value, std::source_location where = std::source_location::current());
// Exact.
Extended integerToReal(std::int16_t value);

// Sets the numeric mode (round to nearest, ties to even, full 64-bit
// significand) and tells whether this machine provides it. The software
// format needs no mode and always has it.
bool setUpNumericMode();

enum class Comparison { less, equal, greater };
Comparison compareReals(Extended a, Extended b);

}  // namespace veltrane
