// The start-up yardstick: the C++ hello world.
#include <iostream>

int main() { std::cout << "Hello, world!\n"; }
