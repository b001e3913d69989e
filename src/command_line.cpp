/*
 * Turns the argument vector into one of three actions: start the screens, print an answer and
 * exit, or run queries. readCommandLine settles an empty command line and a leading --help, -h or
 * --version itself and hands everything else to readArguments, which walks the arguments once,
 * sends valued options through takeOption into a QueryRequest and collects the operands. How
 * options and operands combine is checked only after that walk, so their order does not matter to
 * those checks. A refused value travels as a QueryRefusal exception and becomes an answer in
 * readCommandLine, while other mistakes are returned directly through usageError.
 */
#include "command_line.hpp"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "calculator/build_settings.hpp"
#include "calculator/query_refusal.hpp"
#include "calculator/resistance_text.hpp"

namespace veltrane {
namespace {

// Option names, defaults and accepted words are repeated here as plain text, so a change in
// optionNames or takeOption has to be made here too. It must end with a newline, because
// closedPipeNote is appended directly after it.
constexpr std::string_view usage =
    "Usage: veltrane [--help | -h | --version]\n"
    "  or:  veltrane [--plain]\n"
    "  or:  veltrane [OPTIONS] DESIRED KNOWN\n"
    "  or:  veltrane [OPTIONS] --batch [FILE]\n"
    "\n"
    "Finds the standard 1 % (E96) resistor that, in parallel with a larger\n"
    "resistor you hold, comes closest to the resistance you need. Type the\n"
    "resistance needed and the resistor held, both in ohms; the result shows\n"
    "the partner resistor, the combined resistance and the error.\n"
    "\n"
    "  --plain     the plain line-by-line stream on a terminal too, each edit of\n"
    "              an answer echoed, for screen readers (Orca, speakup, NVDA or\n"
    "              JAWS through ssh) and braille displays (not on Windows)\n"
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
    "drawn). The first byte leaves the title screen (bytes 0 and 253 are passed\n"
    "over); each answer ends with a carriage return (CR LF works, a lone LF\n"
    "does not); byte 3 is Ctrl+C at a question; the run ends where the input\n"
    "ends.\n"
    "  printf 'k1000\\r\\n1500\\r\\nb\\r\\n' | veltrane > result.txt\n"
    "\n"
    "Queries answer on standard output at once, with no screen:\n"
    "  veltrane 1000 1500             the best E96 partner for 1500 ohms held\n"
    "  veltrane -n 3 -s E24 4k7 10k   the three best E24 partners\n"
    "  veltrane -f csv --batch pairs  a query a line: DESIRED KNOWN or DESIRED,KNOWN\n"
    "Values are ohms (4700, 4.7e3) or markings (4k7, 4.7k, 2M2, 1M, 1meg, 470R,\n"
    "4R7, 1G), ohm or the ohm sign after them allowed; a lone m (milli or mega?)\n"
    "is refused.\n"
    "  -s, --series E3|E6|E12|E24|E48|E96|E192   the partner's series (E96)\n"
    "  -n, --candidates N      the N best partners, best first (1)\n"
    "  --connect parallel|series   the partner in parallel (KNOWN above DESIRED,\n"
    "                          the default) or in series (KNOWN below DESIRED)\n"
    "  --tolerance P           the partner's tolerance in percent (the series':\n"
    "                          E192 0.5, E96 1, E48 2, E24 5, E12 10, E6 and E3 20;\n"
    "                          values on hand 1)\n"
    "  --known-tolerance P     the held part's (the partner's)\n"
    "  --stock VALUES|@FILE    only these values (a comma list, or a file with one\n"
    "                          a line) instead of a series\n"
    "  --exclude VALUES        leave these values out (a comma list)\n"
    "  --min-partner VALUE, --max-partner VALUE   the partner's bounds\n"
    "  -f, --format text|csv|json   text (below), CSV with a header row, or JSON\n"
    "                          (an object a query: JSON Lines in a batch)\n"
    "  --batch [FILE]          queries from FILE (- or none: standard input); blank\n"
    "                          lines, # comments and a desired,known header skipped,\n"
    "                          each answer written as soon as its line is read\n"
    "Text: a line a partner, fields two blanks apart (in a batch after the query's\n"
    "two values and \": \"): PARTNER MARKING COMBINED ERROR% LOW to HIGH, covers\n"
    "or misses (whether the parts' tolerances can give DESIRED):\n"
    "  3010  3k01  1001.109  +.11%  991.0975 to 1011.12  covers\n"
    "\n"
    "Environment:\n"
    "  NO_COLOR    set and not empty: no colours, blink and layout stay\n"
    "  TERM        unset, empty or dumb: plain text, as when redirected\n"
    "  COLORTERM   truecolor or 24bit: the exact 24-bit palette\n"
    "  LC_ALL, LC_CTYPE, LANG   a UTF-8 locale shows typed control codes as PC glyphs\n"
    "  NO87        not empty: its value is written before anything else\n"
    "\n"
    "Exit status: 0 when the run ends, also after a failure report or Ctrl+C;\n"
    "1 when standard output cannot be written or standard input cannot be\n"
    "read; 2 for a bad argument; 255 when floating-point support cannot be set\n"
    "up. Queries: 0 when every query was answered, 1 when a batch line could\n"
    "not be (its error answer stands in its place), 2 for a bad option or a\n"
    "refused value.\n";

// The end a closed output pipe brings, which is the operating system's.
#if defined(_WIN32)
constexpr std::string_view closedPipeNote = "A closed output pipe ends the run quietly, with status 1.\n";
#else
constexpr std::string_view closedPipeNote = "A closed output pipe ends the run by SIGPIPE (status 141 in a shell).\n";
#endif

// Arguments refused here get the hint to --help; values refused through a QueryRefusal do not.
CommandLineAnswer badArgument(std::string_view what, std::string_view argument) {
    return usageError(std::string(what) + " " + quotedText(argument), true);
}

// The options, by their long and short names, and whether each takes a value.
struct OptionName {
    std::string_view longName;
    // 0 where the option has no short form; the short-name search in readArguments skips those
    // entries.
    char shortName;
    bool takesValue;
};
// A new valued option also needs its branch in takeOption, which silently ignores a name it does
// not know; one without a value needs its branch in readArguments. "batch" counts as taking none
// because its file is optional, so it must not claim the next argument.
constexpr OptionName optionNames[] = {
    {"series", 's', true},     {"candidates", 'n', true},  {"connect", 0, true},     {"tolerance", 0, true},
    {"known-tolerance", 0, true}, {"stock", 0, true},      {"exclude", 0, true},     {"min-partner", 0, true},
    {"max-partner", 0, true},  {"format", 'f', true},      {"batch", 0, false},      {"plain", 0, false},
};

// Values in a comma list, each read as a resistance.
std::vector<float> resistanceList(std::string_view list, std::string_view role) {
    std::vector<float> values;
    // The loop ends only at the return inside it, after the item that no comma follows. "100, 220"
    // gives the items "100" and "220", the blank trimmed off.
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        std::string_view item = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        // An empty item, as in "1k,,2k" or after a last comma, is not skipped but goes to
        // resistanceFrom like the others.
        values.push_back(resistanceFrom(item, role));
        if (comma == std::string_view::npos) return values;
        start = comma + 1;
    }
}

// The whole text must be the number: "3x" stops from_chars before its end and is refused, and so
// is a number too large for an int, through the error code.
int candidateCount(std::string_view text) {
    int count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count < 1 || count > mostCandidates) {
        throw QueryRefusal{"--candidates " + quotedText(text) + " is no whole number from 1 to " +
                           std::to_string(mostCandidates)};
    }
    return count;
}

