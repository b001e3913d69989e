#include "numeric/soft_extended.hpp"

#include <bit>
#include <cstdint>
#include <utility>

#include "numeric/wide_unsigned.hpp"

namespace veltrane {
namespace {

constexpr int bias = 16383;
constexpr int smallestExponent = 1 - bias;  // of the integer bit, for normals and subnormals alike
constexpr int largestExponent = 0x7FFE - bias;
constexpr std::uint16_t signBit = 0x8000U;
constexpr std::uint16_t specialExponent = 0x7FFFU;
constexpr std::uint64_t integerBit = std::uint64_t{1} << 63;

// A finite value as sign, exponent of bit 63 and significand (not shifted up
// for subnormals).
struct Parts {
    bool negative = false;
    int exponent = 0;
    std::uint64_t significand = 0;
};

bool isSpecial(SoftExtended v) { return (v.signAndExponent & specialExponent) == specialExponent; }
bool isZero(SoftExtended v) { return v.significand == 0 && !isSpecial(v); }
bool isNegative(SoftExtended v) { return (v.signAndExponent & signBit) != 0; }
bool isNotANumber(SoftExtended v) { return isSpecial(v) && (v.significand << 1) != 0; }

Parts partsOf(SoftExtended v) {
    const int biased = v.signAndExponent & specialExponent;
    return {isNegative(v), biased == 0 ? smallestExponent : biased - bias, v.significand};
}

// The integer bit moved to the top, for products and quotients.
Parts normalised(Parts p) {
    const int shift = std::countl_zero(p.significand);
    return {p.negative, p.exponent - shift, p.significand << shift};
}

SoftExtended zero(bool negative) { return {0, negative ? signBit : std::uint16_t{0}}; }
SoftExtended infinity(bool negative) { return {integerBit, static_cast<std::uint16_t>(zero(negative).signAndExponent | specialExponent)}; }

// Shifts right, folding every bit shifted out into `sticky`.
Uint128 shiftedRight(Uint128 bits, int shift, bool& sticky) {
    if (shift <= 0) return bits;
    if (shift >= 128) {
        sticky = sticky || bits != Uint128{};
        return {};
    }
    sticky = sticky || (bits << (128 - shift)) != Uint128{};
    return bits >> shift;
}

int leadingZeros(Uint128 bits) {
    const std::uint64_t high = highHalf(bits);
    return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(lowHalf(bits));
}

// The value bits x 2^(exponent - 127), with `sticky` telling whether anything
// nonzero lies below bit 0, rounded to nearest, ties to even. Below the normal
// range the result loses precision gradually; above it, it is infinite.
// Inline: every arithmetic operation ends here.
inline SoftExtended rounded(bool negative, int exponent, Uint128 bits, bool sticky) {
    if (bits == Uint128{}) return zero(negative);  // `sticky` alone is far below the smallest subnormal
    const int shift = leadingZeros(bits);
    bits = bits << shift;
    exponent -= shift;
    if (exponent < smallestExponent) {
        bits = shiftedRight(bits, smallestExponent - exponent, sticky);
        exponent = smallestExponent;
    }
    std::uint64_t kept = highHalf(bits);
    const std::uint64_t rest = lowHalf(bits);
    const bool half = (rest >> 63) != 0;
    const bool belowHalf = (rest << 1) != 0 || sticky;
    if (half && (belowHalf || (kept & 1U) != 0) && ++kept == 0) {
        kept = integerBit;
        ++exponent;
    }
    if (exponent > largestExponent) return infinity(negative);
    // A subnormal that rounded up to the integer bit has become the smallest normal.
    const int biased = (kept & integerBit) != 0 ? exponent + bias : 0;
    return {kept, static_cast<std::uint16_t>(zero(negative).signAndExponent | biased)};
}

// What an invalid operation gives: the x87's default not-a-number, negative and quiet.
constexpr SoftExtended indefinite{integerBit | (integerBit >> 1), signBit | specialExponent};

SoftExtended quieted(SoftExtended v) {
    v.significand |= integerBit >> 1;
    return v;
}

bool isQuiet(SoftExtended v) { return (v.significand & (integerBit >> 1)) != 0; }

// The result of an operation with at least one not-a-number operand, as the
// x87 unit picks it: a quiet one before a signalling one, else the larger
// significand, else the positive one; quieted.
SoftExtended propagated(SoftExtended a, SoftExtended b) {
    if (!isNotANumber(b)) return quieted(a);
    if (!isNotANumber(a)) return quieted(b);
    if (isQuiet(a) != isQuiet(b)) return isQuiet(a) ? a : b;
    if (a.significand != b.significand) return quieted(a.significand > b.significand ? a : b);
    return quieted(isNegative(a) ? b : a);
}

// a + b for finite a and b; `b` already carries the sign of a subtraction.
SoftExtended sum(SoftExtended a, SoftExtended b) {
    if (isZero(a) && isZero(b)) return zero(isNegative(a) && isNegative(b));
    if (isZero(b)) return a;
    if (isZero(a)) return b;
    Parts x = partsOf(a);
    Parts y = partsOf(b);
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) std::swap(x, y);
    // 63 guard bits below the significands: whatever is shifted out further
    // lies far below the rounding place, even after cancellation.
    bool sticky = false;
    const Uint128 larger = Uint128{x.significand} << 63;
    const Uint128 smaller = shiftedRight(Uint128{y.significand} << 63, x.exponent - y.exponent, sticky);
    if (x.negative == y.negative) return rounded(x.negative, x.exponent + 1, larger + smaller, sticky);
    // The bits shifted out make the smaller operand a little more than `smaller`.
    const Uint128 difference = larger - smaller - Uint128{sticky ? 1U : 0U};
    if (difference == Uint128{}) return zero(false);  // an exact cancellation is +0
    return rounded(x.negative, x.exponent + 1, difference, sticky);
}

SoftExtended fromUnsigned(bool negative, std::uint64_t magnitude) {
    if (magnitude == 0) return zero(negative);
    const int shift = std::countl_zero(magnitude);
    return {magnitude << shift, static_cast<std::uint16_t>(zero(negative).signAndExponent | (63 - shift + bias))};
}

// To an IEEE binary format of `precision` significand bits (the hidden bit
// counted) and `exponentBits` exponent bits, as its bit pattern. Adding the
// rounded significand, hidden bit included, to the exponent field lets a
// carry move into the next binade, out of the subnormals, or to infinity.
template <int precision, int exponentBits>
std::uint64_t narrowed(SoftExtended value) {
    const int formatBias = (1 << (exponentBits - 1)) - 1;
    const std::uint64_t sign = isNegative(value) ? std::uint64_t{1} << (precision + exponentBits - 1) : 0;
    const std::uint64_t infinite = ((std::uint64_t{1} << exponentBits) - 1) << (precision - 1);
    if (isNotANumber(value)) {
        const std::uint64_t quiet = std::uint64_t{1} << (precision - 2);
        return sign | infinite | quiet | ((value.significand << 1) >> (65 - precision));
    }
    if (isSpecial(value)) return sign | infinite;
    if (value.significand == 0) return sign;

    const Parts p = normalised(partsOf(value));
    const int smallestNormal = 1 - formatBias;
    if (p.exponent > formatBias) return sign | infinite;
    int shift = 64 - precision;
    std::uint64_t field = static_cast<std::uint64_t>(p.exponent + formatBias - 1);
    if (p.exponent < smallestNormal) {
        shift += smallestNormal - p.exponent;
        field = 0;
    }
    std::uint64_t kept = 0;
    bool half = false;
    bool belowHalf = false;
    if (shift > 64) {
        belowHalf = true;
    } else if (shift == 64) {
        half = (p.significand >> 63) != 0;
        belowHalf = (p.significand << 1) != 0;
    } else {
        kept = p.significand >> shift;
        half = ((p.significand >> (shift - 1)) & 1U) != 0;
        belowHalf = (p.significand & ((std::uint64_t{1} << (shift - 1)) - 1)) != 0;
    }
    if (half && (belowHalf || (kept & 1U) != 0)) ++kept;
    return sign | ((field << (precision - 1)) + kept);
}

// An IEEE binary format's bit pattern, exactly.
template <int precision, int exponentBits>
SoftExtended widened(std::uint64_t bits) {
    const int formatBias = (1 << (exponentBits - 1)) - 1;
    const bool negative = ((bits >> (precision + exponentBits - 1)) & 1U) != 0;
    const auto field = static_cast<int>((bits >> (precision - 1)) & ((std::uint64_t{1} << exponentBits) - 1));
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << (precision - 1)) - 1);
    const std::uint64_t aligned = fraction << (64 - precision);  // just below the integer bit
    if (field == (1 << exponentBits) - 1) {
        if (fraction == 0) return infinity(negative);
        return {integerBit | (integerBit >> 1) | aligned, static_cast<std::uint16_t>(infinity(negative).signAndExponent)};
    }
    if (field == 0) {
        if (fraction == 0) return zero(negative);
        // A subnormal: fraction x 2^(1 - bias - (precision - 1)).
        const int shift = std::countl_zero(aligned);
        const int exponent = 1 - formatBias - shift;
        return {aligned << shift, static_cast<std::uint16_t>(zero(negative).signAndExponent | (exponent + bias))};
    }
    return {integerBit | aligned, static_cast<std::uint16_t>(zero(negative).signAndExponent | (field - formatBias + bias))};
}

