#pragma once
// The host in a web page (xterm.js draws the terminal bytes) or under node
// as a redirected byte stream: the program's waits suspend on promises.
#include <memory>

#include "console/host_port.hpp"

namespace veltrane {

// Sets `modes` to what the JavaScript side gives: a page's terminal for
// both, or redirected streams for both.
std::unique_ptr<HostPort> openHost(HostModes& modes);

// Tells the JavaScript side that the run has ended with `status`: under
// ASYNCIFY the return of main reaches nobody.
void reportExitStatus(int status);

}  // namespace veltrane
