#pragma once
// Whole numbers wider than 64 bits: Uint128 for the rounding steps of the
// software extended format, and 64-bit limbs, least significant first, for
// the few exact steps that digit generation and the scaling by large powers
// of ten need.
//
// Uint128 is the compiler's unsigned __int128 where it has one, else (32-bit
// ARM and x86, or VELTRANE_NO_INT128 defined) two 64-bit halves with only the
// operations the numeric rules use: add, subtract, or, shifts by 0 to 127,
// equality, and a product and a quotient narrowed to what they need.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#if defined(__SIZEOF_INT128__) && !defined(VELTRANE_NO_INT128)
#define VELTRANE_NATIVE_INT128 1
#endif

namespace veltrane {

// A quotient that fits 64 bits, and what is left over.
struct WideQuotient {
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
};

#ifdef VELTRANE_NATIVE_INT128

__extension__ typedef unsigned __int128 Uint128;

constexpr std::uint64_t lowHalf(Uint128 value) { return static_cast<std::uint64_t>(value); }
constexpr std::uint64_t highHalf(Uint128 value) { return static_cast<std::uint64_t>(value >> 64); }

constexpr Uint128 multiplyWide(std::uint64_t a, std::uint64_t b) { return Uint128{a} * b; }

// For a divisor above the dividend's high half, so that the quotient fits.
// The remainder lies below the divisor: the low halves alone give it.
constexpr WideQuotient divideWide(Uint128 dividend, std::uint64_t divisor) {
    const auto quotient = static_cast<std::uint64_t>(dividend / divisor);
    return {quotient, lowHalf(dividend) - quotient * divisor};
}

#else

// Low half first, so that Uint128{v} is v, as with the built-in type.
struct Uint128 {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    friend constexpr bool operator==(Uint128, Uint128) = default;
};

constexpr std::uint64_t lowHalf(Uint128 value) { return value.low; }
constexpr std::uint64_t highHalf(Uint128 value) { return value.high; }

constexpr Uint128 operator+(Uint128 a, Uint128 b) {
    const std::uint64_t low = a.low + b.low;
    return {low, a.high + b.high + (low < a.low ? 1U : 0U)};
}

constexpr Uint128 operator-(Uint128 a, Uint128 b) {
    return {a.low - b.low, a.high - b.high - (a.low < b.low ? 1U : 0U)};
}

constexpr Uint128 operator|(Uint128 a, Uint128 b) { return {a.low | b.low, a.high | b.high}; }

// Shifts by 0 to 127 places.
constexpr Uint128 operator<<(Uint128 value, int places) {
    if (places == 0) return value;
    if (places >= 64) return {0, value.low << (places - 64)};
    return {value.low << places, (value.high << places) | (value.low >> (64 - places))};
}

constexpr Uint128 operator>>(Uint128 value, int places) {
    if (places == 0) return value;
    if (places >= 64) return {value.high >> (places - 64), 0};
    return {(value.low >> places) | (value.high << (64 - places)), value.high >> places};
}

// In 32-bit halves: each partial product fits 64 bits, and so does the sum
// of the middle column.
constexpr Uint128 multiplyWide(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t half = 0xFFFFFFFFU;
    const std::uint64_t lowLow = (a & half) * (b & half);
    const std::uint64_t lowHigh = (a & half) * (b >> 32);
    const std::uint64_t highLow = (a >> 32) * (b & half);
    const std::uint64_t highHigh = (a >> 32) * (b >> 32);
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & half) + (highLow & half);
    return {(middle << 32) | (lowLow & half), highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32)};
}

// For a divisor above the dividend's high half, so that the quotient fits.
// Long division in 32-bit digits (Knuth's algorithm D, two digits of
// quotient): the divisor shifted up until its top bit is set makes each
// digit's estimate from the top two digits at most two too large.
constexpr WideQuotient divideWide(Uint128 dividend, std::uint64_t divisor) {
    constexpr std::uint64_t base = std::uint64_t{1} << 32;
    const int shift = std::countl_zero(divisor);
    const std::uint64_t v = divisor << shift;
    const Uint128 u = dividend << shift;  // the high half stays below v, so nothing is lost
    const std::uint64_t vHigh = v >> 32;
    const std::uint64_t vLow = v & (base - 1);

    // One digit of (top x 2^32 + next) / v, with top below v; `top` becomes
    // the remainder (exact although the products wrap: it is below v).
    auto digit = [&](std::uint64_t& top, std::uint64_t next) {
        std::uint64_t estimate = top / vHigh;
        std::uint64_t rest = top - estimate * vHigh;
        while (estimate >= base || estimate * vLow > ((rest << 32) | next)) {
            --estimate;
            rest += vHigh;
            if (rest >= base) break;
        }
        top = (top << 32) + next - estimate * v;
        return estimate;
    };
    std::uint64_t top = u.high;
    const std::uint64_t high = digit(top, u.low >> 32);
    const std::uint64_t low = digit(top, u.low & (base - 1));
    return {(high << 32) | low, top >> shift};
}

#endif

// limbs *= factor; gives the carry out of the top limb.
constexpr std::uint64_t multiplyLimbs(std::span<std::uint64_t> limbs, std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs) {
        const Uint128 product = multiplyWide(limb, factor) + Uint128{carry};
        limb = lowHalf(product);
        carry = highHalf(product);
    }
    return carry;
}

// The 64 bits of the number from bit `low` upwards (zeros past the top).
constexpr std::uint64_t limbBitsFrom(std::span<const std::uint64_t> limbs, int low) {
    const auto limb = static_cast<std::size_t>(low / 64);
    const int offset = low % 64;
    std::uint64_t bits = limb < limbs.size() ? limbs[limb] >> offset : 0;
    if (offset != 0 && limb + 1 < limbs.size()) bits |= limbs[limb + 1] << (64 - offset);
    return bits;
}

}  // namespace veltrane
