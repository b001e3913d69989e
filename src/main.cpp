#include "calculator/program_flow.hpp"

int main() { return veltrane::runProgram(); }
