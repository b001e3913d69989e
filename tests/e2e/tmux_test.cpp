// The program inside tmux, a second real terminal emulator besides libvterm
// and the one many users run in: what tmux shows (its own reading of our
// bytes, as `capture-pane` gives it back) must be the screens as written.
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "expected_screens.hpp"

namespace veltrane::e2e {
namespace {

constexpr std::chrono::milliseconds tmuxPatience{6000};

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// One private tmux server (its own socket and an empty configuration) with
// one window of the given size running the program, then a shell line that
// prints its exit status.
class TmuxSession {
public:
    TmuxSession(int rows, bool trueColour) {
        static int sessions = 0;
        socket_ = "veltrane-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++sessions);
        config_ = "/tmp/" + socket_ + ".conf";
        std::ofstream(config_) << "set -g status off\n";  // every row of the window is the program's
        const std::string program = std::string(trueColour ? "COLORTERM=truecolor " : "env -u COLORTERM ") +
                                    VELTRANE_BINARY + "; echo EXIT=$?; sleep 60";
        started_ = tmux("new-session -d -x 80 -y " + std::to_string(rows) + " -s run " + quoted(program)).second;
    }
    ~TmuxSession() {
        tmux("kill-server");
        std::remove(config_.c_str());
    }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }
    void type(const std::string& text) { tmux("send-keys -t run -l " + quoted(text)); }
    void press(const std::string& keyName) { tmux("send-keys -t run " + keyName); }

    // The rows as tmux shows them, trailing blanks kept; cells that an erase
    // left blank, which tmux does not give back at a row's end, as spaces.
    std::vector<std::string> rows() {
        std::vector<std::string> shown = lines(tmux("capture-pane -p -N -t run").first);
        for (std::string& row : shown)
            if (row.size() < 80) row.append(80 - row.size(), ' ');
        return shown;
    }
    // The same with tmux's own SGR sequences in front of the characters they colour.
    std::vector<std::string> rowsWithColours() { return lines(tmux("capture-pane -p -e -t run").first); }
    std::string cursor() { return tmux("display -p -t run '#{cursor_y},#{cursor_x},#{cursor_flag}'").first; }

    bool waitUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + tmuxPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return condition();
    }
    bool waitForRow(std::size_t row, const std::string& start) {
        return waitUntil([&] {
            const auto shown = rows();
            return shown.size() >= row && shown[row - 1].compare(0, start.size(), start) == 0;
        });
    }

private:
    // Runs a tmux command; its standard output and whether it succeeded.
    std::pair<std::string, bool> tmux(const std::string& arguments) {
        const std::string command = "tmux -L " + socket_ + " -f " + config_ + " " + arguments + " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return {"", false};
        std::string output;
        std::array<char, 4096> buffer;
        for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) output.append(buffer.data(), got);
        return {output, ::pclose(pipe) == 0};
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(text.substr(start, end - start));
        return out;
    }

    std::string socket_;
    std::string config_;
    bool started_ = false;
};

std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// The 80-column rows of a screen made of these lines, blank elsewhere.
std::vector<std::string> rowsOf(const std::vector<ScreenLine>& lines, int rowCount) {
    std::vector<std::string> rows(static_cast<std::size_t>(rowCount), std::string(80, ' '));
    for (const auto& line : lines) {
        if (line.row <= rowCount) rows[static_cast<std::size_t>(line.row - 1)].replace(static_cast<std::size_t>(line.column - 1), line.text.size(), line.text);
    }
    return rows;
}

