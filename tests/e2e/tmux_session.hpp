#pragma once
// A program inside tmux, a real terminal emulator: its own private server,
// keys sent as tmux sends them, and the pane read back with capture-pane.
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "expected_screens.hpp"

namespace veltrane::e2e {

constexpr std::chrono::milliseconds tmuxPatience{6000};

// Text quoted for the shell.
std::string quoted(const std::string& text);

// One private tmux server (its own socket and an empty configuration) with
// one window of the given size running a shell command line.
class TmuxSession {
public:
    // The program, then a shell line that prints its exit status.
    TmuxSession(int rows, bool trueColour);
    // Any command line, run by the shell in the window.
    TmuxSession(int rows, const std::string& commandLine);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }
    void type(const std::string& text);
    void press(const std::string& keyName);
    // Bytes as the terminal would send them, given in hex ("1b 5b 48").
    void sendBytes(const std::string& hexBytes);

    // The rows as tmux shows them, trailing blanks kept.
    std::vector<std::string> rows();
    // The same with tmux's own SGR sequences in front of the characters they colour.
    std::vector<std::string> rowsWithColours();
    std::string cursor();

    bool waitUntil(const std::function<bool()>& condition);
    bool waitForRow(std::size_t row, const std::string& start);

private:
    // Runs a tmux command; its standard output and whether it succeeded.
    std::pair<std::string, bool> tmux(const std::string& arguments);

    std::string socket_;
    std::string config_;
    bool started_ = false;
};

std::string padded(const std::string& text);

// The 80-column rows of a screen made of these lines, blank elsewhere.
std::vector<std::string> rowsOf(const std::vector<ScreenLine>& lines, int rowCount);

// The title screen, in either centring, on the first `rowCount` rows.
::testing::AssertionResult showsTitle(TmuxSession& session, int rowCount);

// The same for the texts alone, without the blanks at the rows' ends: a
// console may erase the end of a row rather than write blanks there, and
// tmux keeps no characters for erased cells (wine's console does this).
::testing::AssertionResult showsTitleText(TmuxSession& session, int rowCount);
std::string withoutTrailingBlanks(std::string row);
std::vector<std::string> withoutTrailingBlanks(std::vector<std::string> rows);

}  // namespace veltrane::e2e
