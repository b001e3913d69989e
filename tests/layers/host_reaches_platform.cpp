// Must not build: the host core cannot see a platform's headers.
#include "host/render.hpp"
#include "platform/posix/modes.hpp"

int main() { return 0; }