// One option and its value into the request.
void takeOption(QueryRequest& request, std::string_view name, std::string_view value) {
    QueryOptions& options = request.options;
    if (name == "series") {
        // Kept as text; whether such a series exists is not checked here.
        options.series = std::string(value);
    } else if (name == "candidates") {
        options.candidates = candidateCount(value);
    } else if (name == "connect") {
        if (value != "parallel" && value != "series")
            throw QueryRefusal{"--connect " + quotedText(value) + " is neither parallel nor series"};
        // The check above leaves just two words, so whatever is not "parallel" is "series".
        options.connection = value == "parallel" ? Connection::parallel : Connection::series;
    } else if (name == "tolerance") {
        options.tolerance = percentageFrom(value, "--tolerance");
    } else if (name == "known-tolerance") {
        options.knownTolerance = percentageFrom(value, "--known-tolerance");
    } else if (name == "stock") {
        if (value.starts_with('@')) {
            // For "@parts.txt" only the name "parts.txt" is kept; no file is opened here. The
            // empty list set beside it marks a stock as given, which the clash test with --series
            // relies on.
            request.stockFile = std::string(value.substr(1));
            options.stock.emplace();
        } else {
            options.stock = resistanceList(value, "--stock");
        }
    } else if (name == "exclude") {
        // Repeated --exclude options add up, whereas a second --candidates or --series replaces
        // the first.
        const std::vector<float> more = resistanceList(value, "--exclude");
        options.excluded.insert(options.excluded.end(), more.begin(), more.end());
    } else if (name == "min-partner") {
        options.minPartner = resistanceFrom(value, "--min-partner");
    } else if (name == "max-partner") {
        options.maxPartner = resistanceFrom(value, "--max-partner");
    } else if (name == "format") {
        if (value == "text") request.format = QueryFormat::text;
        else if (value == "csv") request.format = QueryFormat::csv;
        else if (value == "json") request.format = QueryFormat::json;
        else throw QueryRefusal{"--format " + quotedText(value) + " is none of text, csv, json"};
    }
}

