// The program with standard input and output redirected: its output byte
// for byte and its exit status.
#include <gtest/gtest.h>

#include "e2e_steps.hpp"

namespace veltrane::e2e {
namespace {

// A std::string rather than a literal, so that expressions such as "hello" + crlf concatenate; two
// plain literals could not be added. Expected output ends its lines with this pair even in the
// case whose input ends them with a carriage return alone.
const std::string crlf = "\r\n";

// The output of a run, once for each accepted centring of the title.
template <typename Build>
std::vector<std::string> forEachCentring(Build build) {
    std::vector<std::string> variants;
    // Each variant is a whole transcript built with one centring, so a run must match a single
    // centring from its title to its last byte. The build argument may be a lambda or the
    // std::function held in a case.
    for (Centring centring : centrings) variants.push_back(build(centring));
    return variants;
}

// The program echoes what it reads, so a typed answer is part of the expected output:
// answered("1000") is "1000\r\n", and answered("") is just the line end.
std::string answered(const std::string& answer) { return answer + crlf; }

// Entry screen, both answers, and the empty rows after each.
std::string entryWithAnswers(const std::string& desired, const std::string& known) {
    // The crlf after each answered() is the empty row: the answer's own line end closes the
    // prompt's row, the second one leaves a blank row below it.
    return entryTranscriptToFirstPrompt() + answered(desired) + crlf + knownPrompt + answered(known) + crlf;
}

// The exact partner for 1000 with 1500 is 1 / (1/1000 - 1/1500) = 3000. The nearest standard value
// is 3010, and 1500 * 3010 / 4510 gives 1001.109, which is .11 percent above 1000.
const ReportCase report1000 = {"1000", "1500", "The closest standard-value 1% resistor is 3010 ohm(s).",
                               "This will result in a parallel resistance of 1001.109  ohms",
                               "or an error of only .11 percent higher than desired."};
// Here the exact partner, 1 / (1/100 - 1/200) = 200, is itself a standard value, so the result is
// 100 without error and the last text is empty: no error line is expected.
const ReportCase report100 = {"100", "200", "The closest standard-value 1% resistor is 200 ohm(s).",
                              "This will result in a parallel resistance of 100  ohms", ""};
// The values of report1000 times 10000, so the error stays .11 percent. The answers are echoed as
// typed, while the computed numbers come out in exponent notation.
const ReportCase report1e7 = {"10000000", "15000000", "The closest standard-value 1% resistor is 3.01E+07 ohm(s).",
                              "This will result in a parallel resistance of 1.001109E+07  ohms",
                              "or an error of only .11 percent higher than desired."};

std::string calculation(const ReportCase& report) {
    // Stops right after the question, before its answer, so that a caller can append answered("b")
    // to end the run or answered("a") to go on with another calculation.
    return entryWithAnswers(report.desired, report.known) + reportTranscript(report) + againPrompt;
}

// The leading crlf ends a row left unfinished, as after the echoed "12" when input runs out. After
// entryWithAnswers, which already ends with an empty row, it adds one more.
std::string failureLine(const std::string& reportLine) { return crlf + reportLine + crlf; }

ProgramEnvironment withNo87(std::string value) {
    ProgramEnvironment environment;
    // Assigning makes the optional hold a value even when the string is empty, so withNo87("")
    // sets NO87 to nothing, which differs from leaving it unset. The other settings keep their
    // defaults.
    environment.no87 = std::move(value);
    return environment;
}

struct RedirectedCase {
    const char* name;
    // The k that starts the non-empty inputs is the key the title waits for. It is not echoed, so
    // it appears in no expected transcript.
    std::string input;
    // A function instead of a finished string, because the title has more than one accepted
    // centring and the transcript has to be built for each.
    std::function<std::string(Centring)> expected;
    ProgramEnvironment environment = {};
    InputSource source = InputSource::pipe;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in its
    // messages instead of the raw bytes of the struct.
    friend void PrintTo(const RedirectedCase& item, std::ostream* out) { *out << item.name; }
};

class Redirected : public ::testing::TestWithParam<RedirectedCase> {};

TEST_P(Redirected, WritesExactlyTheTranscriptAndEndsWithStatus0) {
    const RedirectedCase& run = GetParam();
    const RedirectedResult result = runRedirected(run.input, run.environment, patience, run.source);
    // Stops the test here on a timeout, since the status and a partial transcript would only add
    // misleading failures.
    ASSERT_FALSE(result.timedOut) << "the program did not end; output so far:\n" << visible(result.output);
    // Status 0 holds for all these cases, including those that end with an overflow, type mismatch
    // or end-of-input report.
    EXPECT_TRUE(exitedWithStatus(result.exit, 0)) << "standard error: " << result.errorOutput;
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << "escape sequences in redirected output";
    EXPECT_TRUE(bytesMatch(result.output, forEachCentring(run.expected)));
}

// The lambda at the end turns the case's name into the test's name, so a new case needs a unique
// name of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Runs, Redirected,
    ::testing::Values(
        RedirectedCase{"wholeCalculationThenAnotherAnswer", "k1000\r\n1500\r\nb\r\n",
                       [](Centring c) {
                           return titleTranscript(c) + calculation(report1000) + answered("b") + closingTranscript();
                       }},
        RedirectedCase{"linesEndedByCarriageReturnOnly", "k1000\r1500\rb\r",
                       [](Centring c) {
                           return titleTranscript(c) + calculation(report1000) + answered("b") + closingTranscript();
                       }},
        RedirectedCase{"inputFromAFile", "k1000\r\n1500\r\nb\r\n",
                       [](Centring c) {
                           return titleTranscript(c) + calculation(report1000) + answered("b") + closingTranscript();
                       },
                       ProgramEnvironment{}, InputSource::file},
        RedirectedCase{"noErrorLineForAnExactHit", "k100\r\n200\r\n\r\n",
                       [](Centring c) {
                           // An empty answer to the last question ends the run just as "b" does;
                           // the cases that go on answer "a" or "A".
                           return titleTranscript(c) + calculation(report100) + answered("") + closingTranscript();
                       }},
        RedirectedCase{"exponentNotation", "k10000000\r\n15000000\r\nb\r\n",
                       [](Centring c) {
                           return titleTranscript(c) + calculation(report1e7) + answered("b") + closingTranscript();
                       }},
        RedirectedCase{"anotherCalculationAfterA", "k1000\r\n1500\r\na\r\n100\r\n200\r\nA\r\nx\r\n",
                       [](Centring c) {
                           // Both "a" and "A" lead to a fresh entry screen without the title being
                           // written again. The final "x" is given at the first prompt, so no
                           // second prompt follows it.
                           return titleTranscript(c) + calculation(report1000) + answered("a") +
                                  calculation(report100) + answered("A") + entryTranscriptToFirstPrompt() +
                                  answered("x") + crlf + closingTranscript();
                       }},
        RedirectedCase{"capitalXAtTheFirstPrompt", "kX\r\n",
                       [](Centring c) {
                           return titleTranscript(c) + entryTranscriptToFirstPrompt() + answered("X") + crlf +
                                  closingTranscript();
                       }},
        RedirectedCase{"smallXAtTheSecondPrompt", "k1000\r\nx\r\n",
                       [](Centring c) { return titleTranscript(c) + entryWithAnswers("1000", "x") + closingTranscript(); }},
        RedirectedCase{"redoFromStart", "k1,000\r\nX\r\n",
                       [](Centring c) {
                           // The comma makes the line unacceptable. After the message the prompt
                           // alone is repeated, not the whole entry screen, and the "X" then
                           // answers that repeated prompt.
                           return titleTranscript(c) + entryTranscriptToFirstPrompt() + answered("1,000") + crlf +
                                  "Redo from start" + crlf + desiredPrompt + answered("X") + crlf + closingTranscript();
                       }},
        RedirectedCase{"overflowReportWithoutKeyWait", "k100\r\n1E39\r\nzzz",
                       [](Centring c) {
                           // The input goes on with "zzz" after the failing answer, yet none of it
                           // is echoed: the run ends with the report instead of reading another
                           // key.
                           return titleTranscript(c) + entryWithAnswers("100", "1E39") +
                                  failureLine(report::overflowAtKnown);
                       }},
        RedirectedCase{"overflowFromTheConversion", "k1E400\r\n1\r\n",
                       [](Centring c) {
                           // 1E400 is beyond even a double, whose largest value is about 1.8E308.
                           // The bad first answer is reported only after the second one has been
                           // read, so both appear before the failure line.
                           return titleTranscript(c) + entryWithAnswers("1E400", "1") +
                                  failureLine(report::overflowAtDesired);
                       }},
        RedirectedCase{"typeMismatchReport", "k1.5%\r\n2\r\n",
                       [](Centring c) {
                           return titleTranscript(c) + entryWithAnswers("1.5%", "2") +
                                  failureLine(report::mismatchAtDesired);
                       }},
        RedirectedCase{"breakEndsTheOutputWithBreak", "k12\x03zz\r\n",
                       [](Centring c) { return titleTranscript(c) + entryTranscriptToFirstPrompt() + "12*Break*"; }},
        RedirectedCase{"endOfInputDuringALineInput", "k12",
                       [](Centring c) {
                           // Input ends before the line does: the two characters are echoed, but
                           // they do not count as an answer, and the report starts on the next
                           // row.
                           return titleTranscript(c) + entryTranscriptToFirstPrompt() + "12" +
                                  failureLine(report::inputPastEnd);
                       }},
        RedirectedCase{"endOfInputAtTheSecondPrompt", "k1000\r\n",
                       [](Centring c) {
                           // The first answer is complete here, so the second prompt is already
                           // written when the input turns out to be at its end.
                           return titleTranscript(c) + entryTranscriptToFirstPrompt() + answered("1000") + crlf +
                                  knownPrompt + failureLine(report::inputPastEnd);
                       }},
        RedirectedCase{"endOfInputAtTheTitle", "",
                       [](Centring c) { return titleTranscript(c); }},
        RedirectedCase{"no87ValueWrittenFirstWithoutLeadingSpaces", "",
                       [](Centring c) { return "hello" + crlf + titleTranscript(c); }, withNo87(" hello")},
        RedirectedCase{"no87ValueKeptAsItIsAfterItsLeadingSpaces", "",
                       [](Centring c) { return "no coprocessor " + crlf + titleTranscript(c); },
                       withNo87("   no coprocessor ")},
        RedirectedCase{"no87ControlBytesWrittenAsText", "",
                       [](Centring c) { return "a\\x1B[2J\\x7Fb" + crlf + titleTranscript(c); },
                       withNo87("a\x1b[2J\x7f" "b")},
        RedirectedCase{"no87OfSpacesOnlyWritesNothing", "",
                       [](Centring c) { return titleTranscript(c); }, withNo87("   ")},
        RedirectedCase{"no87EmptyWritesNothing", "",
                       [](Centring c) { return titleTranscript(c); }, withNo87("")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RedirectedOutputOnly, TitleIsWrittenOnceWhileTheKeyboardWaits) {
    SessionOptions options;
    options.outputToPipe = true;
    PtySession session(options);
    // The title is drawn over itself while no key comes, but reaches a
    // redirected output only once.
    const std::string title0 = titleTranscript(Centring::extraSpaceAfter);
    const std::string title1 = titleTranscript(Centring::extraSpaceBefore);
    // Waits for a length, not a text, because either centring may arrive. Surplus bytes are caught
    // by the exact comparison below.
    ASSERT_TRUE(session.waitUntil([&] { return session.pipeOutput().size() >= title0.size(); }, patience))
        << visible(session.pipeOutput());
    // Gives the program time to redraw the title; a second copy in the pipe would then make the
    // comparison fail.
    session.pump(milliseconds{500});
    session.waitForQuiet(milliseconds{100}, patience);
    EXPECT_TRUE(bytesMatch(session.pipeOutput(), {title0, title1}));

    ASSERT_TRUE(waitForKeyboardTaken(session));
    session.send("k");
    session.send("X\r");
    EXPECT_TRUE(exitedWithStatus(session.waitForExit(patience), 0));
    // waitForExit has drained what the program left behind, and pipeOutput() holds everything
    // since the start, so the title is expected here again.
    EXPECT_TRUE(bytesMatch(session.pipeOutput(), forEachCentring([](Centring c) {
                               return titleTranscript(c) + entryTranscriptToFirstPrompt() + answered("X") + crlf +
                                      closingTranscript();
                           })));
    // Standard input is still the terminal in this setup, so its modes must be back as they were
    // although the output went to a pipe.
    EXPECT_TRUE(modesRestored(session));
}

TEST(RedirectedOutputOnly, FailureReportGoesToTheOutputWithoutAKeyWait) {
    SessionOptions options;
    options.outputToPipe = true;
    PtySession session(options);
    ASSERT_TRUE(session.waitUntil([&] { return session.pipeOutput().find(pressAnyKey) != std::string::npos; },
                                  patience));
    session.send("k");
    session.send("100\r");
    session.send("1E39\r");
    // No key is sent after the failing answer, so a program that waited for one would still be
    // running when patience runs out, and there would be no exit status to match.
    EXPECT_TRUE(exitedWithStatus(session.waitForExit(patience), 0)) << "a key wait without the console";
    EXPECT_TRUE(bytesMatch(session.pipeOutput(), forEachCentring([](Centring c) {
                               return titleTranscript(c) + entryWithAnswers("100", "1E39") +
                                      failureLine(report::overflowAtKnown);
                           })));
    EXPECT_TRUE(modesRestored(session));
}


// A person typing into a pipe sees each question before answering it: the
// program writes everything it has to say before it waits for more input.
TEST(RedirectedStreams, EachPromptIsWrittenBeforeTheProgramWaitsForItsAnswer) {
    PipedRun run;
    ASSERT_TRUE(run.waitForOutputEnding(std::string(pressAnyKey) + crlf, patience)) << visible(run.output());
    run.send("k");
    // The prompt has no line end after it, so this holds only if the program pushes out an
    // unfinished line before reading. Otherwise both sides would wait until the timeout.
    ASSERT_TRUE(run.waitForOutputEnding(desiredPrompt, patience)) << visible(run.output());
    run.send("1000\r\n");
    ASSERT_TRUE(run.waitForOutputEnding(knownPrompt, patience)) << visible(run.output());
    run.send("1500\r\n");
    ASSERT_TRUE(run.waitForOutputEnding(againPrompt, patience)) << visible(run.output());
    run.send("b\r\n");
    EXPECT_TRUE(exitedWithStatus(run.waitForExit(patience), 0));
    EXPECT_TRUE(bytesMatch(run.output(), forEachCentring([](Centring c) {
                               return titleTranscript(c) + calculation(report1000) + answered("b") + closingTranscript();
                           })));
}

// Standard streams that are closed when the program starts, or that cannot
// be read: what is written, what is said on standard error, and the status.
struct UnusableStreamCase {
    const char* name;
    InputSource source;
    OutputSink sink;
    // Reaches the program only when the source can deliver it; the cases with a closed input or a
    // directory leave it empty.
    std::string input;
    int status;
    std::string errorOutput;
    std::function<std::string(Centring)> expected;
    friend void PrintTo(const UnusableStreamCase& item, std::ostream* out) { *out << item.name; }
};

class UnusableStreams : public ::testing::TestWithParam<UnusableStreamCase> {};

TEST_P(UnusableStreams, EndWithTheirMessageAndStatus) {
    const UnusableStreamCase& run = GetParam();
    const RedirectedResult result = runRedirected(run.input, {}, patience, run.source, run.sink);
    ASSERT_FALSE(result.timedOut) << "the program did not end; output so far:\n" << visible(result.output);
    EXPECT_TRUE(exitedWithStatus(result.exit, run.status));
    // Standard error has a pipe of its own, so the message is compared exactly and cannot mix with
    // the transcript. An empty string demands silence.
    EXPECT_EQ(result.errorOutput, run.errorOutput);
    EXPECT_TRUE(bytesMatch(result.output, forEachCentring(run.expected)));
}

// A directory fails at the read, not at the start, so its title is still written. With both
// streams closed the output's message and status 1 win, although a closed input alone ends with 0.
INSTANTIATE_TEST_SUITE_P(
    Streams, UnusableStreams,
    ::testing::Values(
        // A closed input is an empty one: the title, then the end.
        UnusableStreamCase{"inputClosed", InputSource::closed, OutputSink::pipe, "", 0, "",
                           [](Centring c) { return titleTranscript(c); }},
        UnusableStreamCase{"inputADirectory", InputSource::directory, OutputSink::pipe, "", 1,
                           "veltrane: cannot read standard input: Is a directory\n",
                           [](Centring c) { return titleTranscript(c); }},
        UnusableStreamCase{"outputClosed", InputSource::pipe, OutputSink::closed, "k1000\r\n1500\r\nb\r\n", 1,
                           "veltrane: cannot write standard output: Bad file descriptor\n",
                           [](Centring) { return std::string(); }},
        UnusableStreamCase{"bothClosed", InputSource::closed, OutputSink::closed, "", 1,
                           "veltrane: cannot write standard output: Bad file descriptor\n",
                           [](Centring) { return std::string(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veltrane::e2e
