// The terminal host against real peers: a driver program that uses the host
// directly runs in a pseudo-terminal whose output goes into libvterm, and the
// test types, resizes, signals and reads the modes back as a user's shell
// would see them.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include "posix_calls.hpp"
#include "support/vterm_terminal.hpp"

namespace {

using namespace std::chrono_literals;

// Compares field by field, because a memcmp of the whole struct would also compare padding. The
// speeds go through their accessors, as termios does not promise where they are stored.
bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

// A screen as a terminal emulator shows it.
class VirtualTerminal {
public:
    // Registers itself with libvterm by address, so an instance must stay where it was built;
    // DriverRun therefore holds it through a unique_ptr and replaces it whole. callbacks_ is a
    // member so that the table lives as long as the terminal that uses it.
    VirtualTerminal(int rows, int columns) : columns_(columns), vterm_(rows, columns) {
        // Captures nothing, since libvterm takes a plain function pointer; the object comes back
        // through user. Returning 1 tells libvterm the property was handled.
        callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
            if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<VirtualTerminal*>(user)->cursorVisible_ = value->boolean;
            return 1;
        };
        vterm_.useScreen(callbacks_, this);
    }

    void feed(std::string_view bytes) { vterm_.feed(bytes); }

    // Row 1 to rows, trailing blanks removed.
    std::string row(int row) const {
        std::string text;
        for (int column = 1; column <= columns_; ++column) {
            // An unwritten cell holds 0 and reads as a blank. What is not ASCII becomes '?', so
            // each column stays one char and positions in the string match columns.
            const uint32_t c = vterm_.cell(row, column).chars[0];
            text += c == 0 ? ' ' : (c < 128 ? static_cast<char>(c) : '?');
        }
        // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // text is erased and the row is "".
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    bool cursorVisible() const { return cursorVisible_; }
    // Row and column from 1.
    std::pair<int, int> cursor() const {
        const VTermPos pos = vterm_.cursor();
        return {pos.row + 1, pos.col + 1};
    }

private:
    int columns_;
    veltrane::test_support::VtermTerminal vterm_;
    VTermScreenCallbacks callbacks_{};
    // Starts true because a new terminal shows its cursor; a program that never touches the cursor
    // then counts as leaving it visible.
    bool cursorVisible_ = true;
};

// How one driver is started. The mode is passed as its only argument; a piped stream replaces
// descriptor 0 or 1, while the pseudo-terminal stays the controlling terminal either way.
struct DriverOptions {
    std::string mode = "keys";
    bool pipedInput = false;
    bool pipedOutput = false;
    int rows = 25, columns = 80;
    bool quietErrors = false;  // a fault's report from a sanitizer is expected
};

// The driver in its own session with the pseudo-terminal as its controlling
// terminal, as a shell starts a program.
class DriverRun {
public:
    // Opens the terminal at its final size, saves its modes, then forks. The parent keeps the
    // slave side open too, so the modes can still be read after the driver has ended.
    explicit DriverRun(DriverOptions options) : options_(options) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(options.rows);
        size.ws_col = static_cast<unsigned short>(options.columns);
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
        // The driver must get just the copies that dup2 makes, which lose this flag. If it
        // inherited the master, closeMaster would not hang the terminal up, as another holder
        // would remain.
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
        // Taken before the driver exists, so this is the state that every later comparison with
        // modesBefore() means.
        tcgetattr(slave_, &before_);
        terminal_ = std::make_unique<VirtualTerminal>(options.rows, options.columns);
        int report[2], input[2] = {-1, -1}, output[2] = {-1, -1};
        const auto openPipe = [](int ends[2]) {
            if (!veltrane::e2e::openCloseOnExecPipe(ends)) throw std::runtime_error("pipe");
        };
        openPipe(report);
        if (options.pipedInput) openPipe(input);
        if (options.pipedOutput) openPipe(output);
        pid_ = fork();
        if (pid_ == 0) {
            // The order matters: a process can take a controlling terminal with TIOCSCTTY only as
            // the leader of a session that has none yet. That also puts the driver in the
            // foreground group, which gets the terminal's SIGINT and SIGWINCH.
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            dup2(options.pipedInput ? input[0] : slave_, 0);
            dup2(options.pipedOutput ? output[1] : slave_, 1);
            // Descriptor 3 carries the event lines that nextReport reads, apart from the terminal,
            // so reports do not mix with the bytes under test.
            dup2(report[1], 3);
            if (options.quietErrors) {
                const int nowhere = open("/dev/null", O_WRONLY);
                dup2(nowhere, 2);
            }
            // Several tests end the driver by SIGQUIT, SIGSEGV or SIGABRT, which would otherwise
            // leave core files behind.
            rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            // The signal mask and ignored signals survive exec. Without this reset, a test runner
            // started with SIGINT or SIGHUP ignored, for instance by nohup, would change what the
            // driver does.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGPIPE}) ::signal(s, SIG_DFL);
            // A fixed terminal type and locale, whatever the caller's environment. LC_ALL has to
            // go because it would override LANG.
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            unsetenv("LC_ALL");
            unsetenv("COLORTERM");
            execl(VELTRANE_HOST_DRIVER, "veltrane_host_driver", options.mode.c_str(), static_cast<char*>(nullptr));
            // Reached when exec fails. _exit skips the exit handlers and the buffered output
            // copied from the test process, which would otherwise run or print twice.
            _exit(127);
        }
        close(report[1]);
        report_ = report[0];
        if (options.pipedInput) {
            // The parent keeps just the write end, so closeInput closes the last writer and the
            // driver reads end of file.
            close(input[0]);
            input_ = input[1];
        }
        if (options.pipedOutput) {
            // Leaves output_ as the pipe's one reader for the parent, so closeOutputReader makes
            // the driver's next write fail with SIGPIPE.
            close(output[1]);
            output_ = output[0];
        }
    }
    ~DriverRun() {
        // status_ is set once the process has been reaped; its number may then belong to another
        // process, so it must not be signalled. SIGKILL also ends a driver that is still stopped.
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {master_, slave_, report_, input_, output_})
            if (fd >= 0) close(fd);
    }

    // Reads what has come from the driver for up to `time`, or until
    // `enough` holds.
    template <typename Enough>
    bool pumpUntil(Enough enough, std::chrono::milliseconds time = 5s) {
        // Tests the condition before the clock, so a condition that already holds succeeds even
        // with no time left. The wait is cut into slices of at most 20 ms, because some
        // conditions, such as the waitpid in waitForChange, change without any byte arriving to
        // wake the poll.
        const auto end = std::chrono::steady_clock::now() + time;
        for (;;) {
            if (enough()) return true;
            const auto now = std::chrono::steady_clock::now();
            if (now >= end) return false;
            // Rounded up: with 0.4 ms left poll gets 1, not 0, which would spin until the end.
            // With 300 ms left it gets 20.
            pumpOnce(static_cast<int>(std::min<long long>(20, std::chrono::ceil<std::chrono::milliseconds>(end - now).count())));
        }
    }
    // The condition never holds, so this reads for the full time. It is how tests let late output
    // arrive before they clear or check the bytes.
    void pumpFor(std::chrono::milliseconds time) {
        pumpUntil([] { return false; }, time);
    }

    // The next event line from the driver.
    std::string nextReport(std::chrono::milliseconds time = 5s) {
        // reports_ only grows, and reportsRead_ marks where the next line starts. With "modes
        // 11\nready\n" the first call finds the newline at 8, returns "modes 11" and moves the
        // mark to 9. On a timeout the mark stays, so a line that comes late is returned by the
        // next call instead of being lost.
        pumpUntil([&] { return reports_.find('\n', reportsRead_) != std::string::npos; }, time);
        const std::size_t end = reports_.find('\n', reportsRead_);
        if (end == std::string::npos) return "(none)";
        std::string line = reports_.substr(reportsRead_, end - reportsRead_);
        reportsRead_ = end + 1;
        return line;
    }

    // Bytes written to the master are what a keyboard would send. A failed ASSERT here returns
    // from this helper, not from the test, which goes on with the failure recorded.
    void type(std::string_view bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The pause lets the driver read each byte by itself, so an escape sequence reaches it in
    // pieces.
    void typeSlowly(std::string_view bytes) {
        for (char c : bytes) {
            type(std::string_view(&c, 1));
            pumpFor(5ms);
        }
    }
    void feedInput(std::string_view bytes) {
        ASSERT_EQ(write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The -1 keeps the destructor from closing the number again, when it might already belong to
    // another descriptor.
    void closeInput() {
        close(input_);
        input_ = -1;
    }
    // With -1 pumpOnce also leaves this descriptor out of its poll.
    void closeOutputReader() {
        close(output_);
        output_ = -1;
    }
    // Closes the last master descriptor, which the kernel treats as the terminal hanging up.
    // slave_ stays open in the parent and does not prevent it.
    void closeMaster() {
        close(master_);
        master_ = -1;
    }
    // The kernel sends SIGWINCH to the foreground group when the size really changes; setting the
    // same size again sends nothing.
    void resize(int rows, int columns) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ioctl(master_, TIOCSWINSZ, &size);
    }
    // Goes to the driver alone, not to its process group. Inside this class the name hides the C
    // function, hence ::signal in the constructor.
    void signal(int s) { kill(pid_, s); }
    // A terminal emulator that starts afresh: it sees only what comes next.
    void freshTerminal(int rows = 25, int columns = 80) { terminal_ = std::make_unique<VirtualTerminal>(rows, columns); }

    // Waits for the driver to end (or stop, with `untraced`), reading its
    // output meanwhile so that it never blocks on a full terminal.
    std::optional<int> waitForChange(bool untraced = false, std::chrono::milliseconds time = 10s) {
        // Asks waitpid without blocking, once per slice of the pump. An end can be collected once:
        // a further call finds no child and runs to its timeout.
        std::optional<int> changed;
        pumpUntil(
            [&] {
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG | (untraced ? WUNTRACED : 0)) == pid_) changed = status;
                return changed.has_value();
            },
            time);
        // A stopped driver is still alive, so status_ stays empty and the destructor will kill it.
        // Only an end is kept.
        if (changed && !WIFSTOPPED(*changed)) status_ = changed;
        // Collects what the driver wrote just before it changed state, so that the caller sees its
        // last output.
        pumpFor(20ms);
        return changed;
    }

    // Modes belong to the terminal, not to a descriptor, so a change through the parent's slave
    // side is what the driver finds too.
    void setModes(const termios& modes) { tcsetattr(slave_, TCSANOW, &modes); }
    termios modesNow() const {
        termios now{};
        tcgetattr(slave_, &now);
        return now;
    }
    const termios& modesBefore() const { return before_; }
    VirtualTerminal& terminal() { return *terminal_; }
    const std::string& terminalBytes() const { return terminalBytes_; }
    // Clears the record of bytes, not the emulator, which goes on showing the screen it has.
    void forgetTerminalBytes() { terminalBytes_.clear(); }
    const std::string& outputBytes() const { return outputBytes_; }

