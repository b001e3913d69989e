// Must not build: the console cannot see the calculator above it.
#include "console/text_screen.hpp"
#include "calculator/screens.hpp"

int main() { return 0; }
