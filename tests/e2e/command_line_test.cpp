// The command line: --help, --version and a bad argument, each with its
// output stream and exit status; none of them touches the terminal.
#include <ostream>
#include <sstream>

#include <gtest/gtest.h>

#include "calculator/build_settings.hpp"
#include "e2e_steps.hpp"

namespace veltrane::e2e {
namespace {

// Closes standard error in the cases below where the shape of the command line is refused: an
// unknown or surplus argument, a missing value, options that exclude each other. A refused value,
// such as a bad resistance, an unknown series or an unreadable file, gets its reason alone, so a
// new case has to pick the right ending.
const std::string hint = "Try 'veltrane --help' for more information.\n";
// Built from the setting itself, so a new version number needs no edit here; only the name in
// front and the line end are fixed by the test.
const std::string versionLine = std::string("VELTRANE ") + settings::versionLine + "\n";

// One run of the program and all it must answer. The table fills the fields by position, so their
// order cannot change without rewriting every case.
struct CommandLineCase {
    // Also becomes the last part of the test's name, where GoogleTest takes only letters, digits
    // and underscores and wants no name twice.
    const char* name;
    std::vector<std::string> arguments;
    // 0 for an answer, 2 for refused arguments. Status 1, an answer that cannot be written, needs
    // another output sink and has its own test further down.
    int status;
    // Exactly this, or, for the usage, a text that starts so.
    std::string output;
    // Compared whole in every case, so an empty string demands that nothing at all is written to
    // standard error.
    std::string errorOutput;
    // GoogleTest finds this by argument-dependent lookup and shows the name for a failed case
    // instead of dumping the object's raw bytes.
    friend void PrintTo(const CommandLineCase& item, std::ostream* out) { *out << item.name; }
};

// Looks at the opening words alone, so the help can be reworded without touching the table; its
// content is checked by the CommandLineUsage tests.
bool isUsage(const std::string& text) { return text.starts_with("Usage: veltrane"); }

// Holds no state: each case is a test of its own with a fresh run of the program, so cases can be
// added, removed or reordered freely.
class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// Both streams are captured apart, so text that lands on the wrong one fails twice: as missing
// from one and as unexpected on the other.
TEST_P(CommandLine, AnswersOnItsStreamWithItsStatus) {
    const CommandLineCase& run = GetParam();
    // Input that would start a whole run: none of it may be read.
    const RedirectedResult result =
        runRedirected("kx\r", {}, patience, InputSource::pipe, OutputSink::pipe, run.arguments);
    // Stops the test here, because the status and the output of a run that hung would only add
    // misleading failures.
    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(exitedWithStatus(result.exit, run.status));
    // The word is a marker in the table, not text the program prints; cases without it are
    // compared to the last byte, line end included.
    if (run.output == "usage") {
        EXPECT_TRUE(isUsage(result.output)) << result.output;
    } else {
        EXPECT_EQ(result.output, run.output);
    }
    EXPECT_EQ(result.errorOutput, run.errorOutput);
}

// The query lines can be checked by hand. For 1000 from 1500 the partner 3010 in parallel gives
// 1500 * 3010 / 4510 = 1001.109, which is .11% high; 1% either way makes 991.0975 to 1011.12, and
// that range holds 1000. In series 900 + 102 = 1002, or +.2%. In longArgumentCutBeforeACharacter,
// 39 + 2 + 10 makes 51 bytes; a cut after 40 would split the two-byte character, so 39 are kept.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(
        CommandLineCase{"help", {"--help"}, 0, "usage", ""},
        CommandLineCase{"shortHelp", {"-h"}, 0, "usage", ""},
        CommandLineCase{"version", {"--version"}, 0, versionLine, ""},
        CommandLineCase{"unknownOption", {"--colour"}, 2, "", "veltrane: unknown argument '--colour'\n" + hint},
        // A value alone is half a query; anything else alone is no query.
        CommandLineCase{"operand", {"1000"}, 2, "", "veltrane: KNOWN is missing after DESIRED '1000'\n" + hint},
        CommandLineCase{"query", {"1000", "1500"}, 0, "3010  3k01  1001.109  +.11%  991.0975 to 1011.12  covers\n", ""},
        CommandLineCase{"queryOfMarkings", {"-s", "E24", "--tolerance=5", "4k7", "10kohm"}, 0,
                        "9100  9k1  4764.398  +1.37%  4526.178 to 5002.618  covers\n", ""},
        CommandLineCase{"queryInSeries", {"--connect", "series", "-n2", "1000", "900"}, 0,
                        "100  100R  1000  0%  990 to 1010  covers\n102  102R  1002  +.2%  991.98 to 1012.02  covers\n", ""},
        CommandLineCase{"queryWrongWayRound", {"1500", "1000"}, 2, "",
                        "veltrane: KNOWN 1000 is not above DESIRED 1500: a partner in parallel only lowers it "
                        "(--connect series adds one in series)\n"},
        CommandLineCase{"queryLoneMilli", {"4m7", "10k"}, 2, "",
                        "veltrane: DESIRED '4m7' has a lone m, which reads as milli or mega: write M or meg for megohms\n"},
        CommandLineCase{"queryRefusedValue", {"1000", "1,5k"}, 2, "",
                        "veltrane: KNOWN '1,5k' is not a resistance: write ohms (4700, 4.7e3) or a marking "
                        "(4k7, 4.7k, 2M2, 1M, 1meg, 470R, 4R7, 1G)\n"},
        CommandLineCase{"queryDesiredTooSmall", {"0.05", "1"}, 2, "", "veltrane: DESIRED .05 is below 0.1 ohm\n"},
        CommandLineCase{"queryDesiredTooLarge", {"100M", "200M"}, 2, "",
                        "veltrane: DESIRED 1E+08 is not below 100 megohms\n"},
        CommandLineCase{"queryValueBeyondSingles", {"1000", "1e39"}, 2, "",
                        "veltrane: KNOWN '1e39' is too large for a resistance\n"},
        CommandLineCase{"queryBadSeries", {"-s", "E25", "1000", "1500"}, 2, "",
                        "veltrane: --series 'E25' is none of E3, E6, E12, E24, E48, E96, E192\n"},
        CommandLineCase{"queryNothingLeft", {"--stock", "1k,2k", "--exclude", "1000,2000", "1000", "1500"}, 2, "",
                        "veltrane: no partner is left to choose from\n"},
        CommandLineCase{"queryOptionWithoutValue", {"1000", "1500", "-n"}, 2, "",
                        "veltrane: option --candidates needs a value\n" + hint},
        CommandLineCase{"queryThirdValue", {"1000", "1500", "2000"}, 2, "", "veltrane: unexpected argument '2000'\n" + hint},
        CommandLineCase{"queryUnknownOption", {"--colour", "1000", "1500"}, 2, "", "veltrane: unknown argument '--colour'\n" + hint},
        CommandLineCase{"batchFileMissing", {"--batch", "/nonexistent/pairs"}, 2, "",
                        "veltrane: cannot read the batch '/nonexistent/pairs': No such file or directory\n"},
        // A folder named as the stock file: refused as an option's value, by its name.
        CommandLineCase{"stockFileAFolder", {"--stock", "@/", "1000", "1500"}, 2, "",
                        "veltrane: cannot read the --stock file '/': Is a directory\n"},
        CommandLineCase{"seriesAndStock", {"-s", "E24", "--stock", "1k", "1000", "1500"}, 2, "",
                        "veltrane: --series and --stock are two ways to choose: give one\n" + hint},
        CommandLineCase{"plainWithAValue", {"--plain=yes"}, 2, "", "veltrane: unknown argument '--plain=yes'\n" + hint},
        CommandLineCase{"plainWithAQuery", {"--plain", "1000", "1500"}, 2, "",
                        "veltrane: --plain is for the screens and takes no queries\n" + hint},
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
    // Both answers go through both sinks, since each must notice a failed write by itself. The
    // closed sink fails with EBADF, the full one with ENOSPC.
    const struct {
        const char* argument;
        OutputSink sink;
        // The system's own wording for the error, expected at the end of the program's message.
        const char* reason;
    } cases[] = {
        {"--help", OutputSink::closed, "Bad file descriptor"},
        {"--version", OutputSink::closed, "Bad file descriptor"},
        {"--help", OutputSink::full, "No space left on device"},
        {"--version", OutputSink::full, "No space left on device"},
    };
    for (const auto& c : cases) {
        // All cases share one test, so without this trace a failure would not tell which argument
        // and sink it belongs to.
        SCOPED_TRACE(std::string(c.argument) + (c.sink == OutputSink::full ? " into /dev/full" : " into a closed output"));
        const RedirectedResult result = runRedirected("", {}, patience, InputSource::pipe, c.sink, {c.argument});
        // Leaves the whole test, not just this round: after a run that hangs, the remaining cases
        // are not tried.
        ASSERT_FALSE(result.timedOut);
        EXPECT_TRUE(exitedWithStatus(result.exit, 1));
        // An exact match, so the failure must be reported once and nothing may follow it, even
        // where several writes fail.
        EXPECT_EQ(result.errorOutput, std::string("veltrane: cannot write standard output: ") + c.reason + "\n");
    }
}

TEST(CommandLineUsage, NamesTheKeysTheRedirectedUseTheEnvironmentAndTheExitStatus) {
    const RedirectedResult result = runRedirected("", {}, patience, InputSource::pipe, OutputSink::pipe, {"--help"});
    // The line end belongs to the expected text: another option added to this first line fails
    // here.
    EXPECT_TRUE(result.output.starts_with("Usage: veltrane [--help | -h | --version]\n")) << result.output;
    // These are literal, case-sensitive pieces of the help. The doubled backslashes in the printf
    // example stand for single ones, so the help must show \r\n as typed characters and not as
    // real line ends.
    for (const char* part : {"Enter", "Ctrl+C", "Ins", "carriage return", "printf 'k1000\\r\\n1500\\r\\nb\\r\\n'",
                             "NO_COLOR", "TERM", "COLORTERM", "NO87", "Exit status", "--plain", "Orca", "--series",
                             "--candidates", "--connect", "--tolerance", "--known-tolerance", "--stock", "--exclude",
                             "--min-partner", "--max-partner", "--format", "--batch", "4k7"}) {
        // Does not stop at the first gap, so one run lists every piece that is lacking.
        EXPECT_NE(result.output.find(part), std::string::npos) << "the usage does not mention " << part;
    }
    std::istringstream lines(result.output);
    // getline drops the line end, so 80 counts the text alone: a line of 80 bytes passes and one
    // of 81 fails. Bytes are counted, not columns, so a character outside ASCII weighs more than
    // the one column it fills.
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << "too wide for an 80-column terminal: " << line;
    }
}

// The pseudo-terminal matters here: with a terminal on its output the program could be tempted to
// colour the text or take the keyboard over, which the redirected runs above cannot show.
TEST(CommandLineUsage, OnATerminalIsPlainTextAndLeavesTheModesAlone) {
    SessionOptions options;
    options.arguments = {"--help"};
    PtySession session(options);
    // Waiting for the end comes first, because the absence of escapes and the final modes can be
    // judged only once the program has stopped writing.
    EXPECT_TRUE(exitedWithStatus(session.waitForExit(patience), 0));
    EXPECT_NE(session.received().find("Usage: veltrane"), std::string::npos) << visible(session.received());
    // No escape byte at all, which rules out colours, cursor moves and mode switches alike.
    EXPECT_EQ(session.received().find('\x1b'), std::string::npos) << visible(session.received());
    EXPECT_TRUE(modesRestored(session));
}

}  // namespace
}  // namespace veltrane::e2e
