#pragma once
// An answer as typed, split into the one value it holds.
#include <optional>
#include <string_view>

#include "console/console.hpp"

namespace veltrane {

// The value (quotes and surrounding spaces removed), or nothing when the
// answer holds more than one value or text after a closing quote.
std::optional<Text> splitAnswer(std::string_view answer);

}  // namespace veltrane
