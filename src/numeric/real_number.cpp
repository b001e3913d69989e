#include "numeric/real_number.hpp"

#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "numeric/run_failure.hpp"
#include "numeric/wide_unsigned.hpp"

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

// ---- Powers of ten -------------------------------------------------------
// 10^0 to 10^27 fit a 64-bit significand exactly, so scaling by them is one
// correctly rounded multiplication or division. Larger powers are not exact
// (and the library's powl is not correctly rounded for them), so those
// scalings are done in exact integer arithmetic and rounded once.

constexpr int largestExactPowerOfTen = 27;

constexpr std::array<long double, largestExactPowerOfTen + 1> exactPowersOfTen = [] {
    std::array<long double, largestExactPowerOfTen + 1> powers{};
    long double power = 1.0L;
    for (auto& p : powers) {
        p = power;
        power *= 10.0L;
    }
    return powers;
}();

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
long double roundedToExtended(Uint128 kept, bool roundBit, bool sticky, int exponent) {
    if (roundBit && (sticky || (kept & 1U) != 0)) ++kept;
    if (kept >> 64 != 0) {  // the carry ran out of the top bit
        kept >>= 1;
        ++exponent;
    }
    return std::ldexp(static_cast<long double>(static_cast<std::uint64_t>(kept)), exponent);
}

// significand x 2^binaryExponent x 10^decimalExponent, rounded once.
long double exactlyScaled(std::uint64_t significand, int binaryExponent, int decimalExponent) {
    if (decimalExponent >= 0) {
        // The product is a whole number: keep its top 64 bits.
        Limbs product = powerOfFive(decimalExponent);
        multiplyBySmall(product, significand);
        const int length = bitLength(product);
        const int exponent = binaryExponent + decimalExponent;
        if (length <= 64) return std::ldexp(static_cast<long double>(product[0]), exponent);
        const int dropped = length - 64;
        return roundedToExtended(limbBitsFrom(product, dropped), bitAt(product, dropped - 1),
                                 anyBitBelow(product, dropped - 1), exponent + dropped);
    }
    // Divide by 5^n with enough quotient bits for the significand and the
    // round bit; the remainder says whether anything lies below them.
    const int n = -decimalExponent;
    const Limbs divisor = powerOfFive(n);
    const int shift = bitLength(divisor) - std::bit_width(significand) + 65;  // quotient in (2^64, 2^66)
    Limbs remainder = shiftedLeft(Limbs{significand}, shift);
    Limbs step = shiftedLeft(divisor, 65);
    Uint128 quotient = 0;
    for (int bit = 65; bit >= 0; --bit) {
        if (!lessThan(remainder, step)) {
            subtract(remainder, step);
            quotient |= Uint128{1} << bit;
        }
        shiftRightByOne(step);
    }
    const bool inexact = !remainder.empty();
    const int dropped = (quotient >> 65) != 0 ? 2 : 1;
    const bool roundBit = ((quotient >> (dropped - 1)) & 1U) != 0;
    const bool sticky = inexact || (dropped == 2 && (quotient & 1U) != 0);
    return roundedToExtended(quotient >> dropped, roundBit, sticky, binaryExponent - n - shift + dropped);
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
    if (!std::isfinite(stored)) raiseFailure(failure::overflow, where);
    return stored;
}

float storeSingle(double value, std::source_location where) {
    const float stored = static_cast<float>(value);
    if (!std::isfinite(stored)) raiseFailure(failure::overflow, where);
    return stored;
}

double roundToDouble(Extended value) { return static_cast<double>(raw(value)); }

Extended scaleByPowerOfTen(Extended mantissa, int exponent) {
    const long double m = raw(mantissa);
    if (m == 0.0L || exponent == 0 || !std::isfinite(m)) return mantissa;
    if (exponent >= -largestExactPowerOfTen && exponent <= largestExactPowerOfTen) {
        const long double power = exactPowersOfTen[static_cast<std::size_t>(exponent < 0 ? -exponent : exponent)];
        return ExtendedAccess::make(exponent < 0 ? m / power : m * power);
    }
    int binaryExponent = 0;
    const long double fraction = std::frexp(std::fabs(m), &binaryExponent);  // in [0.5, 1)
    const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    binaryExponent -= 64;
    // Far outside the extended range the exact work would be wasted: the
    // result is infinite or zero (log10 of the value is within 1 of this).
    const double decimalMagnitude = (binaryExponent + 64) * 0.30102999566398120 + exponent;
    long double scaled = 0.0L;
    if (decimalMagnitude > 4940.0) {
        scaled = std::numeric_limits<long double>::infinity();
    } else if (decimalMagnitude > -4960.0) {
        scaled = exactlyScaled(significand, binaryExponent, exponent);
    }
    return ExtendedAccess::make(std::signbit(m) ? -scaled : scaled);
}

std::int16_t roundToInteger(Extended value, std::source_location where) {
    const long double rounded = std::nearbyint(raw(value));  // the mode is to nearest, ties to even
    if (!(rounded >= -32768.0L && rounded <= 32767.0L)) raiseFailure(failure::overflow, where);
    return static_cast<std::int16_t>(rounded);
}

Extended integerToReal(std::int16_t value) { return ExtendedAccess::make(static_cast<long double>(value)); }

bool setUpNumericMode() {
#if defined(__i386__) || defined(__x86_64__)
    // Full 64-bit significand in the x87 unit, which does the extended
    // arithmetic; exceptions stay masked because every operation is checked.
    // The control word by hand: glibc and the Windows runtime name it
    // differently, and the x64 Windows runtime ignores precision requests.
    std::uint16_t control = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(control));
    control = static_cast<std::uint16_t>(control | 0x300);  // precision control 11: 64-bit significand
    __asm__ __volatile__("fldcw %0" : : "m"(control));
#endif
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
