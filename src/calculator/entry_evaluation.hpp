#pragma once
// The entry evaluation: both answers to numbers, the range checks with their
// messages, then the partner search.
#include <string_view>
#include <variant>

#include "calculator/partner_search.hpp"
#include "console/console.hpp"

namespace veltrane {

// Back to the entry screen.
struct Restart {
    friend bool operator==(const Restart&, const Restart&) = default;
};

using EntryOutcome = std::variant<Restart, SearchResult>;

EntryOutcome evaluateEntries(Console& console, std::string_view desiredAnswer, std::string_view knownAnswer);

}  // namespace veltrane
