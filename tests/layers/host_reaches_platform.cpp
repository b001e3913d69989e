// Must not build: the host core cannot see a platform's headers.
#include "host/frames.hpp"
#include "platform/posix/modes.hpp"

int main() { return 0; }
