#pragma once
// The 80-bit extended format in plain integer arithmetic, for machines whose
// long double is some other format: 64-bit significand with an explicit
// integer bit, 15-bit exponent, every operation rounded to nearest with ties
// to even. Results are bit for bit those of the x87 unit with its exceptions
// masked, infinities and not-a-numbers included; whether a result is a
// failure is the numeric rules' decision, the same for both formats.
#include <bit>
#include <compare>
#include <cstdint>

#include "numeric/wide_unsigned.hpp"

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
inline SoftExtended softFromFloat(float value);
inline SoftExtended softFromDouble(double value);
SoftExtended softFromInteger(std::int64_t value);
SoftExtended softFromUnsigned(std::uint64_t value);

// Each rounds once. Beyond the range the result is infinite, and so is a
// nonzero dividend over zero; an invalid operation (0/0, infinity minus
// infinity, zero times infinity, infinity over infinity) gives the x87's
// default not-a-number, and a not-a-number operand comes back quiet.
inline SoftExtended softAdd(SoftExtended a, SoftExtended b);
inline SoftExtended softSubtract(SoftExtended a, SoftExtended b);
inline SoftExtended softMultiply(SoftExtended a, SoftExtended b);
inline SoftExtended softDivide(SoftExtended a, SoftExtended b);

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
inline float softToFloat(SoftExtended value);
double softToDouble(SoftExtended value);

// The nearest whole number, ties to even, as an extended value.
SoftExtended softRoundToWhole(SoftExtended value);

// ---- The usual case inline ---------------------------------------------------
// Normal operands with a normal result, as nearly every step of a
// calculation has them, are done here where the compiler can see them; the
// full operations take everything else and give the same bits.

SoftExtended softFromFloatInFull(float value);
SoftExtended softFromDoubleInFull(double value);
SoftExtended softAddInFull(SoftExtended a, SoftExtended b);
SoftExtended softMultiplyInFull(SoftExtended a, SoftExtended b);
SoftExtended softDivideInFull(SoftExtended a, SoftExtended b);
float softToFloatInFull(SoftExtended value);

namespace soft {
constexpr int bias = 16383;
constexpr std::uint16_t exponentField = 0x7FFFU;
constexpr std::uint16_t signBit = 0x8000U;
constexpr std::uint64_t integerBit = std::uint64_t{1} << 63;

// Biased exponent 1 to 32766 with the integer bit set.
constexpr bool isNormal(SoftExtended v) {
    const int biased = v.signAndExponent & exponentField;
    return biased != 0 && biased != exponentField && (v.significand & integerBit) != 0;
}
}  // namespace soft

inline SoftExtended softFromFloat(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t field = (bits >> 23) & 0xFFU;
    if (field == 0 || field == 0xFFU) return softFromFloatInFull(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & soft::signBit);
    return {soft::integerBit | (std::uint64_t{bits & 0x7FFFFFU} << 40),
            static_cast<std::uint16_t>(sign | (field - 127 + soft::bias))};
}

inline SoftExtended softFromDouble(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto field = static_cast<std::uint32_t>((bits >> 52) & 0x7FFU);
    if (field == 0 || field == 0x7FFU) return softFromDoubleInFull(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 48) & soft::signBit);
    return {soft::integerBit | ((bits & ((std::uint64_t{1} << 52) - 1)) << 11),
            static_cast<std::uint16_t>(sign | (field - 1023 + soft::bias))};
}

inline SoftExtended softAdd(SoftExtended a, SoftExtended b) {
    const int ea = a.signAndExponent & soft::exponentField;
    const int eb = b.signAndExponent & soft::exponentField;
    // Operands less than 64 binades apart: the smaller one, aligned below 63
    // guard bits, loses nothing, so the sum or difference is exact before
    // its one rounding.
    if (soft::isNormal(a) && soft::isNormal(b) && ea - eb < 64 && eb - ea < 64) {
        const bool aLarger = ea > eb || (ea == eb && a.significand >= b.significand);
        const SoftExtended& x = aLarger ? a : b;
        const SoftExtended& y = aLarger ? b : a;
        const int ex = aLarger ? ea : eb;
        const int ey = aLarger ? eb : ea;
        const Uint128 larger = Uint128{x.significand} << 63;
        const Uint128 smaller = (Uint128{y.significand} << 63) >> (ex - ey);
        const bool sameSign = ((a.signAndExponent ^ b.signAndExponent) & soft::signBit) == 0;
        Uint128 bits = sameSign ? larger + smaller : larger - smaller;
        if (bits == Uint128{}) return {0, 0};  // an exact cancellation is +0
        const int top = highHalf(bits) != 0 ? std::countl_zero(highHalf(bits)) : 64 + std::countl_zero(lowHalf(bits));
        int biased = ex + 1 - top;
        if (biased >= 1) {
            bits = bits << top;
            std::uint64_t kept = highHalf(bits);
            const std::uint64_t rest = lowHalf(bits);
            if ((rest >> 63) != 0 && ((rest << 1) != 0 || (kept & 1U) != 0) && ++kept == 0) {
                kept = soft::integerBit;
                ++biased;
            }
            if (biased < soft::exponentField) {
                return {kept, static_cast<std::uint16_t>((x.signAndExponent & soft::signBit) | biased)};
            }
        }
    }
    return softAddInFull(a, b);
}

