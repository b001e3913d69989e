/*
 * Turns typed resistances and percentages into singles, and singles back into plain numbers or
 * markings. Reading a resistance strips a unit, scans left to right for whole digits, a point and
 * either an exponent or a multiplier letter, judges the size from the digits alone, and only then
 * converts. Text that fails a check leaves by a thrown QueryRefusal that quotes it through
 * quotedText. Writing starts from numberItemOf or decimalFormOf and only rearranges their
 * characters, doing no arithmetic on the value itself.
 */
#include "calculator/resistance_text.hpp"

#include <cmath>
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string>

#include "calculator/query_refusal.hpp"
#include "console/outside_text.hpp"
#include "numeric/number_item.hpp"
#include "numeric/text_to_number.hpp"
#include "numeric/real_number.hpp"

namespace veltrane {
namespace {

constexpr std::size_t longestValue = 64;
constexpr std::size_t longestQuoted = 40;
constexpr RaiseSite site = RaiseSite::resistanceValue;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The unit a value may end with: ohm, ohms (any case), or the sign as Greek
// capital omega or as the ohm sign.
std::string_view withoutUnit(std::string_view text) {
    // A text ending in a digit has no unit, so plain numbers skip the suffix tests.
    if (!text.empty() && isDigit(text.back())) return text;
    for (std::string_view sign : {std::string_view("\xCE\xA9"), std::string_view("\xE2\x84\xA6")}) {
        if (text.ends_with(sign)) return text.substr(0, text.size() - sign.size());
    }
    for (std::string_view word : {std::string_view("ohms"), std::string_view("ohm")}) {
        if (text.size() < word.size()) continue;
        const std::string_view end = text.substr(text.size() - word.size());
        bool same = true;
        // Setting bit 0x20 folds an ASCII capital to its small letter, so OHM, Ohm and ohm match
        // alike.
        for (std::size_t i = 0; i < word.size(); ++i) same = same && (end[i] | 0x20) == word[i];
        if (same) return text.substr(0, text.size() - word.size());
    }
    return text;
}

// The power of ten a multiplier letter stands for at `text`, and how many
// characters it takes; none for a character that is no such letter.
struct Multiplier {
    int power;
    std::size_t length;
};
std::optional<Multiplier> multiplierAt(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Tested before the single letters: otherwise the M of Meg would match alone and leave "eg"
    // unread, which resistanceFrom refuses.
    if (text.starts_with("meg") || text.starts_with("Meg") || text.starts_with("MEG")) return Multiplier{6, 3};
    switch (text.front()) {
        case 'R': case 'r': return Multiplier{0, 1};
        case 'k': case 'K': return Multiplier{3, 1};
        case 'M': return Multiplier{6, 1};
        case 'G': return Multiplier{9, 1};
        default: return std::nullopt;
    }
}

[[noreturn]] void refuse(std::string_view role, std::string_view text, std::string_view why,
                         std::string_view forms = {}) {
    throw QueryRefusal{std::string(role) + " " + quotedText(text) + " " + std::string(why) + std::string(forms)};
}

// Digits, then the place of the leading nonzero digit (its power of ten,
// taking the point after `whole`), or none when every digit is zero.
std::optional<int> leadingPower(std::string_view whole, std::string_view fraction) {
    // 4700 gives 3; 0047 gives 1, since leading zeros are skipped.
    for (std::size_t i = 0; i < whole.size(); ++i)
        if (whole[i] != '0') return static_cast<int>(whole.size() - i) - 1;
    // Reached when the whole part is empty or all zeros: the fraction 05 gives -2.
    for (std::size_t i = 0; i < fraction.size(); ++i)
        if (fraction[i] != '0') return -static_cast<int>(i) - 1;
    return std::nullopt;
}

}  // namespace

std::string quotedText(std::string_view text) {
    const std::string_view shown = leadingPart(text, longestQuoted);
    // Equal sizes mean nothing was cut. Otherwise the byte count given is that of the whole text,
    // not of the part shown.
    if (shown.size() == text.size()) return "'" + withControlsShown(text) + "'";
    return "'" + withControlsShown(shown) + "...' (" + std::to_string(text.size()) + " bytes)";
}

float resistanceFrom(std::string_view text, std::string_view role) {
    constexpr std::string_view forms = "is not a resistance: write ";
    // This limit also bounds what is later copied into `spelled`.
    if (text.size() > longestValue) refuse(role, text, "is too long for a resistance");
    const std::string_view value = withoutUnit(text);

    std::size_t at = 0;
    auto digitsFrom = [&] {
        const std::size_t start = at;
        while (at < value.size() && isDigit(value[at])) ++at;
        return value.substr(start, at - start);
    };
    std::string_view whole = digitsFrom();
    std::string_view fraction;
    int power = 0;
    bool point = false;
    std::optional<Multiplier> letter;
    if (at < value.size() && value[at] == '.') {
        ++at;
        point = true;
        fraction = digitsFrom();
    }
    if (at < value.size() && (value[at] == 'e' || value[at] == 'E')) {
        // An exponent: digits after an optional sign, as many as the number needs.
        ++at;
        bool negative = false;
        if (at < value.size() && (value[at] == '+' || value[at] == '-')) negative = value[at++] == '-';
        const std::string_view exponent = digitsFrom();
        if (exponent.empty()) refuse(role, text, forms, acceptedResistanceForms);
        // Growth stops once the power reaches 1000, so a long exponent cannot overflow the int:
        // 9999 is the most it reaches. With at most 64 characters in the text, a power that large
        // still fails the range checks below, whatever its sign.
        for (char c : exponent) power = power < 1000 ? power * 10 + (c - '0') : power;
        if (negative) power = -power;
    } else if (at < value.size()) {
        letter = multiplierAt(value.substr(at));
        if (!letter) {
            if (value[at] == 'm') refuse(role, text, "has a lone m, which reads as milli or mega: write M or meg for megohms");
            refuse(role, text, forms, acceptedResistanceForms);
        }
        // For 4k7 this leaves 7 as the fraction and 3 as the power. After a point the fraction is
        // already taken, so 4.7k5 keeps its 5 unread and is refused below.
        at += letter->length;
        power = letter->power;
        // The letter in place of the decimal point: the digits after it are the fraction.
        if (!point) fraction = digitsFrom();
    }
    // Refuses leftovers such as the x of 4k7x, and texts without digits, such as an empty one or a
    // lone k. One side may be empty: R11 has only a fraction.
    if (at != value.size() || (whole.empty() && fraction.empty())) refuse(role, text, forms, acceptedResistanceForms);

    const std::optional<int> leading = leadingPower(whole, fraction);
    if (!leading) refuse(role, text, "is no resistance above zero");
    // Far outside the single range either way: said before the conversion could fail.
    if (*leading + power > 38) refuse(role, text, "is too large for a resistance");
    // Half the smallest single is about 7E-46, so a leading power of -46 may still round up to a
    // value. The zero test after storing settles those.
    if (*leading + power < -46) refuse(role, text, "is too small for a resistance");

    // The same digits with the letter as a power of ten, for the screens' own
    // conversion: 4k7 becomes 4.7E3, which is exactly what 4700 is.
    // Plain ohms are that already.
    std::string_view digits = value;
    // Room for the digits of the longest text plus the point, the E and a one-digit power.
    char spelled[longestValue + 16];
    // 470R becomes 470.E0 and R11 becomes .11E0.
    if (letter) {
        char* end = std::copy(whole.begin(), whole.end(), spelled);
        *end++ = '.';
        end = std::copy(fraction.begin(), fraction.end(), end);
        *end++ = 'E';
        end = std::to_chars(end, spelled + sizeof spelled, power).ptr;
        digits = std::string_view(spelled, static_cast<std::size_t>(end - spelled));
    }
    const double number = textToNumber(digits, site);
    // 3.5E38 has a leading power of 38 and passes the check above, yet exceeds the largest single,
    // about 3.4E38. It is refused here, before storeSingle is given it.
    if (std::isinf(static_cast<float>(number))) refuse(role, text, "is too large for a resistance");
    const float stored = storeSingle(number, site);
    if (stored == 0.0f) refuse(role, text, "is too small for a resistance");
    return stored;
}

float percentageFrom(std::string_view text, std::string_view role) {
    std::string_view digits = text;
    if (digits.ends_with('%')) digits.remove_suffix(1);
    const std::size_t point = digits.find('.');
    // Digits with at most one point, and at least one digit, in 20 characters or fewer. A sign, an
    // exponent or a second % fails, and such text is not converted.
    const bool plain = digits.find_first_not_of("0123456789.") == std::string_view::npos &&
                       digits.find_first_of("0123456789") != std::string_view::npos &&
                       (point == std::string_view::npos || digits.find('.', point + 1) == std::string_view::npos) &&
                       digits.size() <= 20;
    const float value = plain ? storeSingle(textToNumber(digits, site), site) : -1.0f;
    // Compared after storing, so the limit applies to the single and not to the digits typed.
    if (!plain || !(value < 100.0f)) {
        throw QueryRefusal{std::string(role) + " " + quotedText(text) + " is no percentage from 0 to below 100"};
    }
    return value;
}

void appendScreenNumber(std::string& out, float value) {
    const NumberItem item = numberItemOf(value);
    const std::string_view text = item.view();
    // A leading blank stands where a minus would be and is skipped; a minus is kept. The last
    // character, the item's trailing blank, is dropped in both cases.
    const std::size_t start = text.front() == ' ' ? 1 : 0;
    out.append(text.substr(start, text.size() - 1 - start));
}

void appendDataNumber(std::string& out, float value) {
    const NumberItem item = numberItemOf(value);
    const std::string_view text = item.view();
    if (text.front() == '-') out.push_back('-');
    // JSON needs a digit before the point. The first character is the sign's place, so " .11 "
    // becomes 0.11 and "-.5 " becomes -0.5.
    if (text[1] == '.') out.push_back('0');
    out.append(text.substr(1, text.size() - 2));
}

std::string screenNumber(float value) {
    std::string text;
    appendScreenNumber(text, value);
    return text;
}

std::string dataNumber(float value) {
    std::string text;
    appendDataNumber(text, value);
    return text;
}

std::string markingOf(float value) {
    const DecimalForm form = decimalFormOf(value);
    const int digitCount = static_cast<int>(form.digits.size());
    const int leading = form.exponent + digitCount - 1;
    const char letters[] = {'R', 'k', 'M', 'G'};
    // Values below one ohm stay with R, and those from 1000G up stay with G, as there is no larger
    // letter.
    const int group = leading < 0 ? 0 : std::min(leading / 3, 3);
    const int shift = form.exponent - 3 * group;  // the digits' last place, in units of the letter
    std::string marking;
    // Digits 301 with exponent 1 have leading power 3, so group 1 and shift -2: one digit goes
    // before the letter, giving 3k01. Digit 2 with exponent 2 has shift 2 and gives 200R.
    if (shift >= 0) {
        marking = form.digits + std::string(static_cast<std::size_t>(shift), '0') + letters[group];
    } else if (digitCount + shift > 0) {
        const auto front = static_cast<std::size_t>(digitCount + shift);
        marking = form.digits.substr(0, front) + letters[group] + form.digits.substr(front);
    } else {
        // No digit stands before the letter. Digits 11 with exponent -2 give R11; with exponent -3
        // one zero is filled in, giving R011.
        marking = std::string(1, letters[group]) + std::string(static_cast<std::size_t>(-(digitCount + shift)), '0') +
                  form.digits;
    }
    return (form.negative ? "-" : "") + marking;
}

}  // namespace veltrane
