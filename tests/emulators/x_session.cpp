/*
 * Starts and ends the processes that a test with a real terminal emulator needs, and exchanges
 * data with them through files, a pipe and xdotool. startChild() launches them all with their
 * output in a file, and waitForChild() collects an exit status, which the system hands out once.
 * XServer learns its display number from Xvfb and passes it on in its clients' environment.
 * EmulatorWindow runs an emulator there; focus() has to succeed before press(), since keys go to
 * whichever window has the focus. The WorkFolder must outlive the server, and the server its
 * windows.
 */
#include "x_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace veltrane::emulators {

namespace {

using Clock = std::chrono::steady_clock;

// Reads errno, so nothing that might change it may come between the failed call and this one.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// The pointers lead into `texts`, which must outlive them and stay unchanged. The null at the end
// is how execve finds the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

std::optional<std::string> programOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr && *path != '\0' ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty entry in PATH, as in "/bin::/usr/bin", stands for the current folder.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// Returns as soon as the child is forked. A program that cannot be executed is no exception here:
// it shows later as exit status 127 from waitForChild().
pid_t startChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& outputFile, int inheritedDescriptor) {
    std::vector<std::string> argvTexts = argv;
    std::vector<std::string> envTexts = environment;
    // Built before the fork, because in the child of a process with several threads allocating
    // memory could block for good on a lock another thread held.
    auto args = pointersTo(argvTexts);
    auto envp = pointersTo(envTexts);
    // O_APPEND keeps what the file already holds. The close-on-exec flag does not pass to the
    // copies dup2 makes, so descriptors 1 and 2 survive the exec while this one does not.
    const int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (output < 0) fail("open " + outputFile);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t child = fork();
    if (child < 0) fail("fork");
    if (child == 0) {
        // In a session of its own the child has no controlling terminal, so a Ctrl+C meant for the
        // test does not reach it.
        setsid();
        // Ended with the test, should the test itself be killed (a timeout).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(nothing, 0);
        dup2(output, 1);
        dup2(output, 2);
        // Everything from 3 up is closed except the one descriptor to pass on. For 5, that closes
        // 3 to 4 and 6 upwards, then clears close-on-exec on 5. For 3, the first range would run
        // from 3 to 2, which the call rejects without closing anything.
        if (inheritedDescriptor >= 3) {
            close_range(3, static_cast<unsigned>(inheritedDescriptor) - 1, 0);
            close_range(static_cast<unsigned>(inheritedDescriptor) + 1, ~0U, 0);
            fcntl(inheritedDescriptor, F_SETFD, 0);
        } else {
            close_range(3, ~0U, 0);
        }
        // A blocked signal stays blocked across exec, so the mask is emptied; otherwise the child
        // might never see stopChild()'s SIGTERM.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // execve does not search PATH, so the first word of argv must be a full path.
        execve(args[0], args.data(), envp.data());
        // _exit leaves out the exit handlers and buffered output copied from the test, which exit
        // would run and write a second time.
        _exit(127);
    }
    close(output);
    close(nothing);
    return child;
}

// Polls every 10 ms. Nothing returned means the child still runs, and -1 that it cannot be waited
// for, for example because its status was already collected. The clock is read after waitpid, so a
// timeout of 0 still checks once.
std::optional<int> waitForChild(pid_t child, milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        // A child killed by SIGKILL (9) gives 137, one ended by SIGTERM (15) gives 143.
        if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 && errno != EINTR) return -1;
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(milliseconds{10});
    }
}

void stopChild(pid_t child) {
    // kill() takes 0 as the caller's own process group and -1 as every process it may signal, so
    // these must not get through. It also makes the call harmless for a child that was never
    // started.
    if (child <= 0) return;
    kill(child, SIGTERM);
    // True as soon as there is a status, even if that status is 0.
    if (waitForChild(child, milliseconds{2000})) return;
    kill(child, SIGKILL);
    waitForChild(child, milliseconds{5000});
}

namespace {

bool processAlive(pid_t process) {
    // Signal 0 delivers nothing and only checks that the process can be signalled.
    if (kill(process, 0) != 0) return false;
    const std::string stat = fileText("/proc/" + std::to_string(process) + "/stat");
    // The line reads "pid (name) state ...", and the name may contain brackets itself, so the last
    // ")" is the one before the state. If the file has vanished meanwhile, the process counts as
    // alive until the next check.
    const auto state = stat.rfind(')');
    return state == std::string::npos || stat.compare(state, 3, ") Z") != 0;  // a zombie has ended
}

bool gone(pid_t process, milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    while (processAlive(process)) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(milliseconds{10});
    }
    return true;
}

}  // namespace

