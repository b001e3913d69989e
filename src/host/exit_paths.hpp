#pragma once
// The ways out that a failing descriptor forces. Each gives the terminal
// back as far as it can (the restore bytes and saved modes the signal paths
// use) before the process ends.
#include "host/output_writer.hpp"

namespace veltrane {

// Standard output's reader went away (EPIPE): end quietly by SIGPIPE's
// default action, as a program in a pipeline does, so that the caller sees
// the output was cut short rather than a success.
[[noreturn]] void endOnClosedOutput();

// The terminal hung up (a read gave 0 or EIO, a write EIO): end as SIGHUP
// would.
[[noreturn]] void endOnHangup();

// Standard output failed another way (a full disk): say so on standard error
// and end with status 1, never as a success with the output lost.
[[noreturn]] void endOnOutputFailure(int error);

// Ends the process unless `step` wrote everything; `toTerminal` tells a
// hung-up terminal from a failed redirected output.
void endUnlessWritten(const WriteStep& step, bool toTerminal);

}  // namespace veltrane
