#pragma once
// The ending that names the extended format a benchmark was built with. The
// benchmarks of the numeric rules are built once per format, and the closing
// table pairs their times by these endings.
#include <string>
#include <string_view>

#include "numeric/real_number.hpp"

namespace veltrane::bench {

inline constexpr std::string_view x87Ending = "/x87";
inline constexpr std::string_view softwareEnding = "/software";

// `name` with this build's ending (the software copy renames the namespace,
// so each copy has its own).
inline std::string withFormatEnding(std::string_view name) {
    return std::string(name).append(extendedInSoftware ? softwareEnding : x87Ending);
}

}  // namespace veltrane::bench
