#pragma once
// The command line: no arguments (or --plain) start the screens; --help and
// --version answer at once; values, options and --batch ask queries.
#include <optional>
#include <string>
#include <variant>

#include "calculator/query.hpp"
#include "calculator/query_formats.hpp"

namespace veltrane {

// What to print, where, and the exit status, when the command line itself
// is the whole answer.
struct CommandLineAnswer {
    std::string text;
    bool toStandardError = false;
    int exitStatus = 0;
};

// Start the screens; `plain`: the plain stream, also on a terminal.
struct ScreensStart {
    bool plain = false;
};

// Queries to answer: the options, then either the two values or a batch.
struct QueryRequest {
    QueryOptions options;
    std::optional<std::string> stockFile;  // --stock @FILE, read before the first query
    QueryFormat format = QueryFormat::text;
    bool batch = false;
    std::string batchFile;  // empty or "-": standard input
    std::string desired;
    std::string known;
};

using CommandLineAction = std::variant<ScreensStart, CommandLineAnswer, QueryRequest>;

CommandLineAction readCommandLine(int argumentCount, const char* const* arguments);

// The answer that ends the run with status 2 for a refused argument: the
// message on standard error, with or without the hint to --help.
CommandLineAnswer usageError(const std::string& message, bool hint = false);

}  // namespace veltrane
