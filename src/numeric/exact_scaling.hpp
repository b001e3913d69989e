#pragma once
// Scaling by a power of ten beyond the exact ones, in exact integer
// arithmetic and rounded once to a 64-bit significand: the same digits in
// every extended format.
#include <cstdint>

namespace veltrane {

// significand x 2^exponent.
struct ScaledSignificand {
    std::uint64_t significand = 0;
    int exponent = 0;
};

// significand x 2^binaryExponent x 10^decimalExponent, rounded to a 64-bit
// significand, to nearest, ties to even.
ScaledSignificand exactlyScaled(std::uint64_t significand, int binaryExponent, int decimalExponent);

}  // namespace veltrane
