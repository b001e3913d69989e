// The number item: the text in which a single value is printed in a line.
// Digit generation works on the float's exact value in integer arithmetic;
// the layout step only sees the resulting digits and their place.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "numeric/number_item.hpp"
#include "numeric/run_failure.hpp"
#include "numeric/wide_unsigned.hpp"

namespace veltrane {
namespace {

// ---- Exact digit generation ----------------------------------------------

// A decimal prefix of a value: digits read as a whole number, times
// 10^lastDigitPlace; the digits after it are cut off, not rounded.
struct DecimalDigits {
    std::uint64_t digits = 0;
    int lastDigitPlace = 0;
};

constexpr std::uint64_t tenToThe(int n) {
    std::uint64_t power = 1;
    for (; n > 0; --n) power *= 10;
    return power;
}

// Three 64-bit limbs, least significant first: wide enough for a 24-bit
// significand times 5^61, the most the smallest subnormal needs.
using Wide = std::array<std::uint64_t, 3>;

constexpr int largestFivePower = 61;
constexpr int largestFivePowerIn64Bits = 27;

constexpr std::array<Wide, largestFivePower + 1> powersOfFive = [] {
    std::array<Wide, largestFivePower + 1> powers{};
    Wide power{1, 0, 0};
    for (auto& p : powers) {
        p = power;
        multiplyLimbs(power, 5);
    }
    return powers;
}();

// floor(significand x 2^binaryExponent x 10^scale), known to lie below 10^18.
std::uint64_t scaledDown(std::uint32_t significand, int binaryExponent, int scale) {
    if (scale < 0) {
        // A large whole value over 10^-scale = 2^-scale x 5^-scale: the shift
        // takes the two part, one division step the five part (5^22 at most,
        // for the largest single), as the quotient fits 64 bits.
        const Uint128 whole = Uint128{significand} << binaryExponent;
        return divideWide(whole >> -scale, powersOfFive[static_cast<std::size_t>(-scale)][0]).quotient;
    }
    // 10^scale = 5^scale x 2^scale: multiply by the five part, shift by the rest.
    const int shift = binaryExponent + scale;
    if (scale <= largestFivePowerIn64Bits) {
        // The usual values (from about 10^-11 up): the product fits 128 bits.
        const Uint128 product = multiplyWide(significand, powersOfFive[static_cast<std::size_t>(scale)][0]);
        return lowHalf(shift >= 0 ? product << shift : product >> -shift);
    }
    Wide product = powersOfFive[static_cast<std::size_t>(scale)];
    multiplyLimbs(product, significand);  // no carry: the limbs hold 24 bits times 5^61
    if (shift >= 0) return product[0] << shift;
    return limbBitsFrom(product, -shift);
}

// The first 17 significant digits of significand x 2^binaryExponent, exactly,
// cut after the 17th (that digit alone settles the half-up rounding at the 16th).
DecimalDigits leadingDigitsOf(std::uint32_t significand, int binaryExponent) {
    // floor(log2 of the value), then floor(log10) is this estimate or one more.
    const int log2Floor = std::bit_width(significand) - 1 + binaryExponent;
    const int log10Estimate = (log2Floor * 78913) >> 18;  // floor(log2Floor x log10(2)), exact in this range
    int scale = 16 - log10Estimate;
    std::uint64_t digits = scaledDown(significand, binaryExponent, scale);
    if (digits >= tenToThe(17)) {  // the estimate was one short: 18 digits came out
        digits /= 10;
        --scale;
    }
    return {digits, -scale};
}

// ---- Rounding to the item's digits ---------------------------------------

// 16 digits rounded half up, then 7 digits decided by the 8th digit alone.
DecimalDigits itemDigitsOf(DecimalDigits seventeen) {
    std::uint64_t sixteen = seventeen.digits / 10 + (seventeen.digits % 10 >= 5 ? 1 : 0);
    int place = seventeen.lastDigitPlace + 1;
    if (sixteen == tenToThe(16)) {
        sixteen = tenToThe(15);
        ++place;
    }
    std::uint64_t seven = sixteen / tenToThe(9);
    place += 9;
    if ((sixteen / tenToThe(8)) % 10 >= 5 && ++seven == tenToThe(7)) {
        seven = tenToThe(6);
        ++place;
    }
    // Up to six trailing zeros, four, two and one at a time.
    for (const int zeros : {4, 2, 1}) {
        if (seven % tenToThe(zeros) == 0) {
            seven /= tenToThe(zeros);
            place += zeros;
        }
    }
    return {seven, place};
}

// ---- Layout ----------------------------------------------------------------

// Plain notation only while the last digit stays within seven places of the
// point and at most seven digits stand in front of it; otherwise exponent form.
bool usesPlainNotation(int lastDigitPlace, int digitsInFront) {
    return lastDigitPlace >= -7 && lastDigitPlace <= 7 && digitsInFront <= 7;
}

// "00" to "99".
constexpr std::array<std::array<char, 2>, 100> digitPairs = [] {
    std::array<std::array<char, 2>, 100> pairs{};
    for (std::size_t i = 0; i < pairs.size(); ++i)
        pairs[i] = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)};
    return pairs;
}();

