#pragma once
// The entry evaluation: both answers to numbers, the range checks, and the
// search for the standard value that, in parallel with the known resistor,
// comes closest to the desired resistance.
#include <string_view>
#include <variant>

#include "console/console.hpp"

namespace veltrane {

enum class Direction { lower, higher };

struct SearchResult {
    Direction direction = Direction::lower;
    float partner = 0;  // the standard-value resistor, ohms
    float result = 0;   // the combined resistance, ohms
    float desired = 0;
    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

// Back to the entry screen.
struct Restart {
    friend bool operator==(const Restart&, const Restart&) = default;
};

using EntryOutcome = std::variant<Restart, SearchResult>;

EntryOutcome evaluateEntries(Console& console, std::string_view desiredAnswer, std::string_view knownAnswer);

// The search alone, for a desired value from 0.1 up to below 100,000,000 and
// a known resistor above it.
SearchResult searchPartner(float desired, float known);

}  // namespace veltrane