::testing::AssertionResult showsTitle(TmuxSession& session, int rowCount) {
    std::vector<std::string> shown;
    for (const Centring centring : {Centring::extraSpaceAfter, Centring::extraSpaceBefore}) {
        const auto expected = rowsOf(titleScreen(centring), rowCount);
        if (session.waitUntil([&] { return (shown = session.rows()) == expected; })) return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure() << "tmux shows:\n";
    for (const auto& row : shown) failure << '[' << row << "]\n";
    return failure;
}

TEST(Tmux, TitleScreenShowsItsTextsInTheSixteenColoursWithTheStartLineBlinking) {
    TmuxSession session(25, false);
    ASSERT_TRUE(session.started()) << "tmux did not start";
    ASSERT_TRUE(showsTitle(session, 25));
    const auto coloured = session.rowsWithColours();
    ASSERT_GE(coloured.size(), 20U);
    // Light magenta, light cyan and light red are the bright ANSI 95, 96 and 91.
    EXPECT_NE(coloured[0].find("\x1b[95m"), std::string::npos) << coloured[0];
    EXPECT_NE(coloured[2].find("\x1b[96m"), std::string::npos) << coloured[2];
    EXPECT_NE(coloured[9].find("\x1b[91m"), std::string::npos) << coloured[9];
    // Blinking yellow: the blink attribute and bright yellow, 93.
    EXPECT_NE(coloured[19].find("\x1b[5m"), std::string::npos) << coloured[19];
    EXPECT_NE(coloured[19].find("\x1b[93m"), std::string::npos) << coloured[19];
    EXPECT_TRUE(session.cursor().ends_with(",0\n")) << "the cursor shows while the title waits: " << session.cursor();
}

TEST(Tmux, TitleScreenUsesTheExactPaletteWithTrueColour) {
    TmuxSession session(25, true);
    ASSERT_TRUE(session.started()) << "tmux did not start";
    ASSERT_TRUE(showsTitle(session, 25));
    const auto coloured = session.rowsWithColours();
    ASSERT_GE(coloured.size(), 20U);
    EXPECT_NE(coloured[0].find("\x1b[38;2;255;85;255m"), std::string::npos) << coloured[0];   // FF55FF
    EXPECT_NE(coloured[19].find("\x1b[38;2;255;255;85m"), std::string::npos) << coloured[19];  // FFFF55
}

TEST(Tmux, OnTwentyFourRowsTheTitleShowsRowsOneToTwentyFourWithoutScrolling) {
    TmuxSession session(24, false);
    ASSERT_TRUE(session.started()) << "tmux did not start";
    EXPECT_TRUE(showsTitle(session, 24));
}

TEST(Tmux, WholeCalculationThenTheClosingScreenAndStatusZero) {
    TmuxSession session(25, false);
    ASSERT_TRUE(session.started()) << "tmux did not start";
    ASSERT_TRUE(showsTitle(session, 25));
    session.press("Space");
    ASSERT_TRUE(session.waitForRow(14, desiredPrompt));
    EXPECT_TRUE(session.waitUntil([&] { return session.cursor() == "13,65,1\n"; })) << session.cursor();
    session.type("1000");
    session.press("Enter");
    ASSERT_TRUE(session.waitForRow(16, knownPrompt));
    session.type("1500");
    session.press("Enter");
    ASSERT_TRUE(session.waitForRow(23, againPrompt));
    const auto shown = session.rows();
    EXPECT_EQ(shown[13], padded(std::string(desiredPrompt) + "1000"));
    EXPECT_EQ(shown[15], padded(std::string(knownPrompt) + "1500"));
    EXPECT_EQ(shown[17], padded("The closest standard-value 1% resistor is 3010 ohm(s)."));
    EXPECT_EQ(shown[18], padded(""));
    EXPECT_EQ(shown[19], padded("This will result in a parallel resistance of 1001.109  ohms"));
    EXPECT_EQ(shown[20], padded("or an error of only .11 percent higher than desired."));

    session.type("b");
    session.press("Enter");
    const auto closing = rowsOf(closingScreen(), 17);
    ASSERT_TRUE(session.waitUntil([&] {
        const auto rows = session.rows();
        return rows.size() >= 18 && std::vector<std::string>(rows.begin(), rows.begin() + 17) == closing &&
               rows[17].compare(0, 6, "EXIT=0") == 0;
    })) << "closing screen or exit status missing";
}

}  // namespace
}  // namespace veltrane::e2e
