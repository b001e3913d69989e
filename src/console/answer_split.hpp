#pragma once
// An answer as typed, split into the one value it holds.
#include <optional>
#include <string_view>

#include "console/console.hpp"

namespace veltrane {

// The value (quotes and surrounding spaces removed), a part of the answer,
// or nothing when the answer holds more than one value or text after a
// closing quote.
std::optional<std::string_view> splitAnswer(std::string_view answer);

}  // namespace veltrane
