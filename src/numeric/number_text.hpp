#pragma once
// Numbers to text and text to numbers, exactly as the user sees them.
#include <cstdint>
#include <string>
#include <string_view>

#include "numeric/raise_sites.hpp"

namespace veltrane {

// The decimal shape of a value in a number item: magnitude = digits x 10^exponent.
struct DecimalForm {
    bool negative = false;
    std::string digits;  // 1 to 7 digits, no trailing zero; zero is "0"
    int exponent = 0;    // power of ten of the last digit
    friend bool operator==(const DecimalForm&, const DecimalForm&) = default;
};

DecimalForm decimalFormOf(float value);

// The item text of a single value: sign position, digits in plain or
// exponent notation, one trailing blank (3 to 14 characters).
std::string formatNumberItem(float value);

// Blanks that answers and numbers may begin with, and that separate the
// values of an answer: space, tab and line feed (typing cannot put the last
// two in, but redirected input can).
constexpr bool isLeadingBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The text-to-number rule. Gives 0 for text that holds no number; fails with
// "Overflow" or "Type mismatch".
double textToNumber(std::string_view text, RaiseSite where);

}  // namespace veltrane
