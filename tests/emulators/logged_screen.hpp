#pragma once
// What the program wrote to a real emulator, read back: the program runs
// under `script -f`, which copies every byte it writes to the emulator
// into a log as it goes, and the log is played into libvterm at the same
// size. The emulator's own picture is not read; the bytes it was given are.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <vterm.h>

#include "support/vterm_terminal.hpp"

namespace veltrane::emulators {

class LoggedScreen {
public:
    explicit LoggedScreen(std::string logPath, int rows = 25, int columns = 80);
    LoggedScreen(const LoggedScreen&) = delete;
    LoggedScreen& operator=(const LoggedScreen&) = delete;

    // Plays what has been added to the log since the last look.
    void update();
    // Looks again and again until `condition` holds (true) or `timeout` passes.
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
    bool waitForRowStarting(int row, const std::string& text, std::chrono::milliseconds timeout);

    // Rows and columns from 1, blanks as spaces.
    std::string rowText(int row) const;
    std::vector<std::string> rows() const;
    std::string screenText() const;  // every row, one per line, for failure messages
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return cursorVisible_; }
    bool altScreenUsed() const { return altScreenUsed_; }
    const std::string& bytes() const { return played_; }

private:
    static int onSetTermProp(VTermProp prop, VTermValue* value, void* user);

    std::string logPath_;
    std::string raw_;      // the log as read so far
    std::string played_;   // the program's bytes played into libvterm
    int rows_, columns_;
    test_support::VtermTerminal vterm_;
    VTermScreenCallbacks callbacks_{};
    bool cursorVisible_ = true;
    bool altScreenUsed_ = false;
};

}  // namespace veltrane::emulators
