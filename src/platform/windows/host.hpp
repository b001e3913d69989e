#pragma once
// The host loop on Windows: the platform under it holds the console's
// modes, its key events and Ctrl+Break, and the redirected standard streams.
#include <memory>

#include "console/host_port.hpp"

namespace veltrane {

// Takes the console where standard input or output is one, and gives it
// back on destruction and on every other way out. Throws HostRefusal,
// leaving the console as it was, where the console has no virtual-terminal
// output. Sets `modes` to the streams as the host uses them: a keyboard
// whose modes cannot be set is read as redirected input is.
std::unique_ptr<HostPort> openHost(HostModes& modes);

}  // namespace veltrane
