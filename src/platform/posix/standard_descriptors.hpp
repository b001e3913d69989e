#pragma once
// Descriptors 0, 1 and 2 as the program was started with them.

namespace veltrane {

// Puts /dev/null on each of descriptors 0 to 2 that is closed, before
// anything else opens a descriptor: a closed one would otherwise be taken
// by the next open (the wake-up pipe) and read or written as a stream. Each
// stands in for the closed stream as it behaved: a closed input is at its
// end at once; a closed output takes no byte (every write fails with EBADF,
// as on the closed descriptor); a closed standard error swallows messages.
void holdStandardDescriptors();

}  // namespace veltrane
