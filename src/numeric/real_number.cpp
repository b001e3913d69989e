#include "numeric/real_number.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "numeric/exact_scaling.hpp"
#include "numeric/run_failure.hpp"

#ifndef VELTRANE_EXTENDED_IN_SOFTWARE
#include <cfenv>
#include <cmath>
#include <limits>
static_assert(std::numeric_limits<long double>::digits == 64, "the x87 format has a 64-bit significand");
#endif

namespace veltrane {

namespace {
// The magnitude of a finite, nonzero value: significand (top bit set) x 2^exponent.
struct Magnitude {
    std::uint64_t significand = 0;
    int exponent = 0;
};
}  // namespace

void raiseArithmeticFailure(bool divisionByZero) {
    // One site for every operator, the same in both formats.
    raiseFailure(divisionByZero ? failure::divisionByZero : failure::overflow, RaiseSite::arithmetic);
}

// ---- The format's own steps --------------------------------------------------

struct ExtendedSteps {
#ifdef VELTRANE_EXTENDED_IN_SOFTWARE

    static double toDouble(Extended value) { return softToDouble(value.value_); }
    static Extended roundedToWhole(Extended value) { return Extended(softRoundToWhole(value.value_)); }

    static std::optional<Magnitude> magnitudeOf(Extended value) {
        const SoftExtended v = value.value_;
        const int biased = v.signAndExponent & 0x7FFF;
        if (v.significand == 0 || biased == 0x7FFF) return std::nullopt;
        const int shift = std::countl_zero(v.significand);  // subnormals move up to the top bit
        return Magnitude{v.significand << shift, (biased == 0 ? 1 : biased) - 16383 - 63 - shift};
    }

    // significand x 2^exponent, rounded once; infinite beyond the range.
    static Extended scaledByPowerOfTwo(std::uint64_t significand, int exponent) {
        return Extended(softLoadExponent(softFromUnsigned(significand), exponent));
    }

#else

    static double toDouble(Extended value) { return static_cast<double>(value.value_); }

    // The mode is to nearest, ties to even, so the unit's own rounding to a
    // whole number is the right one, without saving and restoring the
    // floating-point environment as nearbyint does.
    static Extended roundedToWhole(Extended value) {
#if defined(__i386__) || defined(__x86_64__)
        long double whole = value.value_;
        __asm__("frndint" : "+t"(whole));
        return Extended(whole);
#else
        return Extended(std::rint(value.value_));
#endif
    }

    static std::optional<Magnitude> magnitudeOf(Extended value) {
        const long double v = value.value_;
        if (v == 0.0L || !std::isfinite(v)) return std::nullopt;
        int exponent = 0;
        const long double fraction = std::frexp(std::fabs(v), &exponent);  // in [0.5, 1)
        return Magnitude{static_cast<std::uint64_t>(std::ldexp(fraction, 64)), exponent - 64};
    }

    static Extended scaledByPowerOfTwo(std::uint64_t significand, int exponent) {
        return Extended(std::ldexp(static_cast<long double>(significand), exponent));
    }

#endif
};

namespace {

// ---- Powers of ten ---------------------------------------------------------------
// 10^0 to 10^27 fit a 64-bit significand exactly (5^27 < 2^64), so scaling
// by them is one correctly rounded multiplication or division. Larger powers
// are not exact, so those scalings are done in exact integer arithmetic and
// rounded once.

constexpr int largestExactPowerOfTen = 27;

const std::array<Extended, largestExactPowerOfTen + 1> exactPowersOfTen = [] {
    std::array<Extended, largestExactPowerOfTen + 1> powers{};
    std::uint64_t fivePower = 1;
    for (int n = 0; n <= largestExactPowerOfTen; ++n, fivePower *= 5) {
        powers[static_cast<std::size_t>(n)] = ExtendedSteps::scaledByPowerOfTwo(fivePower, n);
    }
    return powers;
}();

}  // namespace

// ---- The numeric rules, the same in both formats ----------------------------------

double roundToDouble(Extended value) { return ExtendedSteps::toDouble(value); }

Extended scaleByPowerOfTen(Extended mantissa, int exponent) {
    if (exponent == 0) return mantissa;
    if (exponent >= -largestExactPowerOfTen && exponent <= largestExactPowerOfTen) {
        const Extended power = exactPowersOfTen[static_cast<std::size_t>(exponent < 0 ? -exponent : exponent)];
        return exponent < 0 ? mantissa / power : mantissa * power;
    }
    const std::optional<Magnitude> magnitude = ExtendedSteps::magnitudeOf(mantissa);
    if (!magnitude) return mantissa;  // zero (or not finite)
    // Far outside the extended range the exact work would be wasted: the
    // result is infinite or zero (log10 of the value is within 1 of this).
    const double decimalMagnitude = (magnitude->exponent + 64) * 0.30102999566398120 + exponent;
    Extended scaled;
    if (decimalMagnitude > 4940.0) {
        scaled = ExtendedSteps::scaledByPowerOfTwo(std::uint64_t{1} << 63, 1 << 15);  // infinite
    } else if (decimalMagnitude > -4960.0) {
        const ScaledSignificand exact = exactlyScaled(magnitude->significand, magnitude->exponent, exponent);
        scaled = ExtendedSteps::scaledByPowerOfTwo(exact.significand, exact.exponent);
    }
    return mantissa < Extended() ? -scaled : scaled;
}

std::int16_t roundToInteger(Extended value, RaiseSite where) {
    const Extended rounded = ExtendedSteps::roundedToWhole(value);
    if (!(rounded >= Extended(std::int64_t{-32768}) && rounded <= Extended(std::int64_t{32767}))) {
        raiseFailure(failure::overflow, where);
    }
    return static_cast<std::int16_t>(ExtendedSteps::toDouble(rounded));
}


bool setUpNumericMode() {
#if !defined(VELTRANE_EXTENDED_IN_SOFTWARE)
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
#else
    return true;
#endif
}

}  // namespace veltrane
