// The command line: --help, --version and a bad argument, each with its
// output stream and exit status; none of them touches the terminal.
#include <ostream>
#include <sstream>

#include <gtest/gtest.h>

#include "calculator/build_settings.hpp"
#include "e2e_steps.hpp"

namespace veltrane::e2e {
namespace {

// Starts the program with one set of arguments at a time and checks its exit status and what it
// writes. A table of cases runs through pipes; further tests send the answer to an output that
// fails, read the usage text itself, and ask for help on a terminal. The expected status is 0 for
// an answer, 2 for a bad argument and 1 for an answer that cannot be written. The two constants
// here are built into many expected texts, so a change to either reaches all of those cases at
// once.
const std::string hint = "Try 'veltrane --help' for more information.\n";
const std::string versionLine = std::string("VELTRANE ") + settings::versionLine + "\n";

struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    // Exactly this, or, for the usage, a text that starts so.
    std::string output;
    std::string errorOutput;
    friend void PrintTo(const CommandLineCase& item, std::ostream* out) { *out << item.name; }
};

bool isUsage(const std::string& text) { return text.starts_with("Usage: veltrane"); }

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, AnswersOnItsStreamWithItsStatus) {
    const CommandLineCase& run = GetParam();
    // Input that would start a whole run: none of it may be read.
    const RedirectedResult result =
        runRedirected("kx\r", {}, patience, InputSource::pipe, OutputSink::pipe, run.arguments);
    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(exitedWithStatus(result.exit, run.status));
    // The word is a marker, not expected text: it asks for the prefix check alone, and the content
    // of the usage is left to the CommandLineUsage tests.
    if (run.output == "usage") {
        EXPECT_TRUE(isUsage(result.output)) << result.output;
    } else {
        EXPECT_EQ(result.output, run.output);
    }
    EXPECT_EQ(result.errorOutput, run.errorOutput);
}

// Literals are split, as in "\x9b" "2J", because a hex escape takes in all hex digits that follow,
// and the 2 would become part of it. C2 A0 stays as it is since U+00A0 lies just past the C1
// range, U+0080 to U+009F. Shortening keeps at most 40 bytes: after 39 letters a two-byte
// character would be cut in half, so only the letters remain, while the size shown is the whole 39
// + 2 + 10 = 51 bytes.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(
        CommandLineCase{"help", {"--help"}, 0, "usage", ""},
        CommandLineCase{"shortHelp", {"-h"}, 0, "usage", ""},
        CommandLineCase{"version", {"--version"}, 0, versionLine, ""},
        CommandLineCase{"unknownOption", {"--colour"}, 2, "", "veltrane: unknown argument '--colour'\n" + hint},
        CommandLineCase{"operand", {"1000"}, 2, "", "veltrane: unknown argument '1000'\n" + hint},
        CommandLineCase{"emptyArgument", {""}, 2, "", "veltrane: unknown argument ''\n" + hint},
        // Escape sequences in an argument are shown, not sent to the terminal.
        CommandLineCase{"controlBytes", {"\x1b[2J\x7f"}, 2, "", "veltrane: unknown argument '\\x1B[2J\\x7F'\n" + hint},
        // C1 bytes too, and UTF-8's C1 characters (C2 9B is a CSI) with both bytes; other UTF-8 stays.
        CommandLineCase{"c1Bytes", {"a\x9b" "2J\x85\x80"}, 2, "", "veltrane: unknown argument 'a\\x9B2J\\x85\\x80'\n" + hint},
        CommandLineCase{"utf8C1Characters", {"\xc2\x9b" "2J\xc2\x85"}, 2, "",
                        "veltrane: unknown argument '\\xC2\\x9B2J\\xC2\\x85'\n" + hint},
        CommandLineCase{"utf8TextKept", {"caf\xc3\xa9\xc2\xa0"}, 2, "",
                        "veltrane: unknown argument 'caf\xc3\xa9\xc2\xa0'\n" + hint},
        // A long argument is shortened to its start, without cutting a character.
        CommandLineCase{"longArgument", {std::string(131000, 'a')}, 2, "",
                        "veltrane: unknown argument '" + std::string(40, 'a') + "...' (131000 bytes)\n" + hint},
        CommandLineCase{"longArgumentCutBeforeACharacter", {std::string(39, 'a') + "\xc3\xa9" + std::string(10, 'b')}, 2,
                        "", "veltrane: unknown argument '" + std::string(39, 'a') + "...' (51 bytes)\n" + hint},
        CommandLineCase{"helpWithMore", {"--help", "1000"}, 2, "", "veltrane: unexpected argument '1000'\n" + hint},
        CommandLineCase{"versionTwice", {"--version", "--version"}, 2, "",
                        "veltrane: unexpected argument '--version'\n" + hint}),
    [](const auto& info) { return std::string(info.param.name); });

