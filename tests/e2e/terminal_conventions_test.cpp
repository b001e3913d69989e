// The conventions of the terminal world: NO_COLOR takes the colours away and
// nothing else; a terminal that cannot place the cursor (TERM unset, empty or
// dumb) gets the plain stream of redirected output, not one escape byte, and
// its edits echoed so that the line it shows is the answer used.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_steps.hpp"
#include "sgr_parameters.hpp"

namespace veltrane::e2e {
namespace {

ProgramEnvironment withNoColor(const std::string& value) {
    ProgramEnvironment environment;
    environment.extra.push_back("NO_COLOR=" + value);
    return environment;
}

// The title, then a whole calculation up to the again-prompt.
::testing::AssertionResult runToAgainPrompt(PtySession& session) {
    auto reached = reachAgainPrompt(session, "1000", "1500");
    if (reached) session.waitForQuiet(milliseconds{100}, patience);
    return reached;
}

TEST(NoColor, SameCellsAsWithColoursNoColourInTheBytesAndTheStartLineStillBlinks) {
    PtySession coloured;
    SessionOptions options;
    options.environment = withNoColor("1");
    PtySession plain(options);
    ASSERT_TRUE(reachTitle(coloured));
    ASSERT_TRUE(reachTitle(plain));
    coloured.waitForQuiet(milliseconds{100}, patience);
    plain.waitForQuiet(milliseconds{100}, patience);
    EXPECT_EQ(plain.screenText(), coloured.screenText());
    // The start line blinks, no other text does (a blank shows no blink).
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            const CellView cell = plain.cell(row, column);
            if (cell.text == " ") continue;
            EXPECT_EQ(cell.blink, row == 20 && column >= 30 && column < 52) << "row " << row << " column " << column;
        }

    ASSERT_TRUE(runToAgainPrompt(coloured));
    ASSERT_TRUE(runToAgainPrompt(plain));
    EXPECT_EQ(plain.screenText(), coloured.screenText());
    EXPECT_TRUE(cursorShown(plain, VTERM_PROP_CURSORSHAPE_UNDERLINE)) << "the cursor is part of the layout";
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            const CellView cell = plain.cell(row, column);
            ASSERT_TRUE(isDefaultColour(cell.foreground) && isDefaultColour(cell.background))
                << "row " << row << " column " << column << ": " << describeColour(cell.foreground) << " on "
                << describeColour(cell.background);
        }
    for (int parameter : sgrParameters(plain.received()))
        EXPECT_TRUE(parameter == 0 || parameter == 5 || parameter == 25) << "SGR parameter " << parameter;
}

TEST(NoColor, EmptyValueKeepsTheColours) {
    SessionOptions options;
    options.environment = withNoColor("");
    PtySession session(options);
    ASSERT_TRUE(reachTitle(session));
    session.waitForQuiet(milliseconds{100}, patience);
    const CellView title = session.cell(1, 37);
    ASSERT_EQ(title.text, "V");
    EXPECT_TRUE(isRgb(title.foreground) && rgbOf(title.foreground) == paletteRgb(lightMagenta))
        << describeColour(title.foreground);
}

// A terminal without cursor addressing, or any terminal with --plain: the
// same keys give the same bytes on it as on a redirected output.
struct DumbCase {
    const char* name;
    std::optional<std::string> term;
    std::string keys;
    std::vector<std::string> arguments = {};
    friend void PrintTo(const DumbCase& item, std::ostream* out) { *out << item.name; }
};

class DumbTerminal : public ::testing::TestWithParam<DumbCase> {};

std::string transcriptOfKeys(const SessionOptions& options, const std::string& keys,
                             const std::function<const std::string&(const PtySession&)>& output,
                             std::optional<ExitInfo>& exit, bool& modesBack) {
    PtySession session(options);
    // The title is written once the terminal is in the program's modes.
    EXPECT_TRUE(session.waitUntil([&] { return output(session).find(pressAnyKey) != std::string::npos; }, patience))
        << visible(output(session));
    for (char key : keys) session.send(std::string(1, key));
    exit = session.waitForExit(patience);
    modesBack = modesRestored(session);
    return output(session);
}

TEST_P(DumbTerminal, GetsTheRedirectedTranscriptWithoutOneEscapeByte) {
    const DumbCase& run = GetParam();
    SessionOptions dumb;
    dumb.environment.term = run.term;
    dumb.arguments = run.arguments;
    std::optional<ExitInfo> dumbExit;
    bool dumbModesBack = false;
    const std::string onTerminal = transcriptOfKeys(
        dumb, run.keys, [](const PtySession& s) -> const std::string& { return s.received(); }, dumbExit,
        dumbModesBack);

    SessionOptions redirected;
    redirected.outputToPipe = true;
    std::optional<ExitInfo> redirectedExit;
    bool redirectedModesBack = false;
    const std::string onPipe = transcriptOfKeys(
        redirected, run.keys, [](const PtySession& s) -> const std::string& { return s.pipeOutput(); },
        redirectedExit, redirectedModesBack);

    EXPECT_TRUE(exitedWithStatus(dumbExit, 0));
    EXPECT_TRUE(exitedWithStatus(redirectedExit, 0));
    EXPECT_EQ(std::count(onTerminal.begin(), onTerminal.end(), '\x1b'), 0) << visible(onTerminal);
    EXPECT_TRUE(bytesMatch(onTerminal, {onPipe}));
    EXPECT_TRUE(dumbModesBack) << "the keyboard's modes were not given back";
}

