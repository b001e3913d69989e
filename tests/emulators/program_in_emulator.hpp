#pragma once
// The built program in a real emulator window on a private X server, as a
// user starts it from the shell: the emulator's TERM, its size, its keys.
// Around the program, the terminal's modes are saved with `stty -g`
// before and after it; the program's bytes are read back through a
// `script -f` log (LoggedScreen).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logged_screen.hpp"
#include "x_session.hpp"

namespace veltrane::emulators {

// Long enough for a loaded machine; a passing wait returns at once.
constexpr milliseconds emulatorPatience{15000};

// Text quoted for the shell.
std::string shellQuoted(const std::string& text);

// The programs every live run needs besides the emulator; empty when all
// are there, else what is missing.
std::string missingTools(const std::vector<std::string>& programs);

class ProgramInEmulator {
public:
    // The environment entries named are taken out of the program's own
    // (those the emulator sets, such as COLORFGBG).
    explicit ProgramInEmulator(const EmulatorKind& kind, const std::vector<std::string>& unsetEntries = {});
    ~ProgramInEmulator();
    ProgramInEmulator(const ProgramInEmulator&) = delete;
    ProgramInEmulator& operator=(const ProgramInEmulator&) = delete;

    // Why the run cannot happen on this machine; empty when it runs.
    const std::string& skipped() const { return skipped_; }
    // Waits for the window and focuses it; `problem()` says why not.
    bool ready();
    const std::string& problem() const { return problem_; }

    LoggedScreen& screen() { return *screen_; }
    bool press(const std::vector<std::string>& keys) { return window_->press(keys); }
    // The emulator closes when the program's shell line has ended.
    bool waitForEnd(milliseconds timeout = emulatorPatience);

    // Read once the run has ended (or, for the first two, once it started).
    std::string term() const;          // TERM as the emulator set it
    std::string size() const;          // "rows columns" as stty saw them
    std::string modesBefore() const;   // stty -g before the program
    std::string modesAfter() const;    // stty -g after it
    std::optional<int> programStatus() const;

private:
    EmulatorKind kind_;
    std::string skipped_;
    std::string problem_;
    WorkFolder folder_;
    std::unique_ptr<XServer> server_;
    std::unique_ptr<EmulatorWindow> window_;
    std::unique_ptr<LoggedScreen> screen_;
};

}  // namespace veltrane::emulators
