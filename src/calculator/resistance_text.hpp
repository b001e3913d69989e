#pragma once
// Resistances as people write them: plain ohms (4700, 4.7e3) and resistor
// markings (4k7, 4.7k, 2M2, 470R, 4R7, 1G, 1meg, 4k7ohm), to the single
// the screens make of the same digits; and back, as the screens write a
// number and as a marking.
#include <string>
#include <string_view>

namespace veltrane {

// The accepted forms, as the refusals name them.
inline constexpr std::string_view acceptedResistanceForms =
    "ohms (4700, 4.7e3) or a marking (4k7, 4.7k, 2M2, 1M, 1meg, 470R, 4R7, 1G)";

// The value of `text`, a positive resistance within the single range.
// Raises QueryRefusal, naming `role` ("DESIRED", "--stock") and the text.
float resistanceFrom(std::string_view text, std::string_view role);

// A percentage from 0 up to below 100, plain decimal, a % after it allowed.
float percentageFrom(std::string_view text, std::string_view role);

// The text as a refusal quotes it: control bytes shown, a long one cut.
std::string quotedText(std::string_view text);

// The screens' number text of a value, without the item's blanks: "3010",
// ".11", "-1.23", "3.01E+07".
std::string screenNumber(float value);
// The same digits as a JSON (and CSV) number: "0.11", "-0.5", "3.01E+07".
std::string dataNumber(float value);
// Appends screenNumber / dataNumber to `out`.
void appendScreenNumber(std::string& out, float value);
void appendDataNumber(std::string& out, float value);

// The marking of a resistance, from the same seven digits: 3k01, 200R,
// 9R76, R11, 10k, 30M1, 1G.
std::string markingOf(float value);

}  // namespace veltrane
