// Every signal whose default action ends the process, sent while a prompt
// waits with the terminal in raw mode, the cursor shown in the typing colour
// and a colour set: the terminal is given back as it was (modes, cursor
// visibility and shape, colours, the cursor's colour), the last screen
// stays, and the process dies by that same signal, so the shell sees 128+n.
// Not here: SIGINT, which is the break key, and SIGPIPE, which the program
// ignores to end on the failed write instead.
#include <csignal>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "e2e_steps.hpp"

namespace veltrane::e2e {
namespace {

struct FatalSignal {
    int number;
    std::string name;
    friend void PrintTo(const FatalSignal& item, std::ostream* out) { *out << item.name; }
};

std::vector<FatalSignal> fatalSignals() {
    std::vector<FatalSignal> signals = {
        {SIGHUP, "HUP"},     {SIGQUIT, "QUIT"},   {SIGILL, "ILL"},       {SIGTRAP, "TRAP"},   {SIGABRT, "ABRT"},
        {SIGBUS, "BUS"},     {SIGFPE, "FPE"},     {SIGUSR1, "USR1"},     {SIGSEGV, "SEGV"},   {SIGUSR2, "USR2"},
        {SIGALRM, "ALRM"},   {SIGTERM, "TERM"},   {SIGXCPU, "XCPU"},     {SIGXFSZ, "XFSZ"},   {SIGVTALRM, "VTALRM"},
        {SIGPROF, "PROF"},   {SIGSYS, "SYS"},
#ifdef SIGEMT
        {SIGEMT, "EMT"},  // the BSDs' and macOS's
#endif
#ifdef SIGSTKFLT
        {SIGSTKFLT, "STKFLT"},
#endif
#if defined(__linux__) && defined(SIGPWR)  // elsewhere discarded by default
        {SIGPWR, "PWR"},
#endif
#if defined(__linux__) && defined(SIGIO)
        {SIGIO, "IO"},
#endif
    };
#ifdef SIGRTMIN
    signals.push_back({SIGRTMIN, "RTMIN"});
    signals.push_back({SIGRTMIN + 1, "RTMIN1"});
    signals.push_back({SIGRTMAX, "RTMAX"});
#endif
    return signals;
}

// A sanitizer build answers a fault signal with its own report and exit
// status, after the program has given the terminal back.
bool sanitizerMayAnswer(int signal) { return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE; }

class FatalSignalAtPrompt : public ::testing::TestWithParam<FatalSignal> {};

TEST_P(FatalSignalAtPrompt, GivesTheTerminalBackAndDiesByThatSignal) {
    const int signal = GetParam().number;
    PtySession session;
    const int shapeBefore = session.initialCursorShape();
    ASSERT_TRUE(reachFirstPrompt(session));
    session.send("12");
    ASSERT_TRUE(session.waitUntil([&] { return session.cursorColumn() == 68; }, patience));
    ASSERT_FALSE(termiosDifferences(session.modesAtStart(), session.modesNow()).empty()) << "not in raw mode";
    ASSERT_NE(session.cursorShape(), shapeBefore) << "the prompt's underline is what is to be given back";
    const std::size_t before = session.received().size();

    session.signal(signal);
    const auto info = session.waitForExit(patience);
    ASSERT_TRUE(info.has_value()) << "still running after " << GetParam().name;
    const bool sanitizerAnswered = info->exited && sanitizerMayAnswer(signal);
    if (sanitizerAnswered) {
        EXPECT_NE(info->status, 0) << describeExit(*info);
    } else {
        EXPECT_TRUE(info->signalled && info->signal == signal) << describeExit(*info);
    }
    EXPECT_TRUE(modesRestored(session));
    EXPECT_TRUE(session.cursorVisible()) << "the cursor is left hidden";
    EXPECT_EQ(session.cursorShape(), shapeBefore) << "the cursor shape is not given back";
    // The cursor's colour is the terminal's own again.
    const std::string restore = session.received().substr(before);
    EXPECT_NE(restore.find("\x1b]112\x07"), std::string::npos) << visible(restore);
    // The last screen stays, unless a sanitizer's report has scrolled it away.
    if (!sanitizerAnswered) {
        EXPECT_EQ(session.rowText(14), std::string(desiredPrompt) + "12" + std::string(80 - 65 - 2, ' '));
    }
    // What the shell writes next comes in the default colours, not blinking.
    const int row = session.cursorRow(), column = session.cursorColumn();
    session.emulatorInput("$");
    const CellView next = session.cell(row, column);
    EXPECT_EQ(next.text, "$");
    EXPECT_TRUE(isDefaultColour(next.foreground) && isDefaultColour(next.background))
        << describeColour(next.foreground) << " on " << describeColour(next.background);
    EXPECT_FALSE(next.blink);
}

INSTANTIATE_TEST_SUITE_P(EveryOne, FatalSignalAtPrompt, ::testing::ValuesIn(fatalSignals()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace veltrane::e2e
