#pragma once
// The program's main line: title, entry, evaluation, report, again, closing.
#include "console/console.hpp"

namespace veltrane {

// The whole run on this process's terminal and standard streams. Gives the
// exit status.
int runProgram();

// The whole run on a given host; `environment` as the process's environ.
int runProgramOn(HostPort& host, HostModes modes, const char* const* environment);

}  // namespace veltrane