private:
    // One poll and at most one read of 4096 bytes from each ready descriptor; longer output takes
    // more rounds. Each descriptor has its own store, and the terminal's bytes also go to the
    // emulator.
    void pumpOnce(int timeoutMs) {
        std::vector<pollfd> entries;
        for (int fd : {master_, report_, output_})
            if (fd >= 0) entries.push_back({fd, POLLIN, 0});
        if (poll(entries.data(), entries.size(), timeoutMs) <= 0) return;
        for (const pollfd& entry : entries) {
            // A hang-up can come with data still waiting, so it is read like input. At the true
            // end read gives 0 or an error and the entry is skipped.
            if (!(entry.revents & (POLLIN | POLLHUP))) continue;
            char bytes[4096];
            const ssize_t got = read(entry.fd, bytes, sizeof bytes);
            if (got <= 0) continue;
            const std::string_view text(bytes, static_cast<std::size_t>(got));
            if (entry.fd == master_) {
                terminalBytes_.append(text);
                terminal_->feed(text);
            } else if (entry.fd == report_) {
                reports_.append(text);
            } else {
                outputBytes_.append(text);
            }
        }
    }

    DriverOptions options_;
    // -1 marks a descriptor that is not open: a pipe not asked for, or one end closed by a test.
    int master_ = -1, slave_ = -1, report_ = -1, input_ = -1, output_ = -1;
    pid_t pid_ = -1;
    termios before_{};
    std::unique_ptr<VirtualTerminal> terminal_;
    std::string reports_;
    std::size_t reportsRead_ = 0;
    std::string terminalBytes_;
    std::string outputBytes_;
    std::optional<int> status_;
};

