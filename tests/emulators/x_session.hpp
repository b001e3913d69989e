#pragma once
// Real terminal emulators on a private X server: Xvfb started on a free
// display, an emulator started on it at 80x25 with its default profile,
// and keys typed into it through the X server (XTEST, by xdotool), the way
// a person's keyboard reaches it.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace veltrane::emulators {

using std::chrono::milliseconds;

// The full path of a program found on PATH.
std::optional<std::string> programOnPath(const std::string& name);

// A child process started with only the given environment, its output and
// errors into `outputFile`, in a session of its own.
pid_t startChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& outputFile, int inheritedDescriptor = -1);
// Its exit status (128 + n after signal n) once it has ended within `timeout`.
std::optional<int> waitForChild(pid_t child, milliseconds timeout);
// SIGTERM, a short wait, then SIGKILL; always reaped.
void stopChild(pid_t child);
// The same for a process this one started through others (its pid read
// from a file the process wrote), which is not this one's to reap: true
// once it is gone.
bool endProcess(pid_t process, milliseconds patience = milliseconds{2000});

// A folder of its own for one run, removed with everything in it.
class WorkFolder {
public:
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string fileText(const std::string& path);  // empty when there is no such file
void writeFile(const std::string& path, const std::string& text);

class XServer {
public:
    // Starts Xvfb when it is installed; `missing()` says why it was not.
    explicit XServer(const WorkFolder& folder);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& missing() const { return missing_; }  // empty when it runs
    const std::string& display() const { return display_; }  // ":N"
    // The environment X clients are started with: the display, and nothing
    // of the test's own environment (a HOME of its own, so that no personal
    // configuration changes the emulators' default profiles).
    std::vector<std::string> clientEnvironment() const;

    // Runs xdotool with these arguments and waits for it: what it printed,
    // or nothing when it failed.
    std::optional<std::string> xdotool(const std::vector<std::string>& arguments,
                                       milliseconds timeout = milliseconds{10000}) const;

private:
    std::string folder_;
    std::string home_;
    std::string log_;
    std::string missing_;
    std::string display_;
    pid_t pid_ = -1;
    mutable int xdotoolRuns_ = 0;
};

// How one emulator is started at 80x25 on a command, and what it sets.
struct EmulatorKind {
    std::string name;        // as the tests and the key table call it
    std::string executable;  // looked up on PATH
    std::string package;     // the Debian package that has it
    std::vector<std::string> argumentsBeforeCommand;  // the size, then the option that takes the command
    std::string term;        // the TERM it sets
    std::string windowClass; // to find its window when it sets no WINDOWID
    bool commandAsOneString = false;  // the command option takes one shell line, not the words
    std::vector<std::string> launcher = {};  // what it is started under (a session bus of its own)
    friend void PrintTo(const EmulatorKind& kind, std::ostream* out) { *out << kind.name; }
};

// The emulators the live tests use: xterm, st, rxvt-unicode, mlterm.
const std::vector<EmulatorKind>& liveTestEmulators();
// Those and further ones, for the captured key table.
const std::vector<EmulatorKind>& capturedEmulators();

// One emulator window on `server`, running `/bin/sh script`. The script
// is given the folder as $1 and should leave $WINDOWID in "$1/window".
class EmulatorWindow {
public:
    EmulatorWindow(const XServer& server, const EmulatorKind& kind, const WorkFolder& folder,
                   const std::string& script);
    ~EmulatorWindow();
    EmulatorWindow(const EmulatorWindow&) = delete;
    EmulatorWindow& operator=(const EmulatorWindow&) = delete;

    // Waits for the window and gives it the keyboard focus; false, with
    // `problem()` saying why, when that did not happen in time.
    bool focus(milliseconds timeout = milliseconds{15000});
    const std::string& problem() const { return problem_; }

    // Keys by their X names ("Home", "ctrl+End", "KP_1", "a"), typed in turn.
    bool press(const std::vector<std::string>& keys);
    // The emulator's own end (it closes when its command ends).
    std::optional<int> waitForExit(milliseconds timeout);
    std::string errorOutput() const { return fileText(errors_); }

private:
    const XServer& server_;
    EmulatorKind kind_;
    std::string folder_;
    std::string errors_;
    std::string window_;
    std::string problem_;
    pid_t pid_ = -1;
    std::optional<int> status_;  // once it has ended
};

}  // namespace veltrane::emulators
