// Whole runs that end in a failure report, the break stop or the end of
// redirected input; the start-up checks and NO87 before the title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "whole_run.hpp"

namespace veltrane::testing {
namespace {

// Types one answer to a line input, with the Enter that ends it.
void answer(WatchedHost& host, std::string_view text) {
    host.script.type(text);
    host.script.type("\r");
}

// The report lines of the sites input can reach: their addresses are fixed.
const std::string overflowAtDesired = "Overflow in module VELTRANE at address 1036:0047";
const std::string overflowAtKnown = "Overflow in module VELTRANE at address 1036:005E";
const std::string mismatchAtDesired = "Type mismatch in module VELTRANE at address 1036:0047";
const std::string inputPastEnd = "Input past end of file in module VELTRANE at address 1162:03D4";

// One run that fails on its last pair of answers. An empty `before` fails on the first entry
// screen; {"100", "200", "a"} completes one calculation and asks for another, so the failure falls
// on the second screen, which is cleared in a different colour.
struct FailingEntry {
    std::vector<std::string> before;  // answers of earlier calculations
    std::string desired, known, report;
    std::uint8_t cleared;              // the colour the entry screen was cleared in
};

// Report on row 19, row 20 empty, the key wait's line on row 21, the cursor
// at row 22 column 1 after the key. The report sets no colour: it shows in
// the colour its cells were cleared in.
TEST(FailureOnTheConsole, ReportBelowTheAnswersThenTheKeyWait) {
    // Values just past the single range overflow: 3.4028236E38 fails, while 3.4028235E38 passes in
    // LargestSingleIsNoFailure. A bad desired value is not reported at once: the known prompt is
    // still shown and answered, and the report comes after it.
    const FailingEntry cases[] = {
        {{}, "100", "1E39", overflowAtKnown, blinkingYellow},
        {{}, "1E400", "5", overflowAtDesired, blinkingYellow},
        {{}, "-3.4028236E38", "1", overflowAtDesired, blinkingYellow},
        {{}, "100", "3.4028236E38", overflowAtKnown, blinkingYellow},
        {{}, "1.5%", "100", mismatchAtDesired, blinkingYellow},
        {{"100", "200", "a"}, "100", "1E39", overflowAtKnown, lightRed},
    };
    for (const FailingEntry& c : cases) {
        SCOPED_TRACE(c.desired + " / " + c.known);
        WatchedHost host;
        host.script.type("k");
        for (const std::string& text : c.before) answer(host, text);
        answer(host, c.desired);
        answer(host, c.known);
        host.quietMoment();
        // The key that ends the run comes after the quiet moment, since keys that arrive before
        // the wait are thrown away.
        host.script.type("q");
        EXPECT_EQ(runWith(host, onConsole), 0);
        EXPECT_TRUE(host.script.scriptFinished());

        const ScreenCells& shown = host.script.shown;
        ScreenCells expected = entryPicture(c.cleared);
        // The desired prompt is 65 characters long, so its answer starts in column 66; the known
        // prompt has 61, which puts its answer in column 62.
        put(expected, 14, 66, c.desired, lightGreen);
        put(expected, 16, 1, knownPrompt, lightGreen);
        put(expected, 16, 62, c.known, lightGreen);
        put(expected, 19, 1, c.report, c.cleared);
        put(expected, 21, 1, "Hit any key to return to system", c.cleared);
        EXPECT_TRUE(samePicture(expected, shown));
        EXPECT_EQ(host.script.shownCursor.row, 22);
        EXPECT_EQ(host.script.shownCursor.column, 1);
    }
}

// The upper edge of the accepted range: the calculation completes, "q" declines another one, and
// the run closes with its normal picture instead of a report.
TEST(FailureOnTheConsole, LargestSingleIsNoFailure) {
    WatchedHost host;
    host.script.type("k");
    answer(host, "1");
    answer(host, "3.4028235E38");
    answer(host, "q");
    EXPECT_EQ(runWith(host, onConsole), 0);
    EXPECT_TRUE(host.script.scriptFinished());
    EXPECT_TRUE(samePicture(closingPicture(lightRed), host.script.shown));
}

// Keys typed ahead of the line, and during the pause before the wait, are
// thrown away; only the key after them ends the run.
TEST(FailureOnTheConsole, KeysTypedBeforeTheWaitDoNotEndIt) {
    WatchedHost host;
    host.script.type("k");
    answer(host, "100");
    host.script.typeAhead("1E39\rzz");
    host.script.typeAhead("yy");
    host.script.type("q");
    EXPECT_EQ(runWith(host, onConsole), 0);
    EXPECT_TRUE(host.script.scriptFinished());
    // The line input takes 1E39 and its Enter. The two z left behind it and the two y from the
    // pause make the four discarded keys.
    EXPECT_EQ(host.script.discarded, 4);
    // The last key recorded is the q, so none of the discarded keys ended the wait.
    EXPECT_EQ(host.sights.back().key, characterKey('q'));
    EXPECT_EQ(rowTrimmed(host.script.shown, 21), "Hit any key to return to system");
}

TEST(BreakOnTheConsole, BreakRightAfterTheTypedAnswerThenTheKeyWait) {
    // Character 3, which is Ctrl+C, and Ctrl+Break must both stop the run with the same picture.
    for (Key breakKey : {characterKey(3), ctrlBreakKey()}) {
        WatchedHost host;
        // The k leaves the title; 12 is an answer still being typed, with no Enter, when the break
        // comes.
        host.script.type("k12");
        host.script.press(breakKey);
        host.quietMoment();
        host.script.type("q");
        EXPECT_EQ(runWith(host, onConsole), 0);
        EXPECT_TRUE(host.script.scriptFinished());
        ScreenCells expected = entryPicture(blinkingYellow);
        put(expected, 14, 66, "12", lightGreen);
        // The answer 12 fills columns 66 and 67, so the break text follows directly in column 68.
        put(expected, 14, 68, "*Break*", blinkingYellow);  // keeps the attribute of its cells
        // Unlike a failure report, the break leaves no empty row: the key wait's line is on the
        // very next row and the cursor ends on row 16.
        put(expected, 15, 1, "Hit any key to return to system", blinkingYellow);
        EXPECT_TRUE(samePicture(expected, host.script.shown));
        EXPECT_EQ(host.script.shownCursor.row, 16);
        EXPECT_EQ(host.script.shownCursor.column, 1);
    }
}

// The console condition needs both streams: with either one redirected
// the report is all, and no key is awaited.
TEST(FailureWithoutTheConsoleCondition, NoKeyWait) {
    WatchedHost toStream;
    toStream.script.type("k");
    answer(toStream, "100");
    answer(toStream, "1E39");
    EXPECT_EQ(runWith(toStream, keyboardToStream), 0);
    EXPECT_TRUE(toStream.script.scriptFinished());
    const std::string& output = toStream.script.output;
    // Of the three line ends after the answer, the last one belongs to the report, as
    // reportBytes() also has it.
    const std::string tail = "\r\n" + std::string(knownPrompt) + "1E39\r\n\r\n\r\n";
    // Must stop the test here: the offset below is meaningless when the tail was not found.
    ASSERT_NE(output.find(tail), std::string::npos);
    // The rest of the output has to be the report alone, which also shows that no key wait line
    // was written.
    EXPECT_EQ(output.substr(output.find(tail) + tail.size()), overflowAtKnown + "\r\n");

    WatchedHost fromStream;
    // The input ends in the middle of the desired answer, so the report stands on row 15, directly
    // under the prompt.
    fromStream.script.setStreamInput("k12");
    EXPECT_EQ(runWith(fromStream, streamToScreen), 0);
    EXPECT_EQ(fromStream.script.keyTests, 0);
    const ScreenCells& shown = fromStream.script.shown;
    EXPECT_EQ(rowTrimmed(shown, 14), std::string(desiredPrompt) + "12");
    EXPECT_EQ(rowTrimmed(shown, 15), inputPastEnd);
    EXPECT_EQ(rowTrimmed(shown, 16), "");
}

// What a redirected run has written by the time it reads the first answer: the title, the entry
// screen's text and the desired prompt.
std::string upToFirstAnswer() { return titleTranscript() + entryTranscript() + std::string(desiredPrompt); }

// The report line between line ends.
std::string reportBytes(const std::string& report) { return "\r\n" + report + "\r\n"; }

TEST(FailureFromStreams, ReportBytesAfterTheTranscriptAndNoKeyWait) {
    // The last case ends its lines with CR LF. The LF must not count as an empty answer of its
    // own, or the known value would not be read as 1.
    const struct {
        const char* input;
        const char* desired;
        const char* known;
        const std::string& report;
    } cases[] = {
        {"k100\r1E39\r", "100", "1E39", overflowAtKnown},
        {"k1.5%\r100\r", "1.5%", "100", mismatchAtDesired},
        {"k1E400\r\n1\r\n", "1E400", "1", overflowAtDesired},
    };
    for (const auto& c : cases) {
        WatchedHost host;
        host.script.setStreamInput(c.input);
        EXPECT_EQ(runWith(host, fromStreams), 0) << c.input;
        const std::string prefix = upToFirstAnswer() + c.desired + "\r\n\r\n" + std::string(knownPrompt) + c.known +
                                   "\r\n\r\n";
        EXPECT_EQ(host.script.output, prefix + reportBytes(c.report)) << c.input;
        EXPECT_EQ(host.script.keyTests, 0);
    }
}

TEST(FailureFromStreams, BreakEndsTheOutputWithNoLineBreak) {
    WatchedHost host;
    host.script.setStreamInput("k12");
    // Offset 3 lies after k, 1 and 2, so both digits are echoed before the break.
    host.script.breakAtStreamOffset(3);
    EXPECT_EQ(runWith(host, fromStreams), 0);
    EXPECT_EQ(host.script.output, upToFirstAnswer() + "12*Break*");
}

// Input that ends inside an unfinished answer is a failure: the 12 is echoed and the report
// follows it.
TEST(FailureFromStreams, EndOfInputInALineInputIsReported) {
    WatchedHost host;
    host.script.setStreamInput("k12");
    EXPECT_EQ(runWith(host, fromStreams), 0);
    EXPECT_EQ(host.script.output, upToFirstAnswer() + "12" + reportBytes(inputPastEnd));
    EXPECT_EQ(host.script.keyTests, 0);
}

// At the title no line input is open, so the end of input gives no report and the output stops
// after the title text.
TEST(FailureFromStreams, EndOfInputAtTheTitleEndsTheRunQuietly) {
    WatchedHost host;
    host.script.setStreamInput("");
    EXPECT_EQ(runWith(host, fromStreams), 0);
    EXPECT_EQ(host.script.output, titleTranscript());
}

// Leading spaces are dropped, and a value that is blank, empty or absent writes nothing. Control
// bytes and bytes beyond ASCII come out as hex escapes, so that a terminal does not act on them:
// byte 1B is written as \x1B, and the printable ]0;title stays as it is.
TEST(No87, ValueWrittenBeforeAnythingElseWhenNotBlank) {
    const struct {
        std::vector<const char*> environment;
        std::string first;
    } cases[] = {
        {{"HOME=/", "NO87=  No coprocessor here"}, "No coprocessor here\r\n"},
        {{"NO87=\x1b]0;title\a\xc2\x9b"}, "\\x1B]0;title\\x07\\xC2\\x9B\r\n"},
        {{"NO87=    "}, ""},
        {{"NO87="}, ""},
        {{"HOME=/", "PATH=/bin"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        WatchedHost host;
        // Empty input ends the run at the title, so the output is just the NO87 line, if there is
        // one, and the title text.
        host.script.setStreamInput("");
        EXPECT_EQ(runWith(host, fromStreams, c.environment), 0);
        EXPECT_EQ(host.script.output, c.first + titleTranscript());
    }
}

}  // namespace
}  // namespace veltrane::testing
