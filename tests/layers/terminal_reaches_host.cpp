// Must not build: what terminals speak is below the host loop and cannot see it.
#include "terminal/render.hpp"
#include "host/host_loop.hpp"

int main() { return 0; }