// An answer that cannot be written ends with status 1 and says why.
TEST(CommandLineOutput, AnswerIntoAFullOrClosedOutputSaysSoAndEndsWithStatus1) {
    // The reasons are the system's texts for EBADF, from writing to a closed descriptor, and
    // ENOSPC, which /dev/full returns for writes. Standard error still works in these runs, so the
    // message can be checked there.
    const struct {
        const char* argument;
        OutputSink sink;
        const char* reason;
    } cases[] = {
        {"--help", OutputSink::closed, "Bad file descriptor"},
        {"--version", OutputSink::closed, "Bad file descriptor"},
        {"--help", OutputSink::full, "No space left on device"},
        {"--version", OutputSink::full, "No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.argument) + (c.sink == OutputSink::full ? " into /dev/full" : " into a closed output"));
        const RedirectedResult result = runRedirected("", {}, patience, InputSource::pipe, c.sink, {c.argument});
        ASSERT_FALSE(result.timedOut);
        EXPECT_TRUE(exitedWithStatus(result.exit, 1));
        EXPECT_EQ(result.errorOutput, std::string("veltrane: cannot write standard output: ") + c.reason + "\n");
    }
}

TEST(CommandLineUsage, NamesTheKeysTheRedirectedUseTheEnvironmentAndTheExitStatus) {
    const RedirectedResult result = runRedirected("", {}, patience, InputSource::pipe, OutputSink::pipe, {"--help"});
    EXPECT_TRUE(result.output.starts_with("Usage: veltrane [--help | -h | --version]\n")) << result.output;
    // The doubled backslashes stand for single ones, so the usage has to show the printf example
    // as it is typed in a shell, not with real line ends in it.
    for (const char* part : {"Enter", "Ctrl+C", "Ins", "carriage return", "printf 'k1000\\r\\n1500\\r\\nb\\r\\n'",
                             "NO_COLOR", "TERM", "COLORTERM", "NO87", "Exit status"}) {
        EXPECT_NE(result.output.find(part), std::string::npos) << "the usage does not mention " << part;
    }
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        // size() counts bytes, so a character of several bytes counts more than once and the limit
        // is then stricter than 80 columns. A line of exactly 80 passes.
        EXPECT_LE(line.size(), 80u) << "too wide for an 80-column terminal: " << line;
    }
}

TEST(CommandLineUsage, OnATerminalIsPlainTextAndLeavesTheModesAlone) {
    SessionOptions options;
    options.arguments = {"--help"};
    PtySession session(options);
    EXPECT_TRUE(exitedWithStatus(session.waitForExit(patience), 0));
    // Needed beside the search for escape bytes below, which a run without any output would pass
    // as well.
    EXPECT_NE(session.received().find("Usage: veltrane"), std::string::npos) << visible(session.received());
    EXPECT_EQ(session.received().find('\x1b'), std::string::npos) << visible(session.received());
    EXPECT_TRUE(modesRestored(session));
}

}  // namespace
}  // namespace veltrane::e2e
