// The program as a job of an interactive shell with job control, inside tmux:
// every stop signal (SIGTSTP, SIGTTIN, SIGTTOU) gives the terminal back to the shell (the modes as the shell had them, the
// cursor shown), and fg gives it to the program again, which redraws its
// screen and goes on reading keys.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "expected_screens.hpp"
#include "tmux_session.hpp"

namespace veltrane::e2e {
namespace {

struct StopSignal {
    int number;
    const char* name;
    friend void PrintTo(const StopSignal& item, std::ostream* out) { *out << item.name; }
};

std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool anyRowStartsWith(TmuxSession& session, const std::string& start) {
    for (const std::string& row : session.rows())
        if (row.compare(0, start.size(), start) == 0) return true;
    return false;
}

std::string shownRows(TmuxSession& session) {
    std::string text;
    for (const std::string& row : session.rows()) text += "[" + withoutTrailingBlanks(row) + "]\n";
    return text;
}

class StopAsAShellJob : public ::testing::TestWithParam<StopSignal> {};

TEST_P(StopAsAShellJob, GivesTheTerminalToTheShellAndTakesItBackOnFg) {
    const std::string files = "/tmp/veltrane-stop-" + std::to_string(::getpid()) + "-" + GetParam().name;
    const std::string pidFile = files + ".pid", before = files + ".before", after = files + ".after";
    TmuxSession session(25, std::string("env PS1='$ ' bash --norc --noprofile -i"));
    ASSERT_TRUE(session.started()) << "tmux did not start";
    ASSERT_TRUE(session.waitForRow(1, "$ ")) << "no shell prompt: " << shownRows(session);
    // The shell's own modes, then the program as its foreground job, which
    // says its process ID as it starts.
    session.type("stty -g >" + before + "; sh -c 'echo $$ >" + pidFile + "; exec " + VELTRANE_BINARY + "'");
    session.press("Enter");
    ASSERT_TRUE(showsTitle(session, 25));
    ASSERT_TRUE(session.cursor().ends_with(",0\n")) << "the title hides the cursor: " << session.cursor();
    pid_t pid = 0;
    std::istringstream(fileText(pidFile)) >> pid;
    ASSERT_GT(pid, 0);

    // Sent from outside: in raw mode Ctrl+Z is a key, not a signal.
    ::kill(pid, GetParam().number);
    ASSERT_TRUE(session.waitUntil([&] { return anyRowStartsWith(session, "[1]+  Stopped"); }))
        << "the shell did not see the job stop";
    EXPECT_TRUE(session.waitUntil([&] { return session.cursor().ends_with(",1\n"); }))
        << "the cursor is left hidden: " << session.cursor();
    session.type("stty -g >" + after);
    session.press("Enter");
    ASSERT_TRUE(session.waitUntil([&] { return !fileText(after).empty(); })) << "the shell took no command";
    EXPECT_EQ(fileText(after), fileText(before)) << "the shell's modes were not given back";

    // In the foreground again: the whole title, and keys read as before.
    session.type("fg");
    session.press("Enter");
    EXPECT_TRUE(showsTitle(session, 25));
    session.press("Space");
    ASSERT_TRUE(session.waitForRow(14, desiredPrompt));
    session.type("x");
    session.press("Enter");
    EXPECT_TRUE(session.waitUntil([&] { return anyRowStartsWith(session, "$ "); })) << "the run did not end";
    for (const std::string& file : {pidFile, before, after}) std::remove(file.c_str());
}

INSTANTIATE_TEST_SUITE_P(EveryOne, StopAsAShellJob,
                         ::testing::Values(StopSignal{SIGTSTP, "TSTP"}, StopSignal{SIGTTIN, "TTIN"},
                                           StopSignal{SIGTTOU, "TTOU"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veltrane::e2e
