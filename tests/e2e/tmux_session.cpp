/*
 * Runs a command line in a private tmux server and reads the pane back as text for comparison with
 * the expected screens. Construction writes a configuration file and starts a detached session
 * named run; destruction kills the server and removes the file. Keys and readings alike go through
 * one function, which builds a tmux command line for this server and collects its output. The
 * program draws at its own pace, so the waiting functions take fresh readings until a condition
 * holds or tmuxPatience runs out.
 */
#include "tmux_session.hpp"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <thread>

namespace veltrane::e2e {
namespace {

// Splits at newlines and drops whatever follows the last one: "a\nb\n" gives two lines, and empty
// output gives none.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

}  // namespace

std::string quoted(const std::string& text) {
    std::string out = "'";
    // A single-quoted shell string cannot contain a single quote, so each one closes the string,
    // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// COLORTERM is removed for the 16-colour case, since it could be inherited from the environment.
// The final sleep keeps the window open after the program ends, so its last screen and exit status
// can still be read.
TmuxSession::TmuxSession(int rows, bool trueColour)
    : TmuxSession(rows, std::string(trueColour ? "COLORTERM=truecolor " : "env -u COLORTERM ") + VELTRANE_BINARY +
                            "; echo EXIT=$?; sleep 60") {}

TmuxSession::TmuxSession(int rows, const std::string& commandLine) {
    static int sessions = 0;
    // The process id separates test programs running at once, and the counter separates sessions
    // within one.
    socket_ = "veltrane-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++sessions);
    config_ = "/tmp/" + socket_ + ".conf";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // tmux reads it.
    std::ofstream(config_) << "set -g status off\n";  // every row of the window is the program's
    // Quoting carries the whole command line through popen's shell as one argument, leaving its
    // semicolons and redirections to the shell in the window.
    started_ = tmux("new-session -d -x 80 -y " + std::to_string(rows) + " -s run " + quoted(commandLine)).second;
}

TmuxSession::~TmuxSession() {
    tmux("kill-server");
    std::remove(config_.c_str());
}

// With -l the text is typed literally: "Enter" would be five letters here, but the Enter key in
// press.
void TmuxSession::type(const std::string& text) { tmux("send-keys -t run -l " + quoted(text)); }
void TmuxSession::press(const std::string& keyName) { tmux("send-keys -t run " + keyName); }
void TmuxSession::sendBytes(const std::string& hexBytes) { tmux("send-keys -t run -H " + hexBytes); }

// Cells that an erase left blank, which tmux does not give back at a row's
// end, come as spaces.
std::vector<std::string> TmuxSession::rows() {
    // -N makes tmux keep trailing spaces that were really written.
    std::vector<std::string> shown = lines(tmux("capture-pane -p -N -t run").first);
    for (std::string& row : shown)
        if (row.size() < 80) row.append(80 - row.size(), ' ');
    return shown;
}
// These rows are not padded to 80, and their escape sequences take up characters, so an index into
// a row is not a column.
std::vector<std::string> TmuxSession::rowsWithColours() { return lines(tmux("capture-pane -p -e -t run").first); }
// Row and column count from 0, the flag is 1 for a visible cursor, and the output ends in a
// newline: "13,65,1\n" is row 14, column 66, visible.
std::string TmuxSession::cursor() { return tmux("display -p -t run '#{cursor_y},#{cursor_x},#{cursor_flag}'").first; }

bool TmuxSession::waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + tmuxPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last try, as the condition may have come true during the final sleep.
    return condition();
}

// Rows count from 1. Only the beginning is compared, so text after it does not prevent a match.
bool TmuxSession::waitForRow(std::size_t row, const std::string& start) {
    return waitUntil([&] {
        const auto shown = rows();
        return shown.size() >= row && shown[row - 1].compare(0, start.size(), start) == 0;
    });
}

std::pair<std::string, bool> TmuxSession::tmux(const std::string& arguments) {
    const std::string command = "tmux -L " + socket_ + " -f " + config_ + " " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {"", false};
    std::string output;
    std::array<char, 4096> buffer;
    // Output is read to its end before pclose, which waits for the command and gives its status.
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) output.append(buffer.data(), got);
    return {output, ::pclose(pipe) == 0};
}

// The text must not exceed 80 characters, because the subtraction is unsigned.
std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// The 80-column rows of a screen made of these lines, blank elsewhere.
std::vector<std::string> rowsOf(const std::vector<ScreenLine>& lines, int rowCount) {
    std::vector<std::string> rows(static_cast<std::size_t>(rowCount), std::string(80, ' '));
    for (const auto& line : lines) {
        // Lines below rowCount are left out, which cuts the title to 24 rows when asked. Replacing
        // as many characters as are written keeps the row at 80, provided the text fits.
        if (line.row <= rowCount) rows[static_cast<std::size_t>(line.row - 1)].replace(static_cast<std::size_t>(line.column - 1), line.text.size(), line.text);
    }
    return rows;
}

std::string withoutTrailingBlanks(std::string row) {
    // For an all-blank row the search gives npos, and adding 1 wraps to 0, so the whole row is
    // erased.
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

std::vector<std::string> withoutTrailingBlanks(std::vector<std::string> rows) {
    for (auto& row : rows) row = withoutTrailingBlanks(std::move(row));
    return rows;
}

namespace {

::testing::AssertionResult titleShown(TmuxSession& session, int rowCount, bool trailingBlanksCount) {
    std::vector<std::string> shown;
    // Each centring gets a full wait of its own, so a failure takes about twice tmuxPatience.
    for (const Centring centring : {Centring::extraSpaceAfter, Centring::extraSpaceBefore}) {
        auto expected = rowsOf(titleScreen(centring), rowCount);
        if (!trailingBlanksCount) expected = withoutTrailingBlanks(expected);
        const bool matched = session.waitUntil([&] {
            // Kept outside the lambda so that a failure can print the last reading.
            shown = session.rows();
            return (trailingBlanksCount ? shown : withoutTrailingBlanks(shown)) == expected;
        });
        if (matched) return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure() << "tmux shows:\n";
    for (const auto& row : shown) failure << '[' << row << "]\n";
    return failure;
}

}  // namespace

::testing::AssertionResult showsTitle(TmuxSession& session, int rowCount) { return titleShown(session, rowCount, true); }

::testing::AssertionResult showsTitleText(TmuxSession& session, int rowCount) {
    return titleShown(session, rowCount, false);
}

}  // namespace veltrane::e2e
