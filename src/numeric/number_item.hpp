#pragma once
// Numbers to text, exactly as the user sees them: the number item.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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
struct NumberItem {
    static constexpr std::size_t longest = 14;
    std::array<char, 16> text;  // the first `length` are the item
    std::size_t length = 0;
    std::string_view view() const { return {text.data(), length}; }
};
NumberItem numberItemOf(float value);
std::string formatNumberItem(float value);

}  // namespace veltrane
