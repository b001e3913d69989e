// A terminal that gets the plain stream shows the answer the program uses:
// the echo bytes read by a model of such a terminal (printing, backspace
// that stops at column 1, CR, LF, 80 columns that wrap either at once or
// after a pending state, as terminals differ), and whole runs with a
// keyboard on a dumb terminal, where only the transcript's bytes change for
// edits and a break's line is ended.
#include "console/stream_echo.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "whole_run.hpp"

namespace veltrane {
namespace {

// What a glass teletype shows: rows of 80 columns and a cursor.
struct PlainTerminal {
    bool pendingWrap;  // xterm's way: after column 80 the cursor waits there
    std::vector<std::string> rows{std::string(80, ' ')};
    int row = 0, column = 0;  // column 80 means waiting to wrap
    void feed(std::string_view bytes) {
        for (const char c : bytes) {
            if (c == '\r') {
                column = 0;
            } else if (c == '\n') {
                if (++row == static_cast<int>(rows.size())) rows.emplace_back(80, ' ');
            } else if (c == '\b') {
                if (column == 80) column = 79;  // out of the wait, onto the last column
                if (column > 0) --column;
            } else {
                if (column == 80) {
                    column = 0;
                    if (++row == static_cast<int>(rows.size())) rows.emplace_back(80, ' ');
                }
                rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = c;
                if (++column == 80 && !pendingWrap) {
                    column = 0;
                    if (++row == static_cast<int>(rows.size())) rows.emplace_back(80, ' ');
                }
            }
        }
    }
};

// The answer as the terminal shows it: from `start` on the row where the
// last copy of it begins, over the rows after, up to `length` characters.
std::string shownFrom(const PlainTerminal& terminal, int row, int startColumn, std::size_t length) {
    std::string text;
    for (int at = startColumn - 1; text.size() < length; ++at) {
        const int r = row + at / 80;
        if (r >= static_cast<int>(terminal.rows.size())) break;
        text += terminal.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(at % 80)];
    }
    return text;
}

struct Edit {
    std::string answer;
    int cursor;
};

// Starts after a prompt of `promptColumns` columns; checks after every edit
// that the terminal shows the answer, blanks after it, and its cursor on the
// answer's cursor where a backspace can reach it.
void checkEdits(int promptColumns, const std::vector<Edit>& edits, bool pendingWrap) {
    PlainTerminal terminal{pendingWrap};
    terminal.feed(std::string(static_cast<std::size_t>(promptColumns), 'p'));
    StreamEcho echo{promptColumns + 1, {}, 0};
    std::size_t longest = 0;
    for (const Edit& edit : edits) {
        terminal.feed(streamEchoBytes(echo, edit.answer, edit.cursor));
        longest = std::max(longest, edit.answer.size());
        // Where the latest copy of the answer begins.
        const int before = echo.startColumn - 1 + echo.cursor;
        const int startRow = terminal.row - (terminal.column == 80 ? (before - 1) / 80 : before / 80);
        const std::string shown = shownFrom(terminal, startRow, echo.startColumn, longest);
        std::string expected = edit.answer;
        expected.resize(longest, ' ');
        ASSERT_EQ(shown, expected) << "after the edit to \"" << edit.answer << "\"";
        if (echo.startColumn - 1 + edit.cursor < 80) {
            ASSERT_EQ(echo.cursor, edit.cursor) << edit.answer;
            ASSERT_EQ(terminal.column, echo.startColumn - 1 + edit.cursor) << edit.answer;
        }
    }
}

TEST(StreamEcho, TypedBackspacedAndInsertedTextShowsAsTheAnswer) {
    for (bool pendingWrap : {false, true}) {
        checkEdits(65, {{"1", 1}, {"10", 2}, {"100", 3}, {"1005", 4}, {"100", 3}, {"1000", 4}}, pendingWrap);
        // Insert in the middle, delete under the cursor, clear all.
        checkEdits(65, {{"15", 2}, {"15", 1}, {"105", 2}, {"105", 0}, {"05", 0}, {"", 0}, {"7", 1}}, pendingWrap);
    }
}

TEST(StreamEcho, BytesAreTheTranscriptWhenOnlyTyping) {
    StreamEcho echo{66, {}, 0};
    std::string bytes;
    for (const std::string answer : {"1", "10", "100", "1000"})
        bytes += streamEchoBytes(echo, answer, static_cast<int>(answer.size()));
    EXPECT_EQ(bytes, "1000");
    EXPECT_EQ(streamEchoBytes(echo, "100", 3), "\b \b");
    EXPECT_EQ(streamEchoBytes(echo, "100", 1), "\b\b");
    EXPECT_EQ(streamEchoBytes(echo, "100", 3), "00");
    EXPECT_EQ(streamEchoBytes(echo, "100", 3), "");
}

TEST(StreamEcho, AnAnswerPastTheRowIsWrittenAgainOnANewLine) {
    // Fifteen characters after a 65-column prompt fill the row.
    const std::string full = "123456789012345";
    for (bool pendingWrap : {false, true}) {
        std::vector<Edit> edits;
        for (std::size_t length = 1; length <= full.size(); ++length)
            edits.push_back({full.substr(0, length), static_cast<int>(length)});
        edits.push_back({full.substr(0, 14), 14});   // backspace out of the full row
        edits.push_back({full.substr(0, 14), 3});    // Home-like moves on the copy
        edits.push_back({"12X4567890123", 3});
        checkEdits(65, edits, pendingWrap);
    }
    StreamEcho echo{66, {}, 0};
    streamEchoBytes(echo, full, 15);
    EXPECT_EQ(streamEchoBytes(echo, full.substr(0, 14), 14), "\r\n" + full.substr(0, 14));
}

TEST(StreamEcho, RandomEditsAlwaysShowTheAnswer) {
    std::mt19937 random(15);
    for (int run = 0; run < 200; ++run) {
        std::string answer;
        int cursor = 0;
        std::vector<Edit> edits;
        for (int step = 0; step < 40; ++step) {
            switch (random() % 5) {
                case 0: case 1: answer.insert(static_cast<std::size_t>(cursor), 1, static_cast<char>('a' + random() % 26)); ++cursor; break;
                case 2: if (cursor > 0) answer.erase(static_cast<std::size_t>(--cursor), 1); break;
                case 3: cursor = static_cast<int>(random() % (answer.size() + 1)); break;
                case 4: if (cursor < static_cast<int>(answer.size())) answer.erase(static_cast<std::size_t>(cursor), 1); break;
            }
            edits.push_back({answer, cursor});
        }
        checkEdits(static_cast<int>(random() % 70), edits, run % 2 == 0);
    }
}

// ---- Whole runs on a dumb terminal with a keyboard ----

using namespace veltrane::testing;
constexpr HostModes keyboardToPlainTerminal{true, false, true};

std::string lastLineContaining(const std::string& output, std::string_view text) {
    PlainTerminal terminal{true};
    terminal.feed(output);
    for (auto row = terminal.rows.rbegin(); row != terminal.rows.rend(); ++row)
        if (row->find(text) != std::string::npos) return *row;
    return {};
}

TEST(StreamEchoRun, TheAnswerShownIsTheAnswerComputed) {
    WatchedHost host;
    host.script.type("k1005\b0\r1500\rb\r");
    EXPECT_EQ(runWith(host, keyboardToPlainTerminal), 0);
    // 1000 in parallel with 1500 wants 3010; 10050 would not.
    EXPECT_NE(host.script.output.find("3010"), std::string::npos) << host.script.output;
    const std::string desired = lastLineContaining(host.script.output, "PARALLEL");
    EXPECT_NE(desired.find("? 1000 "), std::string::npos) << desired;
    EXPECT_EQ(desired.find("10050"), std::string::npos) << desired;
}

TEST(StreamEchoRun, WithoutEditsTheBytesAreTheTranscriptsAndARedirectedRunIsUnchanged) {
    WatchedHost onTerminal, onStream;
    onTerminal.script.type("k1000\r1500\rb\r");
    onStream.script.type("k1000\r1500\rb\r");
    runWith(onTerminal, keyboardToPlainTerminal);
    runWith(onStream, keyboardToStream);
    EXPECT_EQ(onTerminal.script.output, onStream.script.output);

    WatchedHost edited;
    edited.script.type("k1005\b0\r1500\rb\r");
    runWith(edited, keyboardToStream);
    EXPECT_NE(edited.script.output.find("? 10050\r\n"), std::string::npos) << "the transcript of what went in";
}

TEST(StreamEchoRun, ABreakEndsItsLineOnATerminalAndNotOnAStream) {
    for (const auto& [modes, ending] : {std::pair{keyboardToPlainTerminal, "12*Break*\r\n"}, std::pair{keyboardToStream, "12*Break*"}}) {
        WatchedHost host;
        host.script.type("k12\x03");
        EXPECT_EQ(runWith(host, modes), 0);
        const std::string& output = host.script.output;
        ASSERT_GE(output.size(), std::string_view(ending).size());
        EXPECT_EQ(output.substr(output.size() - std::string_view(ending).size()), ending);
    }
}

}  // namespace
}  // namespace veltrane
