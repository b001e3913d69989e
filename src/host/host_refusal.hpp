#pragma once
// A console or terminal that the host cannot drive: the run does not start,
// and what() is the one line that tells the user why.
#include <stdexcept>

namespace veltrane {

struct HostRefusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace veltrane