// The driver's line for a key: kind 0 is a character, 1 an extended key with its scan code, 2 with
// code 0 the break. characterReport('a') is "key 0 97" and extendedReport(0x48) is "key 1 72".
std::string keyReport(int kind, int code) { return "key " + std::to_string(kind) + " " + std::to_string(code); }
// Through unsigned char, so that a byte above 127 does not turn negative where char is signed.
std::string characterReport(char c) { return keyReport(0, static_cast<unsigned char>(c)); }
std::string extendedReport(int scanCode) { return keyReport(1, scanCode); }

// Starts the keyboard driver and waits until its first screen is up.
void startKeys(DriverRun& run) {
    // The first digit is 0 when the input is a pipe and the second when the output is, as the
    // stream tests expect "01" and "10"; here both are the terminal.
    ASSERT_EQ(run.nextReport(), "modes 11");
    ASSERT_EQ(run.nextReport(), "ready");
    // Reports and screen come through different descriptors, so "ready" alone does not prove that
    // the emulator has been fed the screen.
    ASSERT_TRUE(run.pumpUntil([&] { return run.terminal().row(10).find("ROW TEN") != std::string::npos; }));
}

void giveModesBackLikeAShell(DriverRun& run) { run.setModes(run.modesBefore()); }

// Looks at the top, middle and bottom rows, so a partial repaint does not pass. Leading blanks
// count, as row() trims just the end.
bool showsDriverScreen(VirtualTerminal& terminal) {
    return terminal.row(1) == "HOST DRIVER TOP" && terminal.row(10) == std::string(19, ' ') + "ROW TEN" &&
           terminal.row(24) == "ROW TWENTY-FOUR";
}

