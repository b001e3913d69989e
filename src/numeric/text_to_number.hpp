#pragma once
// Text to numbers, exactly as the user's answers are read.
#include <string_view>

#include "numeric/raise_sites.hpp"

namespace veltrane {

// Blanks that answers and numbers may begin with, and that separate the
// values of an answer: space, tab and line feed (typing cannot put the last
// two in, but redirected input can).
constexpr bool isLeadingBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The text-to-number rule. Gives 0 for text that holds no number; fails with
// "Overflow" or "Type mismatch".
double textToNumber(std::string_view text, RaiseSite where);

}  // namespace veltrane
