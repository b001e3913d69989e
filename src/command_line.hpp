#pragma once
// The command line: the program takes no arguments, and answers only the
// usual --help and --version.
#include <optional>
#include <string>

namespace veltrane {

// What to print, where, and the exit status, when the command line is not
// a plain start.
struct CommandLineAnswer {
    std::string text;
    bool toStandardError = false;
    int exitStatus = 0;
};

// Nothing when the program is to run; otherwise the answer that ends it.
std::optional<CommandLineAnswer> answerCommandLine(int argumentCount, const char* const* arguments);

}  // namespace veltrane