// A not-a-number keeps its sign: only a number is negated.
inline SoftExtended softSubtract(SoftExtended a, SoftExtended b) {
    const bool notANumber = (b.signAndExponent & soft::exponentField) == soft::exponentField && (b.significand << 1) != 0;
    return softAdd(a, notANumber ? b : softNegate(b));
}

inline SoftExtended softMultiply(SoftExtended a, SoftExtended b) {
    if (soft::isNormal(a) && soft::isNormal(b)) {
        const Uint128 product = multiplyWide(a.significand, b.significand);  // in [2^126, 2^128)
        const bool topBit = (highHalf(product) & soft::integerBit) != 0;
        const Uint128 aligned = topBit ? product : product << 1;
        int biased = (a.signAndExponent & soft::exponentField) + (b.signAndExponent & soft::exponentField) -
                     soft::bias + (topBit ? 1 : 0);
        // Below the normal range the full operation loses precision gradually.
        if (biased < 1) return softMultiplyInFull(a, b);
        std::uint64_t kept = highHalf(aligned);
        const std::uint64_t rest = lowHalf(aligned);
        // To nearest, ties to even; a carry out of the top makes the next binade.
        if ((rest >> 63) != 0 && ((rest << 1) != 0 || (kept & 1U) != 0) && ++kept == 0) {
            kept = soft::integerBit;
            ++biased;
        }
        if (biased < soft::exponentField) {
            const auto sign = static_cast<std::uint16_t>((a.signAndExponent ^ b.signAndExponent) & soft::signBit);
            return {kept, static_cast<std::uint16_t>(sign | biased)};
        }
    }
    return softMultiplyInFull(a, b);
}

inline SoftExtended softDivide(SoftExtended a, SoftExtended b) {
    if (soft::isNormal(a) && soft::isNormal(b)) {
        // A 64-bit quotient with its top bit set, from the dividend's
        // significand shifted up by 63 or 64 places; then one bit more from
        // twice the remainder, and whether anything is left below it.
        const bool notBelow = a.significand >= b.significand;
        const WideQuotient q = divideWide(Uint128{a.significand} << (notBelow ? 63 : 64), b.significand);
        int biased = (a.signAndExponent & soft::exponentField) - (b.signAndExponent & soft::exponentField) +
                     soft::bias - (notBelow ? 0 : 1);
        if (biased >= 1) {
            const bool half = q.remainder >= b.significand - q.remainder;
            const std::uint64_t left = half ? q.remainder - (b.significand - q.remainder) : q.remainder;
            std::uint64_t kept = q.quotient;
            if (half && (left != 0 || (kept & 1U) != 0) && ++kept == 0) {
                kept = soft::integerBit;
                ++biased;
            }
            if (biased < soft::exponentField) {
                const auto sign = static_cast<std::uint16_t>((a.signAndExponent ^ b.signAndExponent) & soft::signBit);
                return {kept, static_cast<std::uint16_t>(sign | biased)};
            }
        }
    }
    return softDivideInFull(a, b);
}

inline float softToFloat(SoftExtended value) {
    const int exponent = (value.signAndExponent & soft::exponentField) - soft::bias;
    if (!soft::isNormal(value) || exponent < -126 || exponent > 127) return softToFloatInFull(value);
    // 24 bits kept, rounded to nearest, ties to even; adding them to the
    // exponent field (one below) lets a carry move into the next binade, or
    // to infinity.
    std::uint64_t kept = value.significand >> 40;
    const std::uint64_t rest = value.significand & ((std::uint64_t{1} << 40) - 1);
    const std::uint64_t half = std::uint64_t{1} << 39;
    if (rest > half || (rest == half && (kept & 1U) != 0)) ++kept;
    const std::uint32_t sign = (value.signAndExponent & soft::signBit) != 0 ? 0x80000000U : 0U;
    return std::bit_cast<float>(sign | ((static_cast<std::uint32_t>(exponent + 126) << 23) + static_cast<std::uint32_t>(kept)));
}

}  // namespace veltrane
