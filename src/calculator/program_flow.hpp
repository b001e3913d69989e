#pragma once
// The program's main line: title, entry, evaluation, report, again, closing.
#include "console/console.hpp"

namespace veltrane {

// The whole run on `host`, whose standard streams are as `modes` says;
// `environment` as the process's environ. Gives the exit status.
int runProgram(HostPort& host, HostModes modes, const char* const* environment);

}  // namespace veltrane