// Watches the process through processAlive(), since waitpid works for the caller's own children
// alone. The patience applies after each signal, so the call can take about twice as long.
bool endProcess(pid_t process, milliseconds patience) {
    if (process <= 1 || !processAlive(process)) return true;
    kill(process, SIGTERM);
    if (gone(process, patience)) return true;
    kill(process, SIGKILL);
    return gone(process, patience);
}

WorkFolder::WorkFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/veltrane-emulator-XXXXXX";
    // mkdtemp writes the name it chose over the six X's, so the pattern then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    path_ = pattern;
}

WorkFolder::~WorkFolder() {
    std::error_code ignored;
    // The error_code form reports failures without throwing; an exception leaving a destructor
    // would end the test program.
    std::filesystem::remove_all(path_, ignored);
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

XServer::XServer(const WorkFolder& folder)
    : folder_(folder.path()), home_(folder.file("home")), log_(folder.file("xvfb.log")) {
    const auto xvfb = programOnPath("Xvfb");
    if (!xvfb) {
        // Not an error: pid_ stays -1, the destructor then has nothing to stop, and the caller can
        // skip its test.
        missing_ = "no X server: Xvfb is not installed (Debian package xvfb)";
        return;
    }
    std::filesystem::create_directories(home_);
    int displayPipe[2];
    if (pipe2(displayPipe, O_CLOEXEC) != 0) fail("pipe");
    // Xvfb picks a free display itself and writes its number into the pipe
    // once it accepts clients.
    pid_ = startChild({*xvfb, "-displayfd", std::to_string(displayPipe[1]), "-screen", "0", "1280x1024x24",
                       "-nolisten", "tcp", "-noreset"},
                      {"PATH=/usr/bin:/bin"}, log_, displayPipe[1]);
    // With this copy closed, Xvfb's end is the last one, so read() reports end of file if Xvfb
    // dies. Otherwise the loop would sit out its 15 seconds.
    close(displayPipe[1]);
    std::string number;
    const auto deadline = Clock::now() + milliseconds{15000};
    // The number may come in pieces, so it is complete once the newline is there. The 100 ms poll
    // lets the deadline be checked in between.
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd ready{displayPipe[0], POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t count = read(displayPipe[0], buffer, sizeof buffer);
        if (count <= 0) break;
        number.append(buffer, static_cast<std::size_t>(count));
    }
    close(displayPipe[0]);
    if (number.find('\n') == std::string::npos) {
        // A constructor that throws gets no destructor call, so Xvfb has to be stopped here.
        stopChild(pid_);
        pid_ = -1;
        throw std::runtime_error("Xvfb did not start: " + fileText(log_));
    }
    display_ = ":" + trimmed(number);
}

XServer::~XServer() { stopChild(pid_); }

std::vector<std::string> XServer::clientEnvironment() const {
    return {"DISPLAY=" + display_, "HOME=" + home_, "PATH=/usr/bin:/bin", "LANG=C.UTF-8", "USER=veltrane",
            "SHELL=/bin/sh", "NO_AT_BRIDGE=1"};  // GTK: no accessibility bus left behind
}

std::optional<std::string> XServer::xdotool(const std::vector<std::string>& arguments, milliseconds timeout) const {
    static const auto program = programOnPath("xdotool");
    if (!program) return std::nullopt;
    std::vector<std::string> argv{*program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // A new file for each run, because startChild() appends and an earlier answer would otherwise
    // come first.
    const std::string output = folder_ + "/xdotool-" + std::to_string(++xdotoolRuns_) + ".out";
    const pid_t child = startChild(argv, clientEnvironment(), output);
    const auto status = waitForChild(child, timeout);
    if (!status) stopChild(child);
    // Also true when `status` is empty, so a timeout counts as a failure.
    if (status != 0) return std::nullopt;
    return fileText(output);
}

const std::vector<EmulatorKind>& liveTestEmulators() {
    static const std::vector<EmulatorKind> kinds{
        {"xterm", "xterm", "xterm", {"-geometry", "80x25", "-e"}, "xterm", "XTerm"},
        {"st", "stterm", "stterm", {"-g", "80x25", "-e"}, "st-256color", "st-256color"},
        {"rxvt-unicode", "urxvt", "rxvt-unicode", {"-geometry", "80x25", "-e"}, "rxvt-unicode-256color", "URxvt"},
        {"mlterm", "mlterm", "mlterm", {"--geometry", "80x25", "-e"}, "mlterm", "mlterm"},
    };
    return kinds;
}

const std::vector<EmulatorKind>& capturedEmulators() {
    static const std::vector<EmulatorKind> kinds = [] {
        auto all = liveTestEmulators();
        // Options such as --wait, --nofork and --disable-server keep the window tied to the
        // process started here, whose pid is the one waited for and stopped.
        const std::vector<EmulatorKind> more{
            {"kitty", "kitty", "kitty",
             {"-o", "initial_window_width=80c", "-o", "initial_window_height=25c", "-o", "remember_window_size=no"},
             "xterm-kitty", "kitty"},
            {"Alacritty", "alacritty", "alacritty",
             {"-o", "window.dimensions.columns=80", "-o", "window.dimensions.lines=25", "-e"}, "alacritty",
             "Alacritty"},
            {"LXTerminal", "lxterminal", "lxterminal", {"--geometry=80x25", "-e"}, "xterm-256color", "Lxterminal"},
            {"xfce4-terminal", "xfce4-terminal", "xfce4-terminal", {"--disable-server", "--geometry", "80x25", "-x"},
             "xterm-256color", "Xfce4-terminal"},
            {"Sakura", "sakura", "sakura", {"-c", "80", "-r", "25", "-e"}, "xterm-256color", "Sakura", true},
            {"Terminator", "terminator", "terminator", {"-u", "-x"}, "xterm-256color", "Terminator"},
            {"GNOME Terminal", "gnome-terminal", "gnome-terminal", {"--wait", "--geometry", "80x25", "--"},
             "xterm-256color", "Gnome-terminal", false, {"/usr/bin/dbus-run-session", "--"}},
            {"Konsole", "konsole", "konsole",
             {"--nofork", "-p", "TerminalColumns=80", "-p", "TerminalRows=25", "-e"}, "xterm-256color", "konsole"},
        };
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }();
    return kinds;
}

EmulatorWindow::EmulatorWindow(const XServer& server, const EmulatorKind& kind, const WorkFolder& folder,
                               const std::string& script)
    : server_(server), kind_(kind), folder_(folder.path()), errors_(folder.file(kind.executable + ".log")) {
    const auto executable = programOnPath(kind.executable);
    if (!executable) throw std::runtime_error(kind.executable + " is not installed");
    // With a launcher, pid_ is the launcher's process, and the emulator runs beneath it.
    std::vector<std::string> argv = kind.launcher;
    argv.push_back(*executable);
    argv.insert(argv.end(), kind.argumentsBeforeCommand.begin(), kind.argumentsBeforeCommand.end());
    if (kind.commandAsOneString) {
        argv.push_back("/bin/sh " + script + " " + folder_);  // the work folder's path has no blanks
    } else {
        argv.insert(argv.end(), {"/bin/sh", script, folder_});
    }
    pid_ = startChild(argv, server.clientEnvironment(), errors_);
}

EmulatorWindow::~EmulatorWindow() {
    // Once the status is known the child is reaped and its pid may belong to another process, so
    // it must not be signalled.
    if (!status_) stopChild(pid_);
}

// First learns the window's id from the file the script writes, then asks for the focus until it
// is given. Both loops share one deadline. A window already known from an earlier call is just
// focused again.
bool EmulatorWindow::focus(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    const std::string windowFile = folder_ + "/window";
    while (window_.empty() && Clock::now() < deadline) {
        const std::string written = trimmed(fileText(windowFile));
        if (written == "none") {
            // No WINDOWID in its environment: its window found by its class.
            const auto found = server_.xdotool({"search", "--onlyvisible", "--class", kind_.windowClass});
            if (found) window_ = trimmed(found->substr(0, found->find('\n')));
        } else {
            window_ = written;
        }
        if (!window_.empty()) break;
        // A check without waiting, so that an emulator that failed to start is reported at once.
        if (waitForExit(milliseconds{0})) {
            problem_ = kind_.name + " ended at once: " + errorOutput();
            return false;
        }
        std::this_thread::sleep_for(milliseconds{20});
    }
    if (window_.empty()) {
        problem_ = kind_.name + " showed no window in time: " + errorOutput();
        return false;
    }
    // The window may exist before it is mapped, and only a mapped window
    // takes the focus.
    while (!server_.xdotool({"windowfocus", "--sync", window_}, milliseconds{3000})) {
        if (Clock::now() >= deadline) {
            problem_ = "could not give " + kind_.name + "'s window " + window_ + " the focus";
            return false;
        }
        std::this_thread::sleep_for(milliseconds{50});
    }
    return true;
}

bool EmulatorWindow::press(const std::vector<std::string>& keys) {
    // No window named: xdotool types through XTEST into the focused window,
    // as a keyboard does (xterm ignores synthetic events sent to a window).
    std::vector<std::string> arguments{"key", "--delay", "30"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    return server_.xdotool(arguments).has_value();
}

std::optional<int> EmulatorWindow::waitForExit(milliseconds timeout) {
    // The status is kept because waitForChild() would return -1 on a child already reaped.
    if (!status_) status_ = waitForChild(pid_, timeout);
    return status_;
}

}  // namespace veltrane::emulators
