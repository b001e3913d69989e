// Must not build: the calculator cannot see the host's headers.
#include "calculator/program_flow.hpp"
#include "host/posix/terminal_host.hpp"

int main() { return 0; }
