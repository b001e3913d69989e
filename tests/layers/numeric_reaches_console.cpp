// Must not build: the numeric rules cannot see the console above them.
#include "numeric/real_number.hpp"
#include "console/console.hpp"

int main() { return 0; }
