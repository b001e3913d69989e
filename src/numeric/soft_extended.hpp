#pragma once
// The 80-bit extended format in plain integer arithmetic, for machines whose
// long double is some other format: 64-bit significand with an explicit
// integer bit, 15-bit exponent, every operation rounded to nearest with ties
// to even. Results are bit for bit those of the x87 unit with its exceptions
// masked, infinities and not-a-numbers included; whether a result is a
// failure is the numeric rules' decision, the same for both formats.
#include <compare>
#include <cstdint>

namespace veltrane {

// The x87 layout. A normal value (biased exponent 1 to 32766, integer bit
// set) is significand x 2^(biased exponent - 16383 - 63); biased exponent 0
// holds zero and the subnormals (integer bit clear, scaled as exponent 1);
// 32767 holds the infinities (integer bit alone) and not-a-number.
struct SoftExtended {
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;  // the sign bit above the biased exponent
};

// Exact conversions.
SoftExtended softFromFloat(float value);
SoftExtended softFromDouble(double value);
SoftExtended softFromInteger(std::int64_t value);
SoftExtended softFromUnsigned(std::uint64_t value);

// Each rounds once. Beyond the range the result is infinite, and so is a
// nonzero dividend over zero; an invalid operation (0/0, infinity minus
// infinity, zero times infinity, infinity over infinity) gives the x87's
// default not-a-number, and a not-a-number operand comes back quiet.
SoftExtended softAdd(SoftExtended a, SoftExtended b);
SoftExtended softSubtract(SoftExtended a, SoftExtended b);
SoftExtended softMultiply(SoftExtended a, SoftExtended b);
SoftExtended softDivide(SoftExtended a, SoftExtended b);

// Neither infinite nor not-a-number.
constexpr bool softIsFinite(SoftExtended value) { return (value.signAndExponent & 0x7FFFU) != 0x7FFFU; }

// value x 2^power, rounded once; infinite beyond the range (as ldexp).
SoftExtended softLoadExponent(SoftExtended value, int power);

constexpr SoftExtended softNegate(SoftExtended value) {
    value.signAndExponent ^= 0x8000U;
    return value;
}

// Exact; -0 equals +0, not-a-number is unordered.
std::partial_ordering softCompare(SoftExtended a, SoftExtended b);

// To nearest, ties to even, gradually into the subnormals and to zero;
// beyond the format's range the result is infinite, the caller decides.
float softToFloat(SoftExtended value);
double softToDouble(SoftExtended value);

// The nearest whole number, ties to even, as an extended value.
SoftExtended softRoundToWhole(SoftExtended value);

}  // namespace veltrane
