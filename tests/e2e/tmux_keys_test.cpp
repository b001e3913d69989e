// The program in tmux with its keys sent as the raw bytes xterm sends, the
// form every console host must read (wine's console among them): a whole
// calculation with the editing keys, and the break key at a prompt. Runs
// against VELTRANE_E2E_PROGRAM when it names another build. Rows are
// compared without their trailing blanks, which a console may erase rather
// than write.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_screens.hpp"
#include "tmux_session.hpp"

namespace veltrane::e2e {
namespace {

// Key bytes in hex, as xterm sends them.
namespace xterm {
const std::string enter = "0d", space = "20", home = "1b 5b 48", end = "1b 5b 46", left = "1b 5b 44",
                  right = "1b 5b 43", ctrlLeft = "1b 5b 31 3b 35 44", insert = "1b 5b 32 7e", del = "1b 5b 33 7e",
                  backspace = "7f", escape = "1b", ctrlC = "03";
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program in a 25-row window, with the terminal's modes written down
// before and after it, then its exit status.
class KeysSession {
public:
    KeysSession()
        : before_("/tmp/veltrane-keys-" + std::to_string(::getpid()) + "-" + std::to_string(++runs) + ".before"),
          after_(before_.substr(0, before_.size() - 7) + ".after"),
          session_(25, "stty -g > " + before_ + "; " + quoted(programUnderTest()) + "; echo EXIT=$?; stty -g > " +
                           after_ + "; sleep 60") {}
    ~KeysSession() {
        std::remove(before_.c_str());
        std::remove(after_.c_str());
    }
    KeysSession(const KeysSession&) = delete;
    KeysSession& operator=(const KeysSession&) = delete;