// Gives a start of the screens, a usage error or a filled request. It lets QueryRefusal pass to
// readCommandLine, so it must be called from inside that try block.
CommandLineAction readArguments(int argumentCount, const char* const* arguments) {
    QueryRequest request;
    bool plain = false;
    bool queryOption = false;
    bool seriesGiven = false;
    std::vector<std::string_view> operands;
    bool optionsEnd = false;
    for (int i = 1; i < argumentCount; ++i) {
        const std::string_view argument = arguments[i];
        // Operands are anything after "--", an empty argument, a lone "-" (which --batch takes as
        // standard input) and a dash followed by a digit or point. So "-5" reaches the value
        // reader as a number and is not reported as an unknown option.
        if (optionsEnd || argument.size() < 2 || argument.front() != '-' ||
            (argument[1] != '-' && (argument[1] == '.' || (argument[1] >= '0' && argument[1] <= '9')))) {
            operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnd = true;
            continue;
        }
        // Reached only when one of these is not the first argument, since readCommandLine has
        // answered that case already.
        if (argument == "--help" || argument == "-h" || argument == "--version") {
            return badArgument("unexpected argument", argument);
        }
        // --name, --name=value, -x, -xvalue
        const OptionName* option = nullptr;
        // Tells no value from an empty one: "--format=" carries an empty value, which is refused,
        // while "--format" takes the next argument.
        std::optional<std::string_view> value;
        if (argument.starts_with("--")) {
            const std::string_view body = argument.substr(2);
            const std::size_t equals = body.find('=');
            // Without an equals sign, `equals` is npos and the name is the whole body. The split
            // is at the first sign, so a value may contain others.
            const std::string_view name = body.substr(0, equals);
            for (const OptionName& o : optionNames)
                if (o.longName == name) option = &o;
            if (option && equals != std::string_view::npos) value = body.substr(equals + 1);
        } else {
            for (const OptionName& o : optionNames)
                if (o.shortName != 0 && o.shortName == argument[1]) option = &o;
            // "-n3" gives the value "3". An equals sign is not split off here, so "-n=3" gives
            // "=3", which candidateCount refuses.
            if (option && argument.size() > 2) value = argument.substr(2);
        }
        // --batch=FILE names its file, as its optional value; --plain takes none.
        const bool optionalValue = option && option->longName == "batch" && argument.starts_with("--");
        // This turns away an unknown name and "--plain=x" but lets "--batch=pairs" through.
        if (!option || (!option->takesValue && value && !optionalValue)) return badArgument("unknown argument", argument);
        if (option->takesValue && !value) {
            if (i + 1 >= argumentCount) return usageError("option --" + std::string(option->longName) + " needs a value", true);
            // The next argument is taken as it is, even with a leading dash, and the increment
            // keeps the loop from reading it again as an option or operand.
            value = arguments[++i];
        }
        if (option->longName == "plain") {
            plain = true;
        } else if (option->longName == "batch") {
            request.batch = true;
            queryOption = true;
            // The file joins the operands, so "--batch=pairs", "--batch pairs" and "pairs --batch"
            // are all handled by the same check after the loop.
            if (value) operands.push_back(*value);
        } else {
            if (option->longName == "series") seriesGiven = true;
            // The value is present by now: each option besides plain and batch takes one, and a
            // missing one has returned above.
            takeOption(request, option->longName, *value);
            queryOption = true;
        }
    }
    if (plain) {
        if (queryOption || !operands.empty()) return usageError("--plain is for the screens and takes no queries", true);
#if defined(_WIN32)
        return usageError("--plain is not available on Windows");
#else
        return ScreensStart{true};
#endif
    }
    // Both forms of --stock, the list and the @FILE, set options.stock, so this one test covers
    // them.
    if (seriesGiven && request.options.stock) return usageError("--series and --stock are two ways to choose: give one", true);
    if (request.batch) {
        // A batch has room for one operand, its file. With none, batchFile stays empty, which
        // stands for standard input.
        if (operands.size() > 1) return badArgument("unexpected argument", operands[1]);
        if (!operands.empty()) request.batchFile = std::string(operands[0]);
        return request;
    }
    if (operands.size() == 1) {
        // A value alone is half a query; anything else alone is no query at all.
        try {
            (void)resistanceFrom(operands[0], "DESIRED");
        } catch (const QueryRefusal&) {
            // With no query option, "veltrane abc" is reported as an unknown argument. With one,
            // as in "-n 3 abc", the refusal of the value itself goes on to readCommandLine.
            if (!queryOption) return badArgument("unknown argument", operands[0]);
            throw;
        }
        return usageError("KNOWN is missing after DESIRED " + quotedText(operands[0]), true);
    }
    if (operands.size() > 2) return badArgument("unexpected argument", operands[2]);
    if (operands.empty()) return usageError("a query needs DESIRED and KNOWN, or --batch", true);
    // The two values stay text in the request; unlike the option values they have not been read as
    // resistances at this point.
    request.desired = std::string(operands[0]);
    request.known = std::string(operands[1]);
    return request;
}

}  // namespace

CommandLineAnswer usageError(const std::string& message, bool hint) {
    return {"veltrane: " + message + "\n" + (hint ? "Try 'veltrane --help' for more information.\n" : ""), true, 2};
}

CommandLineAction readCommandLine(int argumentCount, const char* const* arguments) {
    // The count includes the program name, so 1 means no arguments. Returning here also keeps
    // arguments[1] below from being read when there is none.
    if (argumentCount <= 1) return ScreensStart{};
    const std::string_view first = arguments[1];
    if (first == "--help" || first == "-h" || first == "--version") {
        // These options stand alone: "--help 1000" is refused, naming "1000".
        if (argumentCount > 2) return badArgument("unexpected argument", arguments[2]);
        if (first == "--version") return CommandLineAnswer{std::string("VELTRANE ") + settings::versionLine + "\n", false, 0};
        return CommandLineAnswer{std::string(usage) + std::string(closedPipeNote), false, 0};
    }
    try {
        return readArguments(argumentCount, arguments);
    } catch (const QueryRefusal& refusal) {
        // Reports refusals of option values and of a lone operand, with status 2 and without the
        // hint.
        return usageError(refusal.message);
    }
}

}  // namespace veltrane
