#include "numeric/exact_scaling.hpp"

#include <bit>
#include <cstdint>
#include <vector>

#include "numeric/wide_unsigned.hpp"

namespace veltrane {
namespace {

// A non-negative whole number of any size, least significant limb first,
// with no zero limbs at the top.
using Limbs = std::vector<std::uint64_t>;

void trimTop(Limbs& a) {
    while (!a.empty() && a.back() == 0) a.pop_back();
}

void multiplyBySmall(Limbs& a, std::uint64_t factor) {
    if (const std::uint64_t carry = multiplyLimbs(a, factor); carry != 0) a.push_back(carry);
    trimTop(a);
}

Limbs powerOfFive(int n) {
    constexpr std::uint64_t fiveToThe27 = 7450580596923828125ULL;  // the largest power of five in 64 bits
    Limbs result{1};
    for (; n >= 27; n -= 27) multiplyBySmall(result, fiveToThe27);
    std::uint64_t rest = 1;
    for (; n > 0; --n) rest *= 5;
    multiplyBySmall(result, rest);
    return result;
}

int bitLength(const Limbs& a) {
    if (a.empty()) return 0;
    return 64 * static_cast<int>(a.size() - 1) + std::bit_width(a.back());
}

bool bitAt(const Limbs& a, int index) {
    const auto limb = static_cast<std::size_t>(index / 64);
    return limb < a.size() && ((a[limb] >> (index % 64)) & 1U) != 0;
}

bool anyBitBelow(const Limbs& a, int index) {
    const auto whole = static_cast<std::size_t>(index / 64);
    for (std::size_t i = 0; i < whole && i < a.size(); ++i)
        if (a[i] != 0) return true;
    const int part = index % 64;
    return part != 0 && whole < a.size() && (a[whole] & ((std::uint64_t{1} << part) - 1)) != 0;
}

Limbs shiftedLeft(const Limbs& a, int bits) {
    Limbs result(static_cast<std::size_t>(bits / 64), 0);
    const int offset = bits % 64;
    std::uint64_t carry = 0;
    for (const auto limb : a) {
        result.push_back(offset == 0 ? limb : (limb << offset) | carry);
        carry = offset == 0 ? 0 : limb >> (64 - offset);
    }
    if (carry != 0) result.push_back(carry);
    trimTop(result);
    return result;
}

void shiftRightByOne(Limbs& a) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] >>= 1;
        if (i + 1 < a.size()) a[i] |= a[i + 1] << 63;
    }
    trimTop(a);
}

bool lessThan(const Limbs& a, const Limbs& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i];
    return false;
}

// a -= b, for a >= b.
void subtract(Limbs& a, const Limbs& b) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::uint64_t take = (i < b.size() ? b[i] : 0);
        const std::uint64_t before = a[i];
        a[i] = before - take - borrow;
        borrow = (before < take || (before == take && borrow != 0)) ? 1 : 0;
    }
    trimTop(a);
}

// kept x 2^exponent, rounded to nearest, ties to even, by the first bit
// dropped below `kept` and whether any bit under that one was set.
ScaledSignificand roundedTo64Bits(std::uint64_t kept, bool roundBit, bool sticky, int exponent) {
    if (roundBit && (sticky || (kept & 1U) != 0) && ++kept == 0) {  // the carry ran out of the top bit
        kept = std::uint64_t{1} << 63;
        ++exponent;
    }
    return {kept, exponent};
}

}  // namespace

ScaledSignificand exactlyScaled(std::uint64_t significand, int binaryExponent, int decimalExponent) {
    if (decimalExponent >= 0) {
        // The product is a whole number: keep its top 64 bits.
        Limbs product = powerOfFive(decimalExponent);
        multiplyBySmall(product, significand);
        const int length = bitLength(product);
        const int exponent = binaryExponent + decimalExponent;
        if (length <= 64) return {product[0], exponent};
        const int dropped = length - 64;
        return roundedTo64Bits(limbBitsFrom(product, dropped), bitAt(product, dropped - 1),
                               anyBitBelow(product, dropped - 1), exponent + dropped);
    }
    // Divide by 5^n with enough quotient bits for the significand and the
    // round bit; the remainder says whether anything lies below them.
    const int n = -decimalExponent;
    const Limbs divisor = powerOfFive(n);
    const int shift = bitLength(divisor) - std::bit_width(significand) + 65;  // quotient in (2^64, 2^66)
    Limbs remainder = shiftedLeft(Limbs{significand}, shift);
    Limbs step = shiftedLeft(divisor, 65);
    Uint128 quotient{};
    for (int bit = 65; bit >= 0; --bit) {
        if (!lessThan(remainder, step)) {
            subtract(remainder, step);
            quotient = quotient | (Uint128{1U} << bit);
        }
        shiftRightByOne(step);
    }
    const bool inexact = !remainder.empty();
    const int dropped = (highHalf(quotient) >> 1) != 0 ? 2 : 1;
    const bool roundBit = ((lowHalf(quotient) >> (dropped - 1)) & 1U) != 0;
    const bool sticky = inexact || (dropped == 2 && (lowHalf(quotient) & 1U) != 0);
    return roundedTo64Bits(lowHalf(quotient >> dropped), roundBit, sticky, binaryExponent - n - shift + dropped);
}

}  // namespace veltrane