INSTANTIATE_TEST_SUITE_P(
    Terms, DumbTerminal,
    ::testing::Values(DumbCase{"dumbCalculation", "dumb", "k1000\r1500\rb\r"},
                      DumbCase{"unsetTypedAndExit", std::nullopt, "k12\rX\r"},
                      DumbCase{"emptyCalculation", "", "k2000\r3000\rq\r"},
                      DumbCase{"plainOnXterm", "xterm-256color", "k1000\r1500\rb\r", {"--plain"}},
                      DumbCase{"plainOnTmux", "tmux-256color", "k12\rX\r", {"--plain"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Edits on a terminal without cursor addressing: the line it shows is the
// answer the program computes with (1000 beside 1500 wants 3010).
struct DumbEdit {
    const char* name;
    std::optional<std::string> term;
    std::vector<std::string> keys;  // the desired answer's keys, sent one by one
    std::vector<std::string> arguments = {};
    friend void PrintTo(const DumbEdit& item, std::ostream* out) { *out << item.name; }
};

class DumbTerminalEdit : public ::testing::TestWithParam<DumbEdit> {};

TEST_P(DumbTerminalEdit, ShowsTheAnswerTheProgramUses) {
    const DumbEdit& run = GetParam();
    SessionOptions options;
    options.environment.term = run.term;
    options.arguments = run.arguments;
    PtySession session(options);
    ASSERT_TRUE(session.waitUntil([&] { return session.received().find(pressAnyKey) != std::string::npos; }, patience));
    session.send("k");
    ASSERT_TRUE(session.waitForText(desiredPrompt, patience)) << session.screenText();
    for (const std::string& key : run.keys) {
        // Apart by more than the lone Esc's wait, so no two make one key.
        session.send(key);
        session.pump(milliseconds{80});
    }
    session.send("\r");
    ASSERT_TRUE(session.waitForText(knownPrompt, patience)) << session.screenText();
    session.send("1500\r");
    ASSERT_TRUE(session.waitForText("Calculate", patience)) << session.screenText();
    int desiredRow = 0;
    for (int row = 1; row <= 25; ++row)
        if (session.rowText(row).find("PARALLEL resistance IN OHMS") != std::string::npos) desiredRow = row;
    ASSERT_NE(desiredRow, 0) << session.screenText();
    EXPECT_EQ(session.rowText(desiredRow), std::string(desiredPrompt) + "1000" + std::string(80 - 65 - 4, ' '));
    EXPECT_TRUE(session.waitForText("3010", patience)) << "computed with another answer:\n" << session.screenText();
    session.send("b\r");
    EXPECT_TRUE(exitedWithStatus(session.waitForExit(patience), 0));
    EXPECT_TRUE(modesRestored(session));
    EXPECT_EQ(std::count(session.received().begin(), session.received().end(), '\x1b'), 0) << visible(session.received());
}

INSTANTIATE_TEST_SUITE_P(
    Terms, DumbTerminalEdit,
    ::testing::Values(DumbEdit{"dumbBackspace", "dumb", {"1", "0", "0", "5", "\x7f", "0"}},
                      DumbEdit{"dumbHomeDeleteInsert", "dumb",
                               {"2", "0", "0", "0", "\x1b[H", "\x1b[3~", "\x1b[2~", "1"}},
                      DumbEdit{"unsetLeftOverwrite", std::nullopt,
                               {"1", "5", "0", "0", "\x1b[D", "\x1b[D", "\x1b[D", "0"}},
                      DumbEdit{"emptyEscapeAndRetype", "", {"9", "9", "\x1b", "1", "0", "0", "0"}},
                      DumbEdit{"dumbTypedAtOnce", "dumb", {"10059\x7f\x7f" "0"}},
                      // --plain on a terminal that could show the screen: its own keys, echoed as on dumb.
                      DumbEdit{"plainXtermHomeDeleteInsert", "xterm-256color",
                               {"2", "0", "0", "0", "\x1bOH", "\x1b[3~", "\x1b[2~", "1"}, {"--plain"}},
                      DumbEdit{"plainXtermLeftOverwrite", "xterm-256color",
                               {"1", "5", "0", "0", "\x1bOD", "\x1b[D", "\x1b[D", "0"}, {"--plain"}}),
    [](const auto& info) { return std::string(info.param.name); });

// st outside keypad-transmit mode: Insert ESC [ 4 h, Delete ESC [ P, Ctrl+End
// ESC [ J. An edit run with all three computes with the answer it shows.
TEST(StKeys, InsertDeleteAndCtrlEndEditTheAnswer) {
    SessionOptions options;
    options.environment.term = "st-256color";
    options.environment.trueColour = false;
    PtySession session(options);
    ASSERT_TRUE(reachFirstPrompt(session));
    for (const char* key : {"0900ab", keys::left, keys::left, "\x1b[J",   // Ctrl+End: "0900"
                            keys::home, keys::right, "\x1b[P",           // Delete: "000"
                            keys::home, "\x1b[4h", "1"}) {               // Insert, 1: "1000"
        session.send(key);
        session.pump(milliseconds{20});
    }
    ASSERT_TRUE(session.waitForRowContaining(14, std::string(desiredPrompt) + "1000 ", patience)) << session.screenText();
    session.send(std::string(keys::enter) + "1500" + keys::enter);
    EXPECT_TRUE(session.waitForText("3010", patience)) << session.screenText();
}

// The break on a terminal that shows the plain stream ends its line, so the
// shell's prompt starts one of its own; the same run into a pipe keeps the
// redirected transcript, which ends right after "*Break*".
TEST(DumbTerminalBreak, EndsTheLineOnTheTerminalAndNotInAPipe) {
    for (const std::optional<std::string>& term : {std::optional<std::string>{"dumb"}, std::optional<std::string>{}})
    for (const bool toPipe : {false, true}) {
        SCOPED_TRACE(std::string(toPipe ? "into a pipe" : "on the terminal") + (term ? ", TERM=dumb" : ", TERM unset"));
        SessionOptions options;
        options.environment.term = term;
        options.outputToPipe = toPipe;
        PtySession session(options);
        const auto output = [&]() -> const std::string& { return toPipe ? session.pipeOutput() : session.received(); };
        ASSERT_TRUE(session.waitUntil([&] { return output().find(pressAnyKey) != std::string::npos; }, patience));
        session.send("k");
        ASSERT_TRUE(session.waitUntil([&] { return output().find(desiredPrompt) != std::string::npos; }, patience));
        session.send("12");
        session.pump(milliseconds{50});
        session.send(keys::ctrlC);
        EXPECT_TRUE(exitedWithStatus(session.waitForExit(patience), 0));
        const std::string ending = std::string(desiredPrompt) + (toPipe ? "12*Break*" : "12*Break*\r\n");
        ASSERT_GE(output().size(), ending.size());
        EXPECT_EQ(output().substr(output().size() - ending.size()), ending) << visible(output());
        EXPECT_TRUE(modesRestored(session));
    }
}

// The answer to the foreground query asked of mlterm is never typed: split
// across the start's wait as over a slow link, or malformed and overlong.
// A key typed into it would leave the title; the first answer starts empty.
struct SplitAnswer {
    const char* name;
    std::string head;  // sent as the query comes
    std::string tail;  // sent after the start's wait
    friend void PrintTo(const SplitAnswer& answer, std::ostream* out) { *out << answer.name; }
};

class ForegroundAnswerAtStart : public ::testing::TestWithParam<SplitAnswer> {};

TEST_P(ForegroundAnswerAtStart, IsNeverTyped) {
    const SplitAnswer& answer = GetParam();
    SessionOptions options;
    options.environment.term = "mlterm";
    PtySession session(options);
    ASSERT_TRUE(session.waitUntil([&] { return session.received().find("\x1b]10;?") != std::string::npos; }, patience))
        << "the foreground was not asked";
    session.send(answer.head);
    ASSERT_TRUE(reachTitle(session));  // at the end of the start's wait
    session.pump(milliseconds{200});
    session.send(answer.tail);
    session.pump(milliseconds{300});
    EXPECT_TRUE(session.waitForRowContaining(20, pressAnyKey, milliseconds{0})) << "a key left the title";
    session.send("k");
    EXPECT_TRUE(promptWaits(session, 14, desiredPrompt)) << "something was typed into the first answer";
}

INSTANTIATE_TEST_SUITE_P(Answers, ForegroundAnswerAtStart,
                         ::testing::Values(SplitAnswer{"Split", "\x1b]10;rgb:ff", "ff/ffff/ffff\x07"},
                                           SplitAnswer{"SplitInsideItsEnd", "\x1b]10;rgb:0000/0000/0000\x1b", "\\"},
                                           SplitAnswer{"OverlongWithAnEscape", "\x1b]10;rgb:" + std::string(100, 'f'),
                                                       "\x1b[2Jx\x07"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal that answers only the status report after the query (as
// rxvt-unicode 9.30 does; libvterm answers it too): its answer is no key.
TEST(ForegroundQuery, TheStatusAnswerAfterItIsNeverTyped) {
    SessionOptions options;
    options.environment.term = "mlterm";
    options.answerQueries = true;
    PtySession session(options);
    ASSERT_TRUE(reachTitle(session));
    EXPECT_NE(session.received().find("\x1b]10;?\x07\x1b[5n"), std::string::npos) << "the foreground was not asked";
    session.pump(milliseconds{300});
    EXPECT_TRUE(session.waitForRowContaining(20, pressAnyKey, milliseconds{0})) << "a key left the title";
    session.send("k");
    EXPECT_TRUE(promptWaits(session, 14, desiredPrompt)) << "something was typed into the first answer";
}

}  // namespace
}  // namespace veltrane::e2e
