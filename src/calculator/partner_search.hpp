#pragma once
// The search for the standard value that, in parallel with the known
// resistor, comes closest to the desired resistance, and the decade it
// starts from. Pure arithmetic.
#include <cstddef>
#include <optional>

#include "numeric/real_number.hpp"

namespace veltrane {

enum class Direction { lower, higher };

struct SearchResult {
    Direction direction = Direction::lower;
    float partner = 0;  // the standard-value resistor, ohms
    float result = 0;   // the combined resistance, ohms
    float desired = 0;
    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

// The largest power of ten not above `desired`, from 0.1 (the single nearest)
// to 10,000,000; none for a desired value of 100,000,000 or more.
std::optional<float> decadeMultiplier(float desired);

// The search alone, for a desired value from 0.1 up to below 100,000,000 and
// a known resistor above it.
SearchResult searchPartner(float desired, float known);

// The walk's pieces, for other searches that must compute exactly as it
// does: the multiplier of each decade it meets (0 is 0.1, up to
// walkDecadeCount - 1), and a candidate (table entry times multiplier) in
// parallel with the known resistor, unrounded.
inline constexpr std::size_t walkDecadeCount = 40;
float walkMultiplier(std::size_t decade);
Extended parallelCombination(float entry, float multiplier, Extended known);

}  // namespace veltrane