TEST(TerminalHostRawMode, KeyboardTerminalIsRawWhileTheProgramRuns) {
    DriverRun run({});
    startKeys(run);
    const termios during = run.modesNow();
    // Without ICANON keys come before Enter, without ISIG Ctrl+C is a byte, and without ICRNL
    // Enter stays a carriage return.
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(during.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
    EXPECT_EQ(during.c_oflag & OPOST, 0u);
    run.type("q");
    run.waitForChange();
}

TEST(TerminalHostKeys, KeysArriveInOrderWhetherSentAtOnceOrByteByByte) {
    // Up, Ctrl+Right, F1 and Del among plain characters, and Ctrl+C as the
    // byte 3 the raw terminal passes on.
    const std::string typed = "a\x1b[A" "x\x1b[1;5C\x1bOP\x03\x1b[3~z";
    // The extended codes are those of a PC keyboard: ESC [ 1 ; 5 C, Ctrl+Right, must come out as
    // 0x74, so "key 1 116".
    const std::vector<std::string> expected = {characterReport('a'), extendedReport(0x48), characterReport('x'),
                                               extendedReport(0x74),  extendedReport(0x3B), characterReport('\x03'),
                                               extendedReport(0x53),  characterReport('z')};
    for (bool slowly : {false, true}) {
        SCOPED_TRACE(slowly ? "byte by byte" : "in one chunk");
        DriverRun run({});
        startKeys(run);
        if (slowly)
            run.typeSlowly(typed);
        else
            run.type(typed);
        for (const std::string& key : expected) EXPECT_EQ(run.nextReport(), key);
        // That q is the very next report proves the sequences left no stray key behind.
        run.type("q");
        EXPECT_EQ(run.nextReport(), characterReport('q'));
        run.waitForChange();
    }
}

TEST(TerminalHostKeys, LoneEscapeIsEscAfterItsPauseAndASplitSequenceIsOneKey) {
    DriverRun run({});
    startKeys(run);
    // No byte follows, so only the passing of time can tell this Esc from the start of a sequence.
    run.type("\x1b");
    EXPECT_EQ(run.nextReport(1s), characterReport('\x1b'));
    // The start of a sequence, then its end well past the lone-Esc pause.
    run.type("\x1b[");
    run.pumpFor(200ms);
    run.type("A");
    EXPECT_EQ(run.nextReport(), extendedReport(0x48));
    run.type("q");
    EXPECT_EQ(run.nextReport(), characterReport('q'));
    run.waitForChange();
}

TEST(TerminalHostKeys, InterruptFromOutsideIsTheBreakKeyInTypeAheadOrder) {
    DriverRun run({});
    startKeys(run);
    run.signal(SIGINT);
    EXPECT_EQ(run.nextReport(), keyReport(2, 0));
    run.type("x");
    EXPECT_EQ(run.nextReport(), characterReport('x'));
    run.type("q");
    run.nextReport();
    const std::optional<int> status = run.waitForChange();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
}

TEST(TerminalHostDrawing, UnchangedScreenWritesNothingAndAChangeWritesOnlyItself) {
    DriverRun run({});
    startKeys(run);
    // Lets the rest of the first paint arrive before the record is cleared; otherwise it would
    // count as output of the key below.
    run.pumpFor(50ms);
    run.forgetTerminalBytes();
    run.type("s");
    EXPECT_EQ(run.nextReport(), characterReport('s'));
    EXPECT_EQ(run.nextReport(), "shown");
    run.pumpFor(100ms);
    EXPECT_EQ(run.terminalBytes(), "");

    run.type("c");
    run.nextReport();
    EXPECT_EQ(run.nextReport(), "shown");
    ASSERT_TRUE(run.pumpUntil([&] { return run.terminal().row(5) == "    CHANGED"; }));
    // The record still starts at the earlier clearing, since the check above found it empty. A
    // full repaint covers 25 x 80 = 2000 cells, so 200 bytes leave room for cursor moves and
    // attributes but not for that.
    EXPECT_LT(run.terminalBytes().size(), 200u) << "a seven-cell change repainted far more";

    run.forgetTerminalBytes();
    run.type("b");
    run.nextReport();
    EXPECT_EQ(run.nextReport(), "shown");
    run.pumpFor(50ms);
    EXPECT_EQ(run.terminalBytes(), "\a");
    run.type("q");
    run.waitForChange();
}

TEST(TerminalHostDrawing, BellsForKeysTakenTogetherAreOneBellWithTheirFrame) {
    DriverRun run({});
    startKeys(run);
    run.pumpFor(50ms);
    run.forgetTerminalBytes();
    // Three keys that each sound the bell, in one write: one frame, one bell.
    run.type("bbb");
    // The reports show each key handled in turn, so the single bell below comes from joining
    // output, not from lost keys.
    for (int bell = 0; bell < 3; ++bell) {
        EXPECT_EQ(run.nextReport(), characterReport('b'));
        EXPECT_EQ(run.nextReport(), "shown");
    }
    run.pumpFor(100ms);
    EXPECT_EQ(run.terminalBytes(), "\a");
    run.type("q");
    run.waitForChange();
}

TEST(TerminalHostDrawing, ScreenDrawnOverItselfWhilePollingWritesNothingAndKeysStillCome) {
    DriverRun run({.mode = "poll"});
    ASSERT_EQ(run.nextReport(), "modes 11");
    ASSERT_EQ(run.nextReport(), "ready");
    ASSERT_TRUE(run.pumpUntil([&] { return showsDriverScreen(run.terminal()); }));
    run.pumpFor(50ms);
    run.forgetTerminalBytes();
    run.pumpFor(300ms);  // some ten redraws
    EXPECT_EQ(run.terminalBytes(), "");
    run.type("\x1b");  // a lone Esc is found by a poll after its pause
    EXPECT_EQ(run.nextReport(), characterReport('\x1b'));
    run.type("q");
    EXPECT_EQ(run.nextReport(), characterReport('q'));
    const std::optional<int> status = run.waitForChange();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
}

TEST(TerminalHostDrawing, ResizeRepaintsTheWholeScreenAlsoWithoutAChangeOfSize) {
    DriverRun run({});
    startKeys(run);
    run.pumpFor(50ms);
    // A terminal emulator that has lost everything sees the whole screen again.
    run.freshTerminal(30, 100);
    // The new emulator is in place before the size changes, so the repaint goes into it and not
    // into the old one.
    run.resize(30, 100);
    EXPECT_TRUE(run.pumpUntil([&] { return showsDriverScreen(run.terminal()); }));

    run.pumpFor(50ms);
    // The pump before this keeps late bytes of the first repaint out of the second empty emulator.
    // The size is now unchanged, so the signal has to be sent by hand.
    run.freshTerminal(30, 100);
    run.signal(SIGWINCH);
    EXPECT_TRUE(run.pumpUntil([&] { return showsDriverScreen(run.terminal()); }));
    run.type("q");
    run.waitForChange();
}

TEST(TerminalHostStop, ContinueAfterAnUncatchableStopTakesTheTerminalAndRepaints) {
    DriverRun run({});
    startKeys(run);
    // SIGSTOP cannot be caught, so the host had no chance to hand the terminal over; the test sets
    // the shell's modes itself.
    run.signal(SIGSTOP);
    const std::optional<int> stopped = run.waitForChange(true);
    ASSERT_TRUE(stopped && WIFSTOPPED(*stopped));
    // Meanwhile someone else used the terminal in its cooked modes.
    giveModesBackLikeAShell(run);
    run.freshTerminal();
    run.signal(SIGCONT);
    EXPECT_TRUE(run.pumpUntil([&] { return showsDriverScreen(run.terminal()); }));
    EXPECT_EQ(run.modesNow().c_lflag & (ICANON | ECHO | ISIG), 0u);
    run.type("q");
    run.nextReport();
    ASSERT_TRUE(run.waitForChange());
    EXPECT_TRUE(sameModes(run.modesNow(), run.modesBefore()));
}

TEST(TerminalHostStop, StopGivesTheTerminalBackAndContinueTakesItAndRepaints) {
    DriverRun run({});
    startKeys(run);
    run.signal(SIGTSTP);
    const std::optional<int> stopped = run.waitForChange(true);
    ASSERT_TRUE(stopped && WIFSTOPPED(*stopped));
    // The stop has been seen by now, so whatever the host does before stopping is done and the
    // modes can be compared without a race.
    EXPECT_TRUE(sameModes(run.modesNow(), run.modesBefore()));
    EXPECT_TRUE(run.terminal().cursorVisible());

    run.freshTerminal();
    run.signal(SIGCONT);
    EXPECT_TRUE(run.pumpUntil([&] { return showsDriverScreen(run.terminal()); }));
    EXPECT_EQ(run.modesNow().c_lflag & (ICANON | ECHO | ISIG), 0u);
    // Keys still work after coming back.
    run.type("x");
    EXPECT_EQ(run.nextReport(), characterReport('x'));
    run.type("q");
    run.nextReport();
    const std::optional<int> status = run.waitForChange();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_TRUE(sameModes(run.modesNow(), run.modesBefore()));
}

// Every way out leaves the modes as they were before and the cursor visible.
struct WayOut {
    // Also the suffix of the test's name, for which GoogleTest takes letters, digits and
    // underscores.
    const char* name;
    int signal;            // sent while the driver waits for a key, or 0
    const char* keys;      // typed instead
    int endingSignal;      // the signal it ends by, or 0 for exit status 0
    friend void PrintTo(const WayOut& item, std::ostream* out) { *out << item.name; }
};

class TerminalHostWayOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(TerminalHostWayOut, LeavesModesAsBeforeAndTheCursorVisible) {
    const WayOut& way = GetParam();
    // Quiet for faults and aborts alone, so an unexpected message in the other cases still shows
    // in the test's output.
    DriverRun run({.quietErrors = way.endingSignal == SIGSEGV || way.endingSignal == SIGABRT});
    startKeys(run);
    if (way.signal != 0) run.signal(way.signal);
    if (way.keys != nullptr) run.type(way.keys);
    const std::optional<int> status = run.waitForChange();
    ASSERT_TRUE(status) << "the driver did not end";
    if (way.endingSignal == 0) {
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    } else if (way.endingSignal == SIGSEGV && WIFEXITED(*status)) {
        // A sanitizer build reports the fault itself and exits with failure.
        EXPECT_NE(WEXITSTATUS(*status), 0);
    } else {
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == way.endingSignal) << "status " << *status;
    }
    EXPECT_TRUE(sameModes(run.modesNow(), run.modesBefore()));
    EXPECT_TRUE(run.terminal().cursorVisible());
    // The last screen stays, with the cursor where the program had it.
    EXPECT_TRUE(showsDriverScreen(run.terminal()));
    EXPECT_EQ(run.terminal().cursor(), std::make_pair(3, 5));
}