    TmuxSession& tmux() { return session_; }
    // Each key on its own, so that none is read as part of another's sequence.
    void press(const std::vector<std::string>& keys) {
        for (const std::string& key : keys) session_.sendBytes(key);
    }
    void type(const std::string& text) {
        for (const char c : text) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
            session_.sendBytes(hex);
        }
    }
    ::testing::AssertionResult modesAsBefore() {
        if (!session_.waitUntil([&] { return !fileText(after_).empty(); }))
            return ::testing::AssertionFailure() << "the modes after the run were not written";
        if (fileText(before_) == fileText(after_)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "modes before: " << fileText(before_) << "after: " << fileText(after_);
    }

private:
    static inline int runs = 0;
    std::string before_;
    std::string after_;
    TmuxSession session_;
};

TEST(TmuxKeys, WholeCalculationWithTheEditingKeysThenTheClosingScreenAndStatusZero) {
    KeysSession run;
    TmuxSession& tmux = run.tmux();
    ASSERT_TRUE(tmux.started()) << "tmux did not start";
    ASSERT_TRUE(showsTitleText(tmux, 25));
    run.press({xterm::space});
    ASSERT_TRUE(tmux.waitForRow(14, desiredPrompt));
    EXPECT_TRUE(tmux.waitUntil([&] { return tmux.cursor() == "13,65,1\n"; })) << tmux.cursor();

    // "2x00", Home, Del: "x00"; Ins and "1": "1x00"; Right (which ends
    // insert mode), Backspace: "100"; End and "0": "1000".
    run.type("2x00");
    run.press({xterm::home, xterm::del, xterm::insert});
    run.type("1");
    run.press({xterm::right, xterm::backspace, xterm::end});
    run.type("0");
    ASSERT_TRUE(tmux.waitForRow(14, std::string(desiredPrompt) + "1000")) << tmux.rows()[13];
    run.press({xterm::enter});
    ASSERT_TRUE(tmux.waitForRow(16, knownPrompt));

    // "9 1500", Ctrl+Left (to the 1), Backspace: "91500"; Left, Del: "1500".
    run.type("9 1500");
    run.press({xterm::ctrlLeft, xterm::backspace, xterm::left, xterm::del, xterm::enter});
    ASSERT_TRUE(tmux.waitForRow(23, againPrompt));
    const auto shown = withoutTrailingBlanks(tmux.rows());
    EXPECT_EQ(shown[13], std::string(desiredPrompt) + "1000");
    EXPECT_EQ(shown[15], std::string(knownPrompt) + "1500");
    EXPECT_EQ(shown[17], "The closest standard-value 1% resistor is 3010 ohm(s).");
    EXPECT_EQ(shown[18], "");
    EXPECT_EQ(shown[19], "This will result in a parallel resistance of 1001.109  ohms");
    EXPECT_EQ(shown[20], "or an error of only .11 percent higher than desired.");

    // "zz" wiped out by Esc, then "b" ends the run.
    run.type("zz");
    ASSERT_TRUE(tmux.waitForRow(23, std::string(againPrompt) + "zz"));
    run.press({xterm::escape});
    ASSERT_TRUE(tmux.waitUntil([&] { return withoutTrailingBlanks(tmux.rows()[22]) == withoutTrailingBlanks(againPrompt); }))
        << tmux.rows()[22];
    run.type("b");
    run.press({xterm::enter});
    const auto closing = withoutTrailingBlanks(rowsOf(closingScreen(), 17));
    ASSERT_TRUE(tmux.waitUntil([&] {
        const auto rows = withoutTrailingBlanks(tmux.rows());
        return rows.size() >= 18 && std::vector<std::string>(rows.begin(), rows.begin() + 17) == closing &&
               rows[17].compare(0, 6, "EXIT=0") == 0;
    })) << "closing screen or exit status missing";
    EXPECT_TRUE(run.modesAsBefore());
}

TEST(TmuxKeys, CtrlCAtAPromptStopsWithBreakThenAKeyEndsTheRunWithStatusZero) {
    KeysSession run;
    TmuxSession& tmux = run.tmux();
    ASSERT_TRUE(tmux.started()) << "tmux did not start";
    ASSERT_TRUE(showsTitleText(tmux, 25));
    run.press({xterm::space});
    ASSERT_TRUE(tmux.waitForRow(14, desiredPrompt));
    run.type("12");
    ASSERT_TRUE(tmux.waitForRow(14, std::string(desiredPrompt) + "12"));
    run.press({xterm::ctrlC});
    ASSERT_TRUE(tmux.waitForRow(14, std::string(desiredPrompt) + "12*Break*")) << tmux.rows()[13];
    ASSERT_TRUE(tmux.waitForRow(15, hitAnyKey));
    ::usleep(700 * 1000);  // past the pause before the key wait
    run.type("k");
    EXPECT_TRUE(tmux.waitUntil([&] {
        const auto rows = tmux.rows();
        return rows.size() >= 16 && rows[15].compare(0, 6, "EXIT=0") == 0;
    })) << "no exit status 0 below the report";
    EXPECT_TRUE(run.modesAsBefore());
}

// The keypad through tmux itself, which passes keypad Enter to a program
// outside keypad mode as LF, and through GNU screen inside tmux, which
// passes the keypad's keys in their keypad forms (SS3 M, SS3 q ...).
TEST(TmuxKeys, TheKeypadTypesDigitsAndEnterInTmuxAndInScreen) {
    for (const bool inScreen : {false, true}) {
        if (inScreen && std::system("command -v screen >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "skipped: GNU screen is not installed (scripts/install-deps installs it)";
        SCOPED_TRACE(inScreen ? "screen in tmux" : "tmux");
        TmuxSession tmux(25, std::string(inScreen ? "screen -c /dev/null " : "") + quoted(programUnderTest()) + "; sleep 60");
        ASSERT_TRUE(tmux.started()) << "tmux did not start";
        ASSERT_TRUE(showsTitleText(tmux, 25));
        tmux.sendBytes(xterm::space);
        ASSERT_TRUE(tmux.waitForRow(14, desiredPrompt));
        for (const char* key : {"KP1", "KP0", "KP0", "KP0", "KPEnter"}) tmux.press(key);
        ASSERT_TRUE(tmux.waitForRow(16, knownPrompt)) << tmux.rows()[13];
        for (const char* key : {"KP1", "KP5", "KP0", "KP0", "KPEnter"}) tmux.press(key);
        ASSERT_TRUE(tmux.waitForRow(23, againPrompt)) << tmux.rows()[15];
        EXPECT_EQ(withoutTrailingBlanks(tmux.rows())[17], "The closest standard-value 1% resistor is 3010 ohm(s).");
    }
}

}  // namespace
}  // namespace veltrane::e2e