constexpr int floatPrecision = 24;
constexpr int floatExponentBits = 8;
constexpr int doublePrecision = 53;
constexpr int doubleExponentBits = 11;

}  // namespace

SoftExtended softFromFloatInFull(float value) {
    return widened<floatPrecision, floatExponentBits>(std::bit_cast<std::uint32_t>(value));
}

SoftExtended softFromDoubleInFull(double value) {
    return widened<doublePrecision, doubleExponentBits>(std::bit_cast<std::uint64_t>(value));
}

SoftExtended softFromInteger(std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    return fromUnsigned(value < 0, value < 0 ? 0 - bits : bits);
}

SoftExtended softFromUnsigned(std::uint64_t value) { return fromUnsigned(false, value); }

SoftExtended softAddInFull(SoftExtended a, SoftExtended b) {
    if (isNotANumber(a) || isNotANumber(b)) return propagated(a, b);
    if (isSpecial(a) && isSpecial(b)) return isNegative(a) == isNegative(b) ? a : indefinite;
    if (isSpecial(a)) return a;
    if (isSpecial(b)) return b;
    return sum(a, b);
}


SoftExtended softMultiplyInFull(SoftExtended a, SoftExtended b) {
    if (isNotANumber(a) || isNotANumber(b)) return propagated(a, b);
    const bool negative = isNegative(a) != isNegative(b);
    if (isSpecial(a) || isSpecial(b)) return isZero(a) || isZero(b) ? indefinite : infinity(negative);
    if (isZero(a) || isZero(b)) return zero(negative);
    const Parts x = normalised(partsOf(a));
    const Parts y = normalised(partsOf(b));
    const Uint128 product = multiplyWide(x.significand, y.significand);  // in [2^126, 2^128)
    return rounded(negative, x.exponent + y.exponent + 1, product, false);
}

