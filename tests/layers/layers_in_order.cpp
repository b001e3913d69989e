// Must build: each layer sees itself and the layers below it.
#include "calculator/program_flow.hpp"
#include "console/text_screen.hpp"
#include "numeric/real_number.hpp"

int main() { return 0; }
