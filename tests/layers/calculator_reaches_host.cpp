// Must not build: the calculator cannot see the host's headers.
#include "calculator/program_flow.hpp"
#include "host/host_loop.hpp"

int main() { return 0; }