SoftExtended softDivideInFull(SoftExtended a, SoftExtended b) {
    if (isNotANumber(a) || isNotANumber(b)) return propagated(a, b);
    const bool negative = isNegative(a) != isNegative(b);
    if (isSpecial(a)) return isSpecial(b) ? indefinite : infinity(negative);
    if (isSpecial(b)) return zero(negative);  // finite over infinite
    if (isZero(b)) return isZero(a) ? indefinite : infinity(negative);
    if (isZero(a)) return zero(negative);
    const Parts x = normalised(partsOf(a));
    const Parts y = normalised(partsOf(b));
    // A 64-bit quotient with its top bit set: the dividend's significand
    // shifted up by 63 or 64 places, whichever keeps the quotient in 64 bits.
    const int shift = x.significand >= y.significand ? 63 : 64;
    const WideQuotient q = divideWide(Uint128{x.significand} << shift, y.significand);
    // One bit more, from twice the remainder (compared without overflowing),
    // and whether anything is left below it.
    const bool roundBit = q.remainder >= y.significand - q.remainder;
    const std::uint64_t left = roundBit ? q.remainder - (y.significand - q.remainder) : q.remainder;
    const Uint128 bits = (Uint128{q.quotient} << 1) | Uint128{roundBit ? 1U : 0U};
    // bits x 2^(x.exponent - y.exponent - shift - 1) is the value.
    return rounded(negative, x.exponent - y.exponent + 126 - shift, bits, left != 0);
}

SoftExtended softLoadExponent(SoftExtended value, int power) {
    if (isNotANumber(value)) return quieted(value);
    if (isSpecial(value) || isZero(value)) return value;
    const Parts p = partsOf(value);
    // Far outside the range the result is zero or infinite all the same.
    constexpr int beyondRange = 4 * bias;
    const int bounded = power < -beyondRange ? -beyondRange : (power > beyondRange ? beyondRange : power);
    return rounded(p.negative, p.exponent + bounded, Uint128{p.significand} << 64, false);
}

std::partial_ordering softCompare(SoftExtended a, SoftExtended b) {
    if (isNotANumber(a) || isNotANumber(b)) return std::partial_ordering::unordered;
    if (isZero(a) && isZero(b)) return std::partial_ordering::equivalent;
    if (isNegative(a) != isNegative(b)) return isNegative(a) ? std::partial_ordering::less : std::partial_ordering::greater;
    // Magnitudes order as their biased exponents, then as their significands.
    const int ea = a.signAndExponent & specialExponent;
    const int eb = b.signAndExponent & specialExponent;
    const std::strong_ordering magnitude = ea != eb ? ea <=> eb : a.significand <=> b.significand;
    return isNegative(a) ? 0 <=> magnitude : magnitude;
}

float softToFloatInFull(SoftExtended value) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(narrowed<floatPrecision, floatExponentBits>(value)));
}

double softToDouble(SoftExtended value) {
    return std::bit_cast<double>(narrowed<doublePrecision, doubleExponentBits>(value));
}

SoftExtended softRoundToWhole(SoftExtended value) {
    if (isNotANumber(value)) return quieted(value);
    if (isSpecial(value) || isZero(value)) return value;
    const Parts p = partsOf(value);
    if (p.exponent >= 63) return value;             // no fraction bits
    if (p.exponent < -1) return zero(p.negative);   // below one half
    const int fractionBits = 63 - p.exponent;       // 1 to 64
    std::uint64_t whole = fractionBits == 64 ? 0 : p.significand >> fractionBits;
    const bool half = ((p.significand >> (fractionBits - 1)) & 1U) != 0;
    const bool belowHalf = fractionBits > 1 && (p.significand << (65 - fractionBits)) != 0;
    if (half && (belowHalf || (whole & 1U) != 0)) ++whole;
    return fromUnsigned(p.negative, whole);
}

}  // namespace veltrane