int digitCount(std::uint64_t digits) {
    int n = 1;
    while (n < 7 && digits >= tenToThe(n)) ++n;
    return n;
}

// The item of `digits` (1 to 7 of them, no trailing zero) x 10^x.
NumberItem layOutNumberItem(bool negative, std::uint64_t digitValue, int x) {
    NumberItem item;
    char* out = item.text.data();
    // The digits as characters, most significant first: eight places with
    // leading zeros, two at a time, the last n of them the digits.
    const int n = digitCount(digitValue);
    const auto high = static_cast<std::uint32_t>(digitValue / 10000);
    const auto low = static_cast<std::uint32_t>(digitValue % 10000);
    char places[8];
    std::memcpy(places, digitPairs[high / 100].data(), 2);
    std::memcpy(places + 2, digitPairs[high % 100].data(), 2);
    std::memcpy(places + 4, digitPairs[low / 100].data(), 2);
    std::memcpy(places + 6, digitPairs[low % 100].data(), 2);
    const char* const digits = places + (8 - n);
    const auto putZeros = [&](int count) {
        for (; count > 0; --count) *out++ = '0';
    };
    const auto putDigits = [&](int from, int to) {
        for (int i = from; i < to; ++i) *out++ = digits[i];
    };

    *out++ = negative ? '-' : ' ';
    const int k = x + n;
    if (usesPlainNotation(x, k)) {
        if (k >= n) {
            putDigits(0, n);
            putZeros(k - n);
        } else if (k > 0) {
            putDigits(0, k);
            *out++ = '.';
            putDigits(k, n);
        } else {
            *out++ = '.';
            putZeros(-k);
            putDigits(0, n);
        }
    } else {
        *out++ = digits[0];
        if (n > 1) {
            *out++ = '.';
            putDigits(1, n);
        }
        const int power = x + n - 1;
        const int magnitude = power < 0 ? -power : power;
        *out++ = 'E';
        *out++ = power < 0 ? '-' : '+';
        *out++ = static_cast<char>('0' + magnitude / 10);
        *out++ = static_cast<char>('0' + magnitude % 10);
    }
    *out++ = ' ';
    item.length = static_cast<std::size_t>(out - item.text.data());
    return item;
}

// The sign and the item's digits of a stored value; zero is the digit 0.
struct ItemDigits {
    bool negative = false;
    DecimalDigits digits;
};

ItemDigits itemDigitsOfValue(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const bool negative = (bits >> 31) != 0;
    const std::uint32_t biasedExponent = (bits >> 23) & 0xFFU;
    const std::uint32_t fraction = bits & 0x7FFFFFU;
    // Stored values are always finite: storing an infinity fails first.
    if (biasedExponent == 0xFFU) raiseFailure(failure::overflow, RaiseSite::numberItemValue);
    if (biasedExponent == 0 && fraction == 0) return {false, {0, 0}};

    const std::uint32_t significand = biasedExponent == 0 ? fraction : (fraction | 0x800000U);
    const int binaryExponent = biasedExponent == 0 ? -149 : static_cast<int>(biasedExponent) - 150;
    return {negative, itemDigitsOf(leadingDigitsOf(significand, binaryExponent))};
}

}  // namespace

DecimalForm decimalFormOf(float value) {
    const ItemDigits item = itemDigitsOfValue(value);
    return {item.negative, std::to_string(item.digits.digits), item.digits.lastDigitPlace};
}

NumberItem numberItemOf(float value) {
    const ItemDigits item = itemDigitsOfValue(value);
    return layOutNumberItem(item.negative, item.digits.digits, item.digits.lastDigitPlace);
}

std::string formatNumberItem(float value) { return std::string(numberItemOf(value).view()); }

}  // namespace veltrane
