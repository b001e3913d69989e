/*
 * Runs the program in an emulator window and reads back what the run leaves in its work folder.
 * The constructor writes two shell scripts: the emulator runs one, which runs the other under
 * `script`, and both leave small files that the getters read. When a run cannot happen, skipped_
 * holds the reason and window_ and screen_ stay null, so skipped() has to be looked at before any
 * call that uses them. modesAfter() and programStatus() have their files only after the program
 * has ended, so they belong after waitForEnd().
 */
#include "program_in_emulator.hpp"

#include "pty_session.hpp"

#include <cstdlib>

namespace veltrane::emulators {

namespace {

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// An absent or still empty file gives -1, since std::stol would throw on empty text.
pid_t pidIn(const std::string& file) {
    const std::string text = firstLine(fileText(file));
    return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
}

// The emulator's command: note what the emulator set, then run the program
// under `script`, which logs its output as it goes, with the terminal's
// modes taken before and after it on the terminal the program used.
constexpr const char* emulatorScript =
    "folder=\"$1\"\n"
    "echo \"${WINDOWID:-none}\" > \"$folder/window\"\n"
    "echo \"$TERM\" > \"$folder/term\"\n"
    "echo $$ > \"$folder/script.pid\"\n"
    "exec script -q -f \"$folder/log\" -c \"sh '$folder/program.sh'\"\n";

// The inner shell writes its own pid and then uses exec, so program.pid names the program itself,
// even through `env`. Unset names {"A", "B"} become "env -u A -u B "; they go in unquoted and must
// be plain variable names. The exit status is kept before the second stty, which would overwrite
// $?.
std::string programScript(const std::string& folder, const std::string& program, const std::vector<std::string>& unset) {
    const std::string at = shellQuoted(folder);
    std::string withoutEntries;
    for (const std::string& name : unset) withoutEntries += (withoutEntries.empty() ? "env -u " : " -u ") + name;
    if (!withoutEntries.empty()) withoutEntries += ' ';
    return "stty size > " + at + "/size\n"
           "stty -g > " + at + "/before\n"
           "sh -c 'echo $$ > \"$1\"/program.pid; exec " + withoutEntries + "\"$2\"' program " + at + " " +
           shellQuoted(program) + "\n"
           "status=$?\n"
           "stty -g > " + at + "/after\n"
           "echo $status > " + at + "/status\n";
}

}  // namespace

// A single quote closes the quoted text, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string missingTools(const std::vector<std::string>& programs) {
    std::string missing;
    for (const auto& program : programs) {
        if (!programOnPath(program)) missing += (missing.empty() ? "" : ", ") + program;
    }
    return missing.empty() ? "" : "not installed: " + missing;
}

ProgramInEmulator::ProgramInEmulator(const EmulatorKind& kind, const std::vector<std::string>& unsetEntries)
    : kind_(kind) {
    if (!programOnPath(kind.executable)) {
        skipped_ = kind.name + " is not installed (Debian package " + kind.package + ")";
        return;
    }
    skipped_ = missingTools({"xdotool", "script", "stty"});
    if (!skipped_.empty()) return;
    server_ = std::make_unique<XServer>(folder_);
    skipped_ = server_->missing();
    if (!skipped_.empty()) return;
    const std::string binary = e2e::programUnderTest();
    writeFile(folder_.file("program.sh"), programScript(folder_.path(), binary, unsetEntries));
    writeFile(folder_.file("emulator.sh"), emulatorScript);
    screen_ = std::make_unique<LoggedScreen>(folder_.file("log"));
    // Last, because the emulator starts running at once and needs both scripts in place.
    window_ = std::make_unique<EmulatorWindow>(*server_, kind, folder_, folder_.file("emulator.sh"));
}

ProgramInEmulator::~ProgramInEmulator() {
    // A run that stopped half-way: the program is ended as a closed
    // terminal would end it, and everything after it then ends by itself.
    if (window_ && !window_->waitForExit(milliseconds{0})) {
        endProcess(pidIn(folder_.file("program.pid")));
        window_->waitForExit(milliseconds{3000});
    }
    window_.reset();  // the emulator before its X server
    // `script` runs the program on a terminal of its own, so either can outlive the emulator; both
    // pids are read again here.
    endProcess(pidIn(folder_.file("script.pid")));
    endProcess(pidIn(folder_.file("program.pid")));
    server_.reset();
}

bool ProgramInEmulator::ready() {
    if (window_->focus(emulatorPatience)) return true;
    problem_ = window_->problem();
    return false;
}

bool ProgramInEmulator::waitForEnd(milliseconds timeout) {
    if (window_->waitForExit(timeout)) {
        // Takes in the bytes logged since the last look, so that the screen shows the program's
        // final output.
        screen_->update();
        return true;
    }
    problem_ = kind_.name + " did not close after the program's end";
    return false;
}

std::string ProgramInEmulator::term() const { return firstLine(fileText(folder_.file("term"))); }
std::string ProgramInEmulator::size() const { return firstLine(fileText(folder_.file("size"))); }
std::string ProgramInEmulator::modesBefore() const { return firstLine(fileText(folder_.file("before"))); }
std::string ProgramInEmulator::modesAfter() const { return firstLine(fileText(folder_.file("after"))); }

std::optional<int> ProgramInEmulator::programStatus() const {
    const std::string text = firstLine(fileText(folder_.file("status")));
    // No status yet means the shell line did not reach its end; std::stoi would throw on the empty
    // text.
    if (text.empty()) return std::nullopt;
    return std::stoi(text);
}

}  // namespace veltrane::emulators
