#pragma once
// Where the partner search starts: the decade of the desired value.
#include <optional>

namespace veltrane {

// The largest power of ten not above `desired`, from 0.1 (the single nearest)
// to 10,000,000; none for a desired value of 100,000,000 or more.
std::optional<float> decadeMultiplier(float desired);

}  // namespace veltrane