// SIGSEGV comes in two ways: sent from outside while the driver waits, and raised within it by the
// key f. Both have to restore the terminal.
INSTANTIATE_TEST_SUITE_P(
    EveryWay, TerminalHostWayOut,
    ::testing::Values(WayOut{"normalEnd", 0, "q", 0}, WayOut{"terminate", SIGTERM, nullptr, SIGTERM},
                      WayOut{"hangUpSignal", SIGHUP, nullptr, SIGHUP}, WayOut{"quit", SIGQUIT, nullptr, SIGQUIT},
                      WayOut{"segmentationSignal", SIGSEGV, nullptr, SIGSEGV},
                      WayOut{"abort", SIGABRT, nullptr, SIGABRT}, WayOut{"realFault", 0, "f", SIGSEGV}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

TEST(TerminalHostHangup, ClosedTerminalEndsTheProgramAsAHangup) {
    DriverRun run({});
    startKeys(run);
    // The modes are not compared here, as the terminal is gone; the ending signal is what a parent
    // would see.
    run.closeMaster();
    const std::optional<int> status = run.waitForChange();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << "status " << *status;
}

TEST(TerminalHostStreams, RedirectedInputGivesBytesBreakAndEndAndLeavesTheModesAlone) {
    DriverRun run({.mode = "stream", .pipedInput = true});
    ASSERT_EQ(run.nextReport(), "modes 01");
    ASSERT_EQ(run.nextReport(), "ready");
    run.feedInput("a\r");
    EXPECT_EQ(run.nextReport(), "byte 97");
    EXPECT_EQ(run.nextReport(), "byte 13");
    // Interrupts while the driver is blocked reading: one from outside, one
    // from Ctrl+C on the terminal, which keeps its own modes and echoes "^C".
    run.pumpFor(50ms);
    // The pause before this lets the driver get into its blocking read, so the signal has to
    // interrupt it.
    run.signal(SIGINT);
    EXPECT_EQ(run.nextReport(), "break");
    // The terminal still has ISIG set, so its line discipline turns this byte into SIGINT for the
    // foreground group.
    run.type("\x03");
    EXPECT_EQ(run.nextReport(), "break");
    run.pumpFor(100ms);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(run.terminal().row(row).find("^C"), std::string::npos) << row;
    EXPECT_TRUE(showsDriverScreen(run.terminal()));
    EXPECT_TRUE(sameModes(run.modesNow(), run.modesBefore()));
    run.feedInput("z");
    // The z is still in the pipe when the writer goes, so it must be reported before the end.
    run.closeInput();
    EXPECT_EQ(run.nextReport(), "byte 122");
    EXPECT_EQ(run.nextReport(), "end");
    const std::optional<int> status = run.waitForChange();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_TRUE(run.terminal().cursorVisible());
}

TEST(TerminalHostStreams, RedirectedOutputIsWrittenBeforeEveryWait) {
    DriverRun run({.mode = "output", .pipedOutput = true});
    ASSERT_EQ(run.nextReport(), "modes 10");
    ASSERT_EQ(run.nextReport(), "ready");
    EXPECT_TRUE(run.pumpUntil([&] { return run.outputBytes() == "before the wait\r\n"; }));
    run.type("k");
    EXPECT_EQ(run.nextReport(), characterReport('k'));
    // "before the wait\r\n" is 15 + 2 = 17 bytes, and the first k brings 810000 more, 810017 in
    // all. That is far more than a pipe usually holds, so the driver can finish only while the
    // test keeps reading.
    const std::size_t expected = 17 + 10000 * 81;
    EXPECT_TRUE(run.pumpUntil([&] { return run.outputBytes().size() >= expected; }));
    // The wait above accepts surplus bytes; this check does not.
    EXPECT_EQ(run.outputBytes().size(), expected);
    run.type("k");
    const std::optional<int> status = run.waitForChange();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_TRUE(sameModes(run.modesNow(), run.modesBefore()));
}

TEST(TerminalHostStreams, ClosedOutputPipeEndsQuietlyBySigpipeWithTheModesGivenBack) {
    DriverRun run({.mode = "output", .pipedOutput = true});
    ASSERT_EQ(run.nextReport(), "modes 10");
    ASSERT_EQ(run.nextReport(), "ready");
    // The first text is out before the wait: the key's output meets the closed pipe.
    ASSERT_TRUE(run.pumpUntil([&] { return run.outputBytes() == "before the wait\r\n"; }));
    run.closeOutputReader();
    run.type("k");
    const std::optional<int> status = run.waitForChange();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGPIPE) << "status " << *status;
    EXPECT_TRUE(sameModes(run.modesNow(), run.modesBefore()));
    // The record was not cleared in this run, so it covers everything from the start to the death
    // by signal.
    EXPECT_EQ(run.terminalBytes(), "") << "nothing shows on the terminal";
}

}  // namespace
