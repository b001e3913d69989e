/*
 * Decides from the argument count and strings alone whether the program runs or ends at once with
 * an answer. The first argument is sorted into help, version or unknown, and both kinds of refusal
 * pass through badArgument, which quotes the offending text. Nothing is printed here: text, target
 * stream and exit status travel back together, and an empty optional means that the run goes
 * ahead.
 */
#include "command_line.hpp"

#include <string>
#include <string_view>

#include "calculator/build_settings.hpp"
#include "console/outside_text.hpp"

namespace veltrane {
namespace {

// Ends with a newline because closedPipeNote is appended straight after it. The doubled
// backslashes of the printf example keep \r and \n as visible text, for the shell's printf to turn
// into bytes.
constexpr std::string_view usage =
    "Usage: veltrane [--help | -h | --version]\n"
    "\n"
    "Finds the standard 1 % (E96) resistor that, in parallel with a larger\n"
    "resistor you hold, comes closest to the resistance you need. Type the\n"
    "resistance needed and the resistor held, both in ohms; the result shows\n"
    "the partner resistor, the combined resistance and the error.\n"
    "\n"
    "Keys:\n"
    "  any key              leaves the title screen\n"
    "  Enter                ends an answer; X or x at either question ends the run\n"
    "  a or A               at the last question: another calculation\n"
    "  Left, Right, Home, End, Ctrl+Left, Ctrl+Right   move in the answer\n"
    "  Backspace, Del       delete before or under the cursor\n"
    "  Ctrl+End, Esc        delete to the end, delete the whole answer\n"
    "  Ins                  insert or overwrite;  Tab: spaces to the next stop\n"
    "  Ctrl+T               labels on the bottom row;  Ctrl+C: stop the run\n"
    "\n"
    "Redirected use: input bytes from a file or pipe are keys, and output into a\n"
    "file or pipe is plain text (with only the input redirected, the screens are\n"
    "drawn). The first byte leaves the title screen; each answer ends with a\n"
    "carriage return (CR LF works, a lone LF does not); byte 3 is Ctrl+C; the\n"
    "run ends where the input ends.\n"
    "  printf 'k1000\\r\\n1500\\r\\nb\\r\\n' | veltrane > result.txt\n"
    "\n"
    "Environment:\n"
    "  NO_COLOR    set and not empty: no colours, blink and layout stay\n"
    "  TERM        unset, empty or dumb: plain text, as when redirected\n"
    "  COLORTERM   truecolor or 24bit: the exact 24-bit palette\n"
    "  LC_ALL, LC_CTYPE, LANG   a UTF-8 locale shows typed control codes as PC glyphs\n"
    "  NO87        not empty: its value is written before anything else\n"
    "\n"
    "Exit status: 0 when the run ends, also after a failure report or Ctrl+C;\n"
    "1 when standard output cannot be written; 2 for a bad argument; 255 when\n"
    "floating-point support cannot be set up.\n";

// The end a closed output pipe brings, which is the operating system's.
#if defined(_WIN32)
constexpr std::string_view closedPipeNote = "A closed output pipe ends the run quietly, with status 1.\n";
#else
// A shell reports a process ended by a signal as 128 plus the signal number; SIGPIPE is 13, hence
// 141.
constexpr std::string_view closedPipeNote = "A closed output pipe ends the run by SIGPIPE (status 141 in a shell).\n";
#endif

// The argument as the error shows it: control bytes as \xHH, so that an
// argument holding escape sequences cannot act on the terminal, and a long
// one shortened to its start and its length.
std::string quotedArgument(std::string_view argument) {
    // Counts bytes of the argument as given, before control bytes are expanded, so the quoted text
    // can come out longer than this.
    constexpr std::size_t longestShown = 40;
    const std::string_view shown = leadingPart(argument, longestShown);
    // Equal sizes mean that nothing was cut off. Otherwise the dots go inside the quotes and the
    // count outside, and it gives the full length: an argument of 100 bytes ends in ...' (100
    // bytes).
    if (shown.size() == argument.size()) return "'" + withControlsShown(argument) + "'";
    return "'" + withControlsShown(shown) + "...' (" + std::to_string(argument.size()) + " bytes)";
}

// Both refusals share standard error and status 2, the status the usage text gives for a bad
// argument.
CommandLineAnswer badArgument(std::string_view what, std::string_view argument) {
    return {"veltrane: " + std::string(what) + " " + quotedArgument(argument) +
                "\nTry 'veltrane --help' for more information.\n",
            true, 2};
}

}  // namespace

std::optional<CommandLineAnswer> answerCommandLine(int argumentCount, const char* const* arguments) {
    // The count includes the program's name, so 1 means no arguments; this test also makes
    // arguments[1] readable below.
    if (argumentCount <= 1) return std::nullopt;
    const std::string_view first = arguments[1];
    const bool help = first == "--help" || first == "-h";
    const bool version = first == "--version";
    // Checked before the count, so the leftmost wrong argument is the one named: "foo --help"
    // reports foo as unknown, while "--help foo" reports foo as unexpected.
    if (!help && !version) return badArgument("unknown argument", first);
    if (argumentCount > 2) return badArgument("unexpected argument", arguments[2]);
    if (help) return CommandLineAnswer{std::string(usage) + std::string(closedPipeNote), false, 0};
    return CommandLineAnswer{std::string("VELTRANE ") + settings::versionLine + "\n", false, 0};
}

}  // namespace veltrane
