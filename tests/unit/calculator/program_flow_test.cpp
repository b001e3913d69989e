// Whole runs through the screens: title, entry, again-prompt and closing,
// on the screen cell by cell and as redirected output byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "whole_run.hpp"

namespace veltrane::testing {
namespace {

void answer(WatchedHost& host, std::string_view text) {
    host.script.type(text);
    host.script.type("\r");
}

TEST(TitleScreen, DrawnOnAClearedScreenWithItsColoursAndRows) {
    // Input that ends at the title's poll ends the run there, title on display.
    WatchedHost host;
    host.script.setStreamInput("");
    EXPECT_EQ(runWith(host, streamToScreen), 0);
    EXPECT_TRUE(samePicture(titlePicture(lightGrey), host.script.shown));
}

TEST(TitleScreen, DrawnOverItselfUntilAKeyArrives) {
    WatchedHost host;
    for (int i = 0; i < 3; ++i) host.quietMoment();
    host.script.type("k");
    answer(host, "x");
    EXPECT_EQ(runWith(host, onConsole), 0);
    EXPECT_GE(host.script.keyTests, 4);
    ASSERT_FALSE(host.sights.empty());
    EXPECT_EQ(host.sights.front().key, characterKey('k'));
    EXPECT_TRUE(samePicture(titlePicture(lightGrey), host.sights.front().cells));
    EXPECT_TRUE(host.script.scriptFinished());
}

// The key that ends the title goes nowhere; one typed right after it is the
// first character of the first answer. Were the first key kept, the answer
// would read "kx", which is no exit, and the run would wait at the second prompt.
TEST(TitleScreen, ItsKeyIsTakenAndTheNextKeyStartsTheFirstAnswer) {
    WatchedHost host;
    host.script.typeAhead("kx");
    host.script.type("\r");
    EXPECT_EQ(runWith(host, onConsole), 0);
    ScreenCells atEnter = entryPicture(blinkingYellow);
    put(atEnter, 14, 66, "x", lightGreen);
    EXPECT_TRUE(samePicture(atEnter, host.sightAt('\r').cells));
    EXPECT_TRUE(host.script.scriptFinished());
}

TEST(EntryScreen, DiagramAndBothPromptsOnTheirRowsInTheirColours) {
    WatchedHost host;
    host.script.type("k");
    answer(host, "XX");
    answer(host, "x");
    EXPECT_EQ(runWith(host, onConsole), 0);
    // The title's blinking yellow is the colour the entry screen was cleared in.
    ScreenCells expected = entryPicture(blinkingYellow);
    put(expected, 14, 66, "XX", lightGreen);
    put(expected, 16, 1, knownPrompt, lightGreen);
    const Sight& atSecondAnswer = host.sightAt('x');
    EXPECT_TRUE(samePicture(expected, atSecondAnswer.cells));
    EXPECT_EQ(atSecondAnswer.cursor, (CursorLook{true, 16, 62, CursorShape::underline, lightGreen}));
}

TEST(EntryScreen, FirstPromptWaitsInColumn66) {
    WatchedHost host;
    host.script.type("k");
    answer(host, "x");
    runWith(host, onConsole);
    EXPECT_EQ(host.sightAt('x').cursor, (CursorLook{true, 14, 66, CursorShape::underline, lightGreen}));
}

// Each script ends at the closing screen with no key left over: an exit
// taken too early would leave keys, one missed would wait for more.
TEST(ExitAnswers, OnlyAnXAloneAtEitherPromptLeadsToTheClosingScreen) {
    const std::vector<std::vector<std::string>> scripts = {
        {"X"},
        {"x"},
        {"  x  "},
        {"\"x\""},
        {"5", "x"},
        {"5", "X"},
        {"1E39", "X"},           // exit answers are tested before any conversion
        {"XX", "x"},             // not exits: on to the evaluation
        {"Exit", "x1", "x"},     // both read as 0: back to the entry screen
        {"\" x \"", "xx", "X"},  // quoted spaces stay in the answer
    };
    for (const auto& answers : scripts) {
        WatchedHost host;
        host.script.type("k");
        for (const std::string& text : answers) answer(host, text);
        EXPECT_EQ(runWith(host, onConsole), 0) << answers.front();
        EXPECT_TRUE(host.script.scriptFinished()) << answers.front();
        EXPECT_TRUE(samePicture(closingPicture(lightGreen), host.script.shown)) << answers.front();
    }
}

TEST(ClosingScreen, TextsColoursAndRows) {
    WatchedHost host;
    host.script.type("k");
    answer(host, "x");
    EXPECT_EQ(runWith(host, onConsole), 0);
    // Cleared in the light green of the questions.
    EXPECT_TRUE(samePicture(closingPicture(lightGreen), host.script.shown));
}

TEST(AgainPrompt, LowerOrUpperAStartsAnotherCalculationOnAClearedEntryScreen) {
    for (const char* again : {"a", "A"}) {
        WatchedHost host;
        host.script.type("k");
        answer(host, "100");
        answer(host, "200");
        answer(host, again);
        answer(host, "x");
        EXPECT_EQ(runWith(host, onConsole), 0) << again;
        EXPECT_TRUE(host.script.scriptFinished()) << again;
        // Cleared in the again-prompt's light red.
        EXPECT_TRUE(samePicture(entryPicture(lightRed), host.sightAt('x').cells)) << again;
        EXPECT_TRUE(samePicture(closingPicture(lightGreen), host.script.shown)) << again;
    }
}

TEST(AgainPrompt, AnyOtherAnswerEndsTheProgramThroughTheClosingScreen) {
    for (const char* again : {"", "an", "b", "x", " a a"}) {
        WatchedHost host;
        host.script.type("k");
        answer(host, "100");
        answer(host, "200");
        answer(host, again);
        EXPECT_EQ(runWith(host, onConsole), 0) << again;
        EXPECT_TRUE(host.script.scriptFinished()) << again;
        EXPECT_TRUE(samePicture(closingPicture(lightRed), host.script.shown)) << again;
    }
}

TEST(RedoFromStart, LeavesRow15AndAsksAgainOnRow17) {
    WatchedHost host;
    host.script.type("k");
    answer(host, "1,000");
    answer(host, "x");
    EXPECT_EQ(runWith(host, onConsole), 0);
    ScreenCells expected = entryPicture(blinkingYellow);
    put(expected, 14, 66, "1,000", lightGreen);
    put(expected, 16, 1, "Redo from start", lightGreen);
    put(expected, 17, 1, desiredPrompt, lightGreen);
    const Sight& atSecondTry = host.sightAt('x');
    EXPECT_TRUE(samePicture(expected, atSecondTry.cells));
    EXPECT_EQ(atSecondTry.cursor.row, 17);
    EXPECT_EQ(atSecondTry.cursor.column, 66);
}

TEST(Calculation, ReportBelowTheAnswersAndTheAgainPromptOnRow23) {
    WatchedHost host;
    host.script.type("k");
    answer(host, "1000");
    answer(host, "1500");
    answer(host, "q");
    EXPECT_EQ(runWith(host, onConsole), 0);
    ScreenCells expected = entryPicture(blinkingYellow);
    put(expected, 14, 66, "1000", lightGreen);
    put(expected, 16, 1, knownPrompt, lightGreen);
    put(expected, 16, 62, "1500", lightGreen);
    put(expected, 18, 1, "The closest standard-value 1% resistor is 3010 ohm(s).", yellow);
    put(expected, 20, 1, "This will result in a parallel resistance of 1001.109  ohms", lightCyan);
    put(expected, 21, 1, "or an error of only .11 percent higher than desired.", lightCyan);
    put(expected, 23, 1, againPrompt, lightRed);
    const Sight& atAgain = host.sightAt('q');
    EXPECT_TRUE(samePicture(expected, atAgain.cells));
    EXPECT_EQ(atAgain.cursor, (CursorLook{true, 23, 54, CursorShape::underline, lightRed}));
    EXPECT_TRUE(samePicture(closingPicture(lightRed), host.script.shown));
}

TEST(RedirectedStreams, WholeCalculationReadsAsATranscript) {
    WatchedHost host;
    host.script.setStreamInput("k1000\r\n1500\r\nq\r\n");
    EXPECT_EQ(runWith(host, fromStreams), 0);
    const std::string expected = titleTranscript() + entryTranscript() + std::string(desiredPrompt) + "1000\r\n" +
                                 "\r\n" + std::string(knownPrompt) + "1500\r\n" + "\r\n" +
                                 "The closest standard-value 1% resistor is 3010 ohm(s).\r\n" + "\r\n" +
                                 "This will result in a parallel resistance of 1001.109  ohms\r\n" +
                                 "or an error of only .11 percent higher than desired.\r\n" + std::string(againPrompt) +
                                 "q\r\n" + closingTranscript();
    EXPECT_EQ(host.script.output, expected);
}

TEST(RedirectedStreams, RedoFromStartAndAnotherCalculation) {
    WatchedHost host;
    host.script.setStreamInput("k1,5\r100\r200\ra\rx\r");
    EXPECT_EQ(runWith(host, fromStreams), 0);
    const std::string expected = titleTranscript() + entryTranscript() + std::string(desiredPrompt) + "1,5\r\n" +
                                 "\r\n" + "Redo from start\r\n" + std::string(desiredPrompt) + "100\r\n\r\n" +
                                 std::string(knownPrompt) + "200\r\n\r\n" +
                                 "The closest standard-value 1% resistor is 200 ohm(s).\r\n\r\n" +
                                 "This will result in a parallel resistance of 100  ohms\r\n" + std::string(againPrompt) +
                                 "a\r\n" + entryTranscript() + std::string(desiredPrompt) + "x\r\n\r\n" +
                                 closingTranscript();
    EXPECT_EQ(host.script.output, expected);
}

// Drawn over itself into a redirected output, the title would be appended
// on every poll while the keyboard stays quiet: it is written once.
TEST(RedirectedRun, TitleWrittenOnceWhileTheKeyboardWaits) {
    WatchedHost host;
    for (int i = 0; i < 5; ++i) host.quietMoment();
    host.script.type("k");
    answer(host, "x");
    EXPECT_EQ(runWith(host, keyboardToStream), 0);
    EXPECT_GE(host.script.keyTests, 6);
    EXPECT_EQ(host.script.output,
              titleTranscript() + entryTranscript() + std::string(desiredPrompt) + "x\r\n\r\n" + closingTranscript());
}

}  // namespace
}  // namespace veltrane::testing
