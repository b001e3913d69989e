// The text-to-number rule: the value of an answer as the user typed it.
// The decimal value is formed in extended precision and rounded once to a
// double; prefixed whole numbers (&H, &O, &) take the 16- or 32-bit reading.
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <optional>
#include <string_view>

#include "numeric/text_to_number.hpp"
#include "numeric/real_number.hpp"
#include "numeric/run_failure.hpp"

namespace veltrane {
namespace {

// Characters after the skipped leading blanks (after the prefix, for a
// prefixed whole number) that can take part in a number.
constexpr std::size_t longestNumber = 255;
// Digits beyond these still raise the magnitude but count as zeros.
constexpr int significantDigitsUsed = 18;
constexpr int largestExponent = 32767;

constexpr int endOfText = -1;

// Inside a decimal number a carriage return is skipped as well.
bool isBlankInNumber(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isDecimalDigit(int c) { return c >= '0' && c <= '9'; }
bool isExponentLetter(int c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// The value of a digit in `base` (8 or 16), or -1 for any other character.
int digitValue(char c, unsigned base) {
    if (c >= '0' && c <= '7') return c - '0';
    if (base == 8) return -1;
    if (c >= '8' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void checkTypeMark(int mark, bool whole, double value, RaiseSite where) {
    if (mark != '%' && mark != '&') return;  // "#" and "!" fit any number; anything else is no mark
    const bool fits = mark == '%' ? value >= -32768.0 && value <= 32767.0
                                  : value >= -2147483648.0 && value <= 2147483647.0;
    if (!whole || !fits) raiseFailure(failure::typeMismatch, where);
}

// ---- Decimal numbers --------------------------------------------------------

// Reads a decimal number from the start of `text`, skipping blanks wherever
// they stand.
double decimalNumber(std::string_view text, RaiseSite where) {
    std::size_t at = 0;
    auto next = [&]() -> int {
        while (at < text.size() && isBlankInNumber(text[at])) ++at;
        return at < text.size() ? static_cast<unsigned char>(text[at]) : endOfText;
    };

    bool negative = false;
    if (const int c = next(); c == '+' || c == '-') {
        negative = c == '-';
        ++at;
    }

    // Mantissa: the significant digits as a whole number, and the power of
    // ten its last digit stands for.
    std::uint64_t mantissa = 0;
    int digitsUsed = 0;
    int scale = 0;
    bool anyDigit = false;
    bool point = false;
    for (int c = next();; c = next()) {
        if (isDecimalDigit(c)) {
            anyDigit = true;
            if (mantissa == 0 && c == '0') {  // a leading zero carries no weight
                if (point) --scale;
            } else if (digitsUsed < significantDigitsUsed) {
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
                ++digitsUsed;
                if (point) --scale;
            } else if (!point) {
                ++scale;
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        ++at;
    }

    bool exponentLetter = false;
    int exponent = 0;
    if (isExponentLetter(next())) {
        exponentLetter = true;
        ++at;
        bool negativeExponent = false;
        if (const int c = next(); c == '+' || c == '-') {
            negativeExponent = c == '-';
            ++at;
        }
        for (int c = next(); isDecimalDigit(c); c = next()) {
            exponent = std::min(exponent * 10 + (c - '0'), largestExponent);
            ++at;
        }
        if (negativeExponent) exponent = -exponent;
    }

    if (!anyDigit) return 0.0;  // no number: whatever sign, exponent or mark it carries

    double value = 0.0;
    if (mantissa != 0) {
        value = roundToDouble(scaleByPowerOfTen(Extended(mantissa), exponent + scale));
        if (value >= DBL_MAX) raiseFailure(failure::overflow, where);
        if (negative && value != 0.0) value = -value;  // a zero, even an underflowed one, is +0
    }
    checkTypeMark(next(), !point && !exponentLetter, value, where);
    return value;
}

// ---- Prefixed whole numbers -------------------------------------------------

// Reads the number after a "&": &H hexadecimal, &O or a bare & octal.
double prefixedWholeNumber(std::string_view text, RaiseSite where) {
    unsigned base = 8;
    if (!text.empty() && (text.front() == 'H' || text.front() == 'h')) {
        base = 16;
        text.remove_prefix(1);
    } else if (!text.empty() && (text.front() == 'O' || text.front() == 'o')) {
        text.remove_prefix(1);
    }
    text = text.substr(0, std::min(text.size(), longestNumber));

    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // Digits beyond 32 bits shift out at the top.
    std::uint32_t digits = 0;
    for (; at < text.size(); ++at) {
        const int digit = digitValue(text[at], base);
        if (digit < 0) break;
        digits = digits * base + static_cast<std::uint32_t>(digit);
    }
    if (negative) digits = 0U - digits;

    const int mark = at < text.size() ? static_cast<unsigned char>(text[at]) : endOfText;
    const auto wide = static_cast<std::int32_t>(digits);
    // Below 65536 the number is a 16-bit one, unless a "&" mark asks for 32 bits.
    const std::int32_t value = (digits < 65536U && mark != '&') ? static_cast<std::int16_t>(digits) : wide;
    checkTypeMark(mark, true, value, where);
    return value;
}

// The usual answer, read at once: digits with at most one point among them
// (at most 18 significant), and perhaps an exponent letter with its sign and
// digits, nothing else. None for any other text, which the full rule reads.
std::optional<double> plainDecimal(std::string_view text) {
    std::uint64_t mantissa = 0;
    int digitsUsed = 0;
    int scale = 0;
    bool point = false;
    bool anyDigit = false;
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (isDecimalDigit(c)) {
            anyDigit = true;
            if (mantissa == 0 && c == '0') {
                if (point) --scale;
                continue;
            }
            if (digitsUsed == significantDigitsUsed) return std::nullopt;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            ++digitsUsed;
            if (point) --scale;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit) return std::nullopt;
    int exponent = 0;
    if (at < text.size()) {
        if (!isExponentLetter(text[at])) return std::nullopt;
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) negativeExponent = text[at++] == '-';
        for (; at < text.size(); ++at) {
            if (!isDecimalDigit(text[at])) return std::nullopt;
            exponent = std::min(exponent * 10 + (text[at] - '0'), largestExponent);
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (mantissa == 0) return 0.0;
    // A whole number below 2^53 is its own double, as its extended value
    // rounds to.
    constexpr std::uint64_t exactInDouble = std::uint64_t{1} << 53;
    if (exponent + scale == 0 && mantissa < exactInDouble) return static_cast<double>(mantissa);
    const double value = roundToDouble(scaleByPowerOfTen(Extended(mantissa), exponent + scale));
    if (value >= DBL_MAX) return std::nullopt;  // the full rule reports it
    return value;
}

}  // namespace

double textToNumber(std::string_view text, RaiseSite where) {
    while (!text.empty() && isLeadingBlank(text.front())) text.remove_prefix(1);
    if (text.size() <= longestNumber) {
        if (const std::optional<double> value = plainDecimal(text)) return *value;
    }
    if (!text.empty() && text.front() == '&') return prefixedWholeNumber(text.substr(1), where);
    return decimalNumber(text.substr(0, std::min(text.size(), longestNumber)), where);
}

}  // namespace veltrane
