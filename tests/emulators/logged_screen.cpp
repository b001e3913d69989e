/*
 * Rebuilds what a terminal shows by playing the log written by `script` into a libvterm screen.
 * While a wait polls, each turn rereads the log, strips the framing lines, feeds the bytes not yet
 * played and then tests the condition. The row and cursor readers don't touch the log, so they
 * give the state as of the last update. Rows and columns count from 1.
 */
#include "logged_screen.hpp"

#include <thread>

#include "pty_session.hpp"
#include "x_session.hpp"

namespace veltrane::emulators {

namespace {

// `script` frames the program's bytes with a line of its own before and
// after them.
constexpr std::string_view headerStart = "Script started on ";
constexpr std::string_view trailerStart = "\nScript done on ";

// The program's bytes in the log so far; a tail that may be the start of
// the trailer is held back until the log says which it is.
std::string programBytes(const std::string& log) {
    if (log.compare(0, headerStart.size(), headerStart) != 0) {
        // A log still shorter than the header, such as "Script st", yields nothing yet; one that
        // departs from it has no frame and is taken whole.
        return headerStart.substr(0, log.size()) == log ? std::string() : log;
    }
    const auto bodyStart = log.find('\n');
    if (bodyStart == std::string::npos) return {};
    std::string body = log.substr(bodyStart + 1);
    const auto trailer = body.find(trailerStart);
    if (trailer != std::string::npos) return body.substr(0, trailer);
    // Bytes once fed can't be taken back, so a body ending in "\nScri" stops before that newline
    // until more arrives. The trailer's only newline is its first character, so checking from the
    // last newline is enough.
    const auto lastLineEnd = body.rfind('\n');
    if (lastLineEnd != std::string::npos &&
        trailerStart.substr(0, body.size() - lastLineEnd) == std::string_view(body).substr(lastLineEnd)) {
        body.resize(lastLineEnd);
    }
    return body;
}

}  // namespace

LoggedScreen::LoggedScreen(std::string logPath, int rows, int columns)
    : logPath_(std::move(logPath)), rows_(rows), columns_(columns), vterm_(rows, columns) {
    callbacks_.settermprop = &LoggedScreen::onSetTermProp;
    vterm_.useScreen(callbacks_, this, true);
}

int LoggedScreen::onSetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<LoggedScreen*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
    // Latched: leaving the alternate screen doesn't clear it, whereas the cursor flag follows the
    // latest change.
    if (prop == VTERM_PROP_ALTSCREEN && value->boolean != 0) self->altScreenUsed_ = true;
    return 1;
}

void LoggedScreen::update() {
    raw_ = fileText(logPath_);
    const std::string bytes = programBytes(raw_);
    // Comparing sizes relies on the log only growing: with 100 bytes played and 130 present, the
    // last 30 are fed.
    if (bytes.size() <= played_.size()) return;
    const std::string added = bytes.substr(played_.size());
    vterm_.feed(added);
    played_ = bytes;
}

bool LoggedScreen::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        update();
        // Tested before the deadline, so even a zero timeout gets one check on fresh bytes.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds{20});
    }
}

bool LoggedScreen::waitForRowStarting(int row, const std::string& text, std::chrono::milliseconds timeout) {
    return waitUntil([&] { return rowText(row).compare(0, text.size(), text) == 0; }, timeout);
}

std::string LoggedScreen::rowText(int row) const {
    std::string text;
    for (int column = 0; column < columns_; ++column) {
        VTermScreenCell cell{};
        // An empty cell becomes a blank, which keeps later text in its column.
        if (!vterm_.cellAt(row, column + 1, cell) || cell.chars[0] == 0) {
            text += ' ';
            continue;
        }
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) e2e::appendUtf8(text, cell.chars[i]);
    }
    return text;
}

std::vector<std::string> LoggedScreen::rows() const {
    std::vector<std::string> all;
    for (int row = 1; row <= rows_; ++row) all.push_back(rowText(row));
    return all;
}

std::string LoggedScreen::screenText() const {
    std::string text;
    for (int row = 1; row <= rows_; ++row) text += "[" + rowText(row) + "]\n";
    return text;
}

int LoggedScreen::cursorRow() const { return vterm_.cursor().row + 1; }

int LoggedScreen::cursorColumn() const { return vterm_.cursor().col + 1; }

}  // namespace veltrane::emulators
