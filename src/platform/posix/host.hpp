#pragma once
// The host loop on POSIX: the platform under it holds the terminal's modes,
// its description, the descriptors and the signals, and the redirected
// standard streams.
#include <memory>

#include "console/host_port.hpp"

namespace veltrane {

// Takes the terminal when standard input or output is one, and gives it
// back on destruction and on every other way out (signals, crashes). Sets
// `modes` to the streams as the host uses them: a keyboard that cannot be
// put in raw mode is read as redirected input is.
std::unique_ptr<HostPort> openHost(HostModes& modes);

}  // namespace veltrane
