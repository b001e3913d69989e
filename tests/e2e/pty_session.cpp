/*
 * Runs the program under test as a child process, either behind a pseudo-terminal whose output is
 * fed to a libvterm screen, or on plain pipes, files and closed descriptors. Both ways start it
 * through startProgram, which forks, lays out the three standard streams and execs. In a
 * PtySession, pump moves the bytes: it drains the master into the received text and the emulator,
 * and the wait functions repeat it until a condition holds, output pauses or the child ends.
 * Questions about cells and cursor are answered from what has been pumped so far. Once a child is
 * reaped, exit_ holds its end and its pid is left alone.
 */
#include "pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "posix_calls.hpp"

namespace veltrane::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Reads errno, so nothing that may change it should come between the failed call and this one.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The pointers lead into the strings of `texts`, which must stay alive and unchanged until exec.
// The closing null is how execve finds the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the child: only async-signal-safe calls until exec.
[[noreturn]] void execProgram(const std::string& binary, std::vector<char*>& argv, std::vector<char*>& envp) {
    // Ignored signals and the signal mask outlive exec, so what the test process has set would
    // otherwise reach the program. SIGKILL and SIGSTOP refuse the change, which does no harm as
    // they keep their default anyway.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) sigaction(s, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT must not leave core files behind
    // Comes after the streams are in place on 0 to 2, and leaves the program no other descriptor
    // of the test process.
    closeDescriptorsFrom(3);
    execve(binary.c_str(), argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and the stdio buffers copied
    // from the parent, which exit would run and flush a second time; 127 is also the shell's
    // status for a command not found.
    _exit(127);
}

// `binary` started in a session of its own with only this environment, its
// standard input, output and error on these descriptors (-1: closed) and,
// given one, `terminal` as its controlling terminal.
pid_t startProgram(const std::string& binary, const std::vector<std::string>& arguments,
                   const ProgramEnvironment& environment, std::array<int, 3> streams, int terminal = -1) {
    std::vector<std::string> argvTexts{binary};
    argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envTexts = environmentEntries(environment);
    // Built before the fork, since the child may not allocate memory between fork and exec.
    auto argv = pointersTo(argvTexts);
    auto envp = pointersTo(envTexts);
    const pid_t child = fork();
    if (child < 0) fail("fork");
    if (child == 0) {
        // Must come before TIOCSCTTY: only a session leader without a controlling terminal can
        // take one, and setsid makes the child just that.
        setsid();
        if (terminal >= 0) ioctl(terminal, TIOCSCTTY, 0);
        for (int fd = 0; fd < 3; ++fd) {
            if (streams[fd] < 0) {
                close(fd);
            } else {
                // A copy made by dup2 does not carry FD_CLOEXEC, so it stays open through exec
                // while the original is closed.
                dup2(streams[fd], fd);
            }
        }
        execProgram(binary, argv, envp);
    }
    return child;
}

// Splits the one number from waitpid: after exit(3) it gives exited with status 3, after death by
// SIGTERM signalled with signal 15.
ExitInfo exitInfoOf(int waitStatus) {
    ExitInfo info;
    if (WIFEXITED(waitStatus)) {
        info.exited = true;
        info.status = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        info.signalled = true;
        info.signal = WTERMSIG(waitStatus);
    }
    return info;
}

// `bit` may be a mask of several bits, as CSIZE is, so comparisons go through the whole mask and
// not through a test for nonzero.
struct FlagName {
    tcflag_t bit;
    const char* name;
};

const FlagName inputFlags[] = {{IGNBRK, "IGNBRK"}, {BRKINT, "BRKINT"}, {IGNPAR, "IGNPAR"}, {PARMRK, "PARMRK"},
                               {INPCK, "INPCK"},   {ISTRIP, "ISTRIP"}, {INLCR, "INLCR"},   {IGNCR, "IGNCR"},
                               {ICRNL, "ICRNL"},   {IXON, "IXON"},     {IXANY, "IXANY"},   {IXOFF, "IXOFF"},
                               {IMAXBEL, "IMAXBEL"}, {IUTF8, "IUTF8"},
#ifdef IUCLC
                               {IUCLC, "IUCLC"},  // Linux's only
#endif
};
const FlagName outputFlags[] = {{OPOST, "OPOST"}, {ONLCR, "ONLCR"}, {OCRNL, "OCRNL"}, {ONOCR, "ONOCR"},
                                {ONLRET, "ONLRET"}, {OFILL, "OFILL"}, {OFDEL, "OFDEL"},
#ifdef OLCUC
                                {OLCUC, "OLCUC"},
#endif
};
const FlagName controlFlags[] = {{CSIZE, "CSIZE"}, {CSTOPB, "CSTOPB"}, {CREAD, "CREAD"}, {PARENB, "PARENB"},
                                 {PARODD, "PARODD"}, {HUPCL, "HUPCL"}, {CLOCAL, "CLOCAL"}};
const FlagName localFlags[] = {{ISIG, "ISIG"},     {ICANON, "ICANON"}, {ECHO, "ECHO"},       {ECHOE, "ECHOE"},
                               {ECHOK, "ECHOK"},   {ECHONL, "ECHONL"}, {NOFLSH, "NOFLSH"},   {TOSTOP, "TOSTOP"},
                               {ECHOCTL, "ECHOCTL"}, {ECHOPRT, "ECHOPRT"}, {ECHOKE, "ECHOKE"}, {IEXTEN, "IEXTEN"}};

// Adds one line for a field that changed and nothing for an equal one. With ICANON and ECHO
// switched off the line ends in "( -ICANON -ECHO )"; a changed bit that has no name in the table
// still shows in the two hex values.
template <std::size_t N>
void compareFlags(std::vector<std::string>& out, const char* field, tcflag_t before, tcflag_t after,
                  const FlagName (&names)[N]) {
    if (before == after) return;
    std::ostringstream text;
    text << field << ": before 0x" << std::hex << before << ", after 0x" << after << " (";
    for (const auto& flag : names) {
        if ((before & flag.bit) != (after & flag.bit)) {
            // A plus needs all bits of the mask. CS8 fills CSIZE, so a change from CS7 to CS8
            // reads +CSIZE and one from CS8 to CS7 reads -CSIZE.
            text << ((after & flag.bit) == flag.bit ? " +" : " -") << flag.name;
        }
    }
    text << " )";
    out.push_back(text.str());
}

}  // namespace

// The first byte tells the length and each later one carries six bits: U+00E9 becomes C3 A9, and
// U+2588 becomes E2 96 88.
void appendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// The complete environment of the program, as nothing is inherited from the test process. A term
// that is not set leaves TERM out altogether, which differs from an empty TERM.
std::vector<std::string> environmentEntries(const ProgramEnvironment& environment) {
    std::vector<std::string> entries{"LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
    if (environment.term) entries.push_back("TERM=" + *environment.term);
    if (environment.trueColour) entries.emplace_back("COLORTERM=truecolor");
    if (environment.no87) entries.push_back("NO87=" + *environment.no87);
    for (const auto& entry : environment.extra) entries.push_back(entry);
    return entries;
}

bool isRgb(const VTermColor& colour) { return VTERM_COLOR_IS_RGB(&colour); }
bool isIndexed(const VTermColor& colour) { return VTERM_COLOR_IS_INDEXED(&colour); }
// Meaningful only when isRgb holds, as indexOf is only when isIndexed holds: VTermColor is a
// union, and the other reading would give bytes of the wrong member.
Rgb rgbOf(const VTermColor& colour) { return {colour.rgb.red, colour.rgb.green, colour.rgb.blue}; }
int indexOf(const VTermColor& colour) { return colour.indexed.idx; }
// libvterm marks a default colour with flags kept beside the kind of colour, so a colour can be
// RGB or indexed and default at once.
bool isDefaultColour(const VTermColor& colour) {
    return VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour);
}

std::string describeColour(const VTermColor& colour) {
    char text[64];
    const char* suffix = isDefaultColour(colour) ? " (default)" : "";
    if (isRgb(colour)) {
        std::snprintf(text, sizeof text, "rgb %02X%02X%02X%s", colour.rgb.red, colour.rgb.green, colour.rgb.blue,
                      suffix);
    } else {
        std::snprintf(text, sizeof text, "index %d%s", colour.indexed.idx, suffix);
    }
    return text;
}

// An empty result means that flags, control characters and speeds all agree; otherwise there is
// one text for each field or slot that differs.
std::vector<std::string> termiosDifferences(const TermiosSnapshot& before, const TermiosSnapshot& after) {
    std::vector<std::string> out;
    const termios& a = before.modes;
    const termios& b = after.modes;
    compareFlags(out, "c_iflag", a.c_iflag, b.c_iflag, inputFlags);
    compareFlags(out, "c_oflag", a.c_oflag, b.c_oflag, outputFlags);
    compareFlags(out, "c_cflag", a.c_cflag, b.c_cflag, controlFlags);
    compareFlags(out, "c_lflag", a.c_lflag, b.c_lflag, localFlags);
#if defined(__linux__)
    if (a.c_line != b.c_line) out.push_back("c_line differs");  // the line discipline, Linux's field
#endif
    // Covers VMIN and VTIME too, which raw mode usually changes. A slot 5 going from 0 to 1 gives
    // "c_cc[5]: before 0, after 1".
    for (int i = 0; i < NCCS; ++i) {
        if (a.c_cc[i] != b.c_cc[i]) {
            out.push_back("c_cc[" + std::to_string(i) + "]: before " + std::to_string(a.c_cc[i]) + ", after " +
                          std::to_string(b.c_cc[i]));
        }
    }
    // Asked through the functions because systems store the speeds in different places, some
    // inside c_cflag.
    if (cfgetispeed(&a) != cfgetispeed(&b)) out.push_back("input speed differs");
    if (cfgetospeed(&a) != cfgetospeed(&b)) out.push_back("output speed differs");
    return out;
}

std::string describeExit(const ExitInfo& info) {
    if (info.exited) return "exit status " + std::to_string(info.status);
    if (info.signalled) return std::string("killed by signal ") + strsignal(info.signal);
    return "unknown end";
}

// ---------------------------------------------------------------- session

PtySession::PtySession(const SessionOptions& options)
    : vterm_(options.rows, options.columns), rows_(options.rows), columns_(options.columns),
      answerQueries_(options.answerQueries) {
    // The size is set as the pty is made, so the program finds it right at its first look.
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Taken before the program starts, so these are the modes it has to give back.
    if (tcgetattr(slave_, &modesAtStart_.modes) != 0) fail("tcgetattr");

    vterm_output_set_callback(vterm_.terminal(), &PtySession::onOutput, this);
    callbacks_.settermprop = &PtySession::onSetTermProp;
    callbacks_.sb_pushline = &PtySession::onPushLine;
    vterm_.useScreen(callbacks_, this, true);
    // Counted from here, so lines pushed while the emulator was being set up are not put down to
    // the program. The cursor shape is likewise noted before any output of the program has been
    // fed.
    linesScrolledOff_ = 0;
    initialCursorShape_ = cursorShape_;

    int outputPipe[2] = {-1, -1};
    // Only standard output moves to the pipe; input and errors stay on the terminal.
    if (options.outputToPipe) {
        if (!openCloseOnExecPipe(outputPipe)) fail("pipe");
        outputPipe_ = outputPipe[0];
    }

    child_ = startProgram(options.binary, options.arguments, options.environment,
                          {slave_, options.outputToPipe ? outputPipe[1] : slave_, slave_}, slave_);
    // pump reads until nothing is left, which on a blocking descriptor would hang once the data
    // ran out. The flag belongs to the master's side alone, so the program's own descriptors keep
    // blocking.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (outputPipe_ >= 0) {
        // As long as this copy of the write end were open, pump would not see the end of the
        // program's output.
        close(outputPipe[1]);
        fcntl(outputPipe_, F_SETFL, fcntl(outputPipe_, F_GETFL) | O_NONBLOCK);
    }
}

PtySession::~PtySession() {
    // Without exit_ the child has not been reaped, so the pid is still its own. The waitpid after
    // the kill keeps it from staying behind as a zombie.
    if (child_ > 0 && !exit_) {
        kill(child_, SIGKILL);
        int status = 0;
        waitpid(child_, &status, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    if (outputPipe_ >= 0) close(outputPipe_);
}

// libvterm calls this while bytes are being fed. altScreenEverOn_ is not cleared when the
// alternate screen goes off, so even a brief visit remains visible to a test.
int PtySession::onSetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<PtySession*>(user);
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: self->cursorVisible_ = value->boolean != 0; break;
    case VTERM_PROP_CURSORBLINK: self->cursorBlink_ = value->boolean != 0; break;
    case VTERM_PROP_CURSORSHAPE: self->cursorShape_ = value->number; break;
    case VTERM_PROP_ALTSCREEN:
        self->altScreenOn_ = value->boolean != 0;
        if (self->altScreenOn_) self->altScreenEverOn_ = true;
        break;
    default: break;
    }
    return 1;
}

// Called by libvterm for a line leaving the top of the screen; the line is only counted, not kept.
int PtySession::onPushLine(int, const VTermScreenCell*, void* user) {
    ++static_cast<PtySession*>(user)->linesScrolledOff_;
    return 1;
}

// Takes the emulator's replies, such as a cursor position report, and writes them to the master,
// where the program reads them like typed keys. They are counted even when answerQueries_ holds
// them back.
void PtySession::onOutput(const char* bytes, std::size_t length, void* user) {
    auto* self = static_cast<PtySession*>(user);
    self->answerBytes_ += length;
    if (self->answerQueries_) {
        while (length > 0) {
            ssize_t written = write(self->master_, bytes, length);
            if (written <= 0) break;
            bytes += written;
            length -= static_cast<std::size_t>(written);
        }
    }
}

void PtySession::send(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = write(master_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            // The pty's input is full. The program may itself be stuck writing, so its output has
            // to be read before it can get back to its input.
            if (errno == EAGAIN) {
                pump(milliseconds{5});  // let the program drain its input
                continue;
            }
            fail("write to pty");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Makes one successful write at most and returns how many bytes the pty took, 0 when it is full;
// unlike send it does not wait for room.
std::size_t PtySession::sendWhatFits(std::string_view bytes) {
    pump(milliseconds{1});
    for (;;) {
        const ssize_t written = write(master_, bytes.data(), bytes.size());
        if (written >= 0) return static_cast<std::size_t>(written);
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return 0;
        fail("write to pty");
    }
}

// Waits up to `wait` for the first byte, then takes everything there is without waiting again. It
// can therefore return long before the time is up, and callers that need a duration must loop.
void PtySession::pump(milliseconds wait) {
    pollfd descriptors[2] = {{master_, POLLIN, 0}, {outputPipe_, POLLIN, 0}};
    int ready = poll(descriptors, outputPipe_ >= 0 ? 2 : 1, static_cast<int>(wait.count()));
    if (ready <= 0) return;
    char buffer[8192];
    while (outputPipe_ >= 0) {
        ssize_t count = read(outputPipe_, buffer, sizeof buffer);
        if (count > 0) {
            pipeOutput_.append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count == 0) {  // the program has closed its output
            close(outputPipe_);
            // Takes the pipe out of the next poll, which would otherwise return at once each time
            // because of the hangup.
            outputPipe_ = -1;
        }
        break;
    }
    for (;;) {
        ssize_t count = read(master_, buffer, sizeof buffer);
        if (count > 0) {
            // The count and the text grow together, so an earlier count can be used as an offset
            // into received_.
            bytesReceived_ += static_cast<std::uint64_t>(count);
            received_.append(buffer, static_cast<std::size_t>(count));
            // May call onSetTermProp, onPushLine and onOutput before it returns, so replies to
            // queries go out from within pump.
            vterm_.feed(std::string_view(buffer, static_cast<std::size_t>(count)));
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        break;  // EAGAIN: nothing more for now
    }
}

// More than a question: the first call after the child's end reaps it, stores exit_ and collects
// the last output. Later calls stop at exit_, since a second waitpid would have no such child.
bool PtySession::running() {
    if (exit_) return false;
    int status = 0;
    pid_t done = waitpid(child_, &status, WNOHANG);
    if (done == child_) {
        reap(status);
        return false;
    }
    return true;
}

void PtySession::reap(int waitStatus) {
    exit_ = exitInfoOf(waitStatus);
    // Everything the program wrote is in the pty by now.
    std::uint64_t before = 0;
    // Ends after a round of up to 20 ms that brought nothing new from the pty.
    do {
        before = bytesReceived_;
        pump(milliseconds{20});
    } while (bytesReceived_ != before);
}

// The condition is looked at before the clock, so one that already holds succeeds even with a
// timeout of zero.
bool PtySession::waitUntil(const std::function<bool()>& condition, milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        // running() has just fed the last output to the screen, so the condition gets a final
        // look.
        if (!running()) return condition();
        auto left = std::chrono::duration_cast<milliseconds>(deadline - now);
        // Short slices let the end of a silent program be noticed within about 20 ms.
        pump(std::min(left, milliseconds{20}));
    }
}

// With quiet at 300 ms and bytes arriving at 0 and 200 ms, it returns true at about 500 ms. Only
// bytes from the pty count, not those from the output pipe, and a program that has ended is simply
// quiet.
bool PtySession::waitForQuiet(milliseconds quiet, milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    auto lastArrival = Clock::now();
    std::uint64_t seen = bytesReceived_;
    for (;;) {
        const auto now = Clock::now();
        if (now - lastArrival >= quiet) return true;
        if (now >= deadline) return false;
        pump(milliseconds{5});
        if (bytesReceived_ != seen) {
            seen = bytesReceived_;
            lastArrival = Clock::now();
        }
    }
}

bool PtySession::waitForRowContaining(int row, std::string_view text, milliseconds timeout) {
    return waitUntil([&] { return rowText(row).find(text) != std::string::npos; }, timeout);
}

// Rows are joined with line breaks, so a text that wraps from one row into the next is not found.
bool PtySession::waitForText(std::string_view text, milliseconds timeout) {
    return waitUntil([&] { return screenText().find(text) != std::string::npos; }, timeout);
}

// Pumps while it waits, as a program blocked on a full pty could not end. At the timeout the child
// is left running and the result is nullopt.
std::optional<ExitInfo> PtySession::waitForExit(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (running()) {
        if (Clock::now() >= deadline) return std::nullopt;
        pump(milliseconds{10});
    }
    return exit_;
}

void PtySession::signal(int signalNumber) {
    // After the reaping the system may give the pid to another process, which must not get the
    // signal.
    if (!exit_) kill(child_, signalNumber);
}

// Blank cells count as spaces, so a row keeps its blanks up to the last column and comparisons
// must pad the expected text.
std::string PtySession::rowText(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) text += cell(row, column).text;
    return text;
}

std::string PtySession::screenText() const {
    std::string text;
    for (int row = 1; row <= rows_; ++row) text += rowText(row) + "\n";
    return text;
}

// Rows and columns count from 1. A place off the screen gives "?" instead of an error, so a wrong
// position shows up in the compared text.
CellView PtySession::cell(int row, int column) const {
    CellView view;
    VTermScreenCell raw{};
    if (row < 1 || row > rows_ || column < 1 || column > columns_ || !vterm_.cellAt(row, column, raw)) {
        view.text = "?";
        return view;
    }
    if (raw.chars[0] == 0) {
        view.text = " ";
    } else {
        // One cell may hold a base character and its combining marks; a zero ends them unless the
        // array is full.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) appendUtf8(view.text, raw.chars[i]);
    }
    view.foreground = raw.fg;
    view.background = raw.bg;
    view.blink = raw.attrs.blink != 0;
    view.bold = raw.attrs.bold != 0;
    view.reverse = raw.attrs.reverse != 0;
    return view;
}

// The emulator counts from 0, the tests from 1.
int PtySession::cursorRow() const { return vterm_.cursor().row + 1; }

int PtySession::cursorColumn() const { return vterm_.cursor().col + 1; }

TermiosSnapshot PtySession::modesNow() const {
    TermiosSnapshot snapshot;
    // Read through the session's own slave descriptor, which stays open, so the modes can be asked
    // for even after the program has ended.
    if (tcgetattr(slave_, &snapshot.modes) != 0) fail("tcgetattr");
    return snapshot;
}

// Reaches the emulator alone: neither the program nor received_ sees these bytes.
void PtySession::emulatorInput(std::string_view bytes) { vterm_.feed(bytes); }

void PtySession::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    // The emulator changes first. TIOCSWINSZ then sends SIGWINCH to the foreground process group,
    // and what is drawn in answer meets a screen of the new size.
    vterm_.resize(rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
}

std::optional<long> PtySession::cpuTicks() const {
    std::ifstream stat("/proc/" + std::to_string(child_) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    // The command name stands in parentheses and may itself hold blanks or a ")", so the fields
    // are counted from the last one.
    auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(close + 2));
    std::vector<std::string> values;
    std::string field;
    while (fields >> field) values.push_back(field);
    // After the command name: state is field 3, utime 14 and stime 15.
    if (values.size() < 13) return std::nullopt;
    // The first value is field 3, so field n is at n - 3: 14 at 11 and 15 at 12.
    return std::stol(values[11]) + std::stol(values[12]);
}

// ---------------------------------------------------------------- redirected

std::string programUnderTest() {
    const char* other = std::getenv("VELTRANE_E2E_PROGRAM");
    // An empty variable counts as not set.
    return other != nullptr && *other != '\0' ? other : VELTRANE_BINARY;
}

// Feeds the input and reads both outputs in one poll loop, so neither side can block the other on
// a full pipe. `input` is used only for a pipe or a file; on a timeout the child is killed and
// timedOut set.
RedirectedResult runRedirected(std::string_view input, const ProgramEnvironment& environment, milliseconds timeout,
                               InputSource source, OutputSink sink, const std::vector<std::string>& arguments) {
    int inputPipe[2] = {-1, -1};
    int inputFile = -1;
    if (source == InputSource::pipe) {
        if (!openCloseOnExecPipe(inputPipe)) fail("pipe");
    } else if (source == InputSource::directory) {
        // A directory opens for reading, but a read from it fails with EISDIR.
        inputFile = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (inputFile < 0) fail("open /");
    } else if (source == InputSource::file) {
        std::FILE* file = std::tmpfile();
        if (!file) fail("tmpfile");
        // The copy keeps the temporary file alive after fclose, although the file has no name any
        // more.
        inputFile = dup(fileno(file));
        std::fclose(file);
        std::size_t done = 0;
        while (done < input.size()) {
            ssize_t written = write(inputFile, input.data() + done, input.size() - done);
            if (written <= 0) fail("write input file");
            done += static_cast<std::size_t>(written);
        }
        // The program shares this offset and would otherwise start reading at the end.
        lseek(inputFile, 0, SEEK_SET);
    }
    int outputPipe[2], errorPipe[2];
    if (!openCloseOnExecPipe(outputPipe) || !openCloseOnExecPipe(errorPipe)) fail("pipe");

    int fullDevice = -1;
    if (sink == OutputSink::full) {
        // Each write to this device fails with ENOSPC.
        fullDevice = open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (fullDevice < 0) fail("open /dev/full");
    }

    // No controlling terminal to reach for.
    const int programInput = source == InputSource::closed ? -1 : source == InputSource::pipe ? inputPipe[0] : inputFile;
    const int programOutput = sink == OutputSink::closed ? -1 : sink == OutputSink::full ? fullDevice : outputPipe[1];
    const pid_t child = startProgram(programUnderTest(), arguments, environment, {programInput, programOutput, errorPipe[1]});
    if (fullDevice >= 0) close(fullDevice);
    if (inputPipe[0] >= 0) close(inputPipe[0]);
    if (inputFile >= 0) close(inputFile);
    // The program must hold the only write ends, or the loop below would not see the streams end.
    // With a closed or full sink nobody holds this one, and the output ends at once.
    close(outputPipe[1]);
    close(errorPipe[1]);

    int writeEnd = inputPipe[1];
    if (writeEnd >= 0) {
        // Room reported by poll may be less than the rest of the input, and a blocking write would
        // then stop the reading as well.
        fcntl(writeEnd, F_SETFL, fcntl(writeEnd, F_GETFL) | O_NONBLOCK);
        if (input.empty()) {
            close(writeEnd);
            writeEnd = -1;
        }
    }
    // Writing to a program that has stopped reading must not end the test.
    struct sigaction ignore {}, previous{};
    ignore.sa_handler = SIG_IGN;
    // Holds for the whole process, so the previous action is kept and put back at the end. A write
    // to a closed pipe now fails with EPIPE.
    sigaction(SIGPIPE, &ignore, &previous);

    RedirectedResult result;
    const auto deadline = Clock::now() + timeout;
    int outputEnd = outputPipe[0], errorEnd = errorPipe[0];
    std::size_t inputDone = 0;
    while (outputEnd >= 0 || errorEnd >= 0) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd descriptors[3];
        int count = 0;
        auto watch = [&](int fd, short events) {
            if (fd >= 0) descriptors[count++] = {fd, events, 0};
        };
        watch(outputEnd, POLLIN);
        watch(errorEnd, POLLIN);
        watch(writeEnd, POLLOUT);
        // An interrupted poll leaves no events set, so the loop below passes over the entries and
        // a new round starts with the time left.
        if (poll(descriptors, static_cast<nfds_t>(count), static_cast<int>(left.count())) < 0 && errno != EINTR) {
            fail("poll");
        }
        for (int i = 0; i < count; ++i) {
            const pollfd& d = descriptors[i];
            if (d.revents == 0) continue;
            if (d.fd == writeEnd) {
                ssize_t written = write(writeEnd, input.data() + inputDone, input.size() - inputDone);
                if (written > 0) inputDone += static_cast<std::size_t>(written);
                if (written < 0 && errno != EAGAIN) inputDone = input.size();  // the program closed its input
                // Closing the write end is what tells the program that its input is over.
                if (inputDone == input.size()) {
                    close(writeEnd);
                    writeEnd = -1;
                }
                continue;
            }
            char buffer[8192];
            ssize_t got = read(d.fd, buffer, sizeof buffer);
            if (got > 0) {
                (d.fd == outputEnd ? result.output : result.errorOutput).append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // End of stream or an error; after EINTR the descriptor stays for the next round.
                close(d.fd);
                if (d.fd == outputEnd) outputEnd = -1;
                else errorEnd = -1;
            }
        }
    }
    if (writeEnd >= 0) close(writeEnd);
    if (outputEnd >= 0) close(outputEnd);
    if (errorEnd >= 0) close(errorEnd);
    int status = 0;
    if (!result.timedOut) {
        // Both streams are closed; the end follows at once, but not forever.
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (Clock::now() >= deadline) {
                result.timedOut = true;
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                break;
            }
            usleep(2000);
        }
    } else {
        waitpid(child, &status, 0);
    }
    sigaction(SIGPIPE, &previous, nullptr);
    result.exit = exitInfoOf(status);
    return result;
}

// Gives the program pipes for input and output, while its errors go to the test's own standard
// error.
PipedRun::PipedRun() {
    int inputPipe[2], outputPipe[2];
    if (!openCloseOnExecPipe(inputPipe) || !openCloseOnExecPipe(outputPipe)) fail("pipe");
    child_ = startProgram(programUnderTest(), {}, ProgramEnvironment{}, {inputPipe[0], outputPipe[1], STDERR_FILENO});
    close(inputPipe[0]);
    close(outputPipe[1]);
    input_ = inputPipe[1];
    output_fd_ = outputPipe[0];
}

PipedRun::~PipedRun() {
    if (!exit_ && child_ > 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (input_ >= 0) close(input_);
    if (output_fd_ >= 0) close(output_fd_);
}

void PipedRun::send(std::string_view bytes) {
    if (write(input_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) fail("write");
}

// Reads once at most, because this descriptor blocks: a second read without a new poll could hang.
void PipedRun::readFor(milliseconds wait) {
    if (output_fd_ < 0) return;
    pollfd entry{output_fd_, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(wait.count())) <= 0) return;
    char buffer[8192];
    const ssize_t got = read(output_fd_, buffer, sizeof buffer);
    if (got > 0) {
        output_.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
        close(output_fd_);
        output_fd_ = -1;
    }
}

// Looks only at the end of what has been read so far. It gives up when the time is over or the
// output has closed without the text.
bool PipedRun::waitForOutputEnding(std::string_view text, milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!std::string_view(output_).ends_with(text)) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || output_fd_ < 0) return false;
        readFor(left);
    }
    return true;
}

std::optional<ExitInfo> PipedRun::waitForExit(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!exit_) {
        int status = 0;
        if (waitpid(child_, &status, WNOHANG) == child_) {
            exit_ = exitInfoOf(status);
            break;
        }
        if (Clock::now() >= deadline) break;
        readFor(milliseconds{5});  // the program never blocks on a full pipe
    }
    // What it wrote last, up to the end of its output.
    while (exit_ && output_fd_ >= 0 && Clock::now() < deadline) readFor(milliseconds{5});
    return exit_;
}

std::string visible(std::string_view bytes) {
    std::string out;
    // Unsigned, so that bytes from 0x80 up print as two digits: an é comes out as \xC3\xA9. A line
    // feed keeps its real line break after the \n, which leaves long output readable.
    for (unsigned char c : bytes) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n\n";
        } else if (c == 0x1B) {
            out += "\\e";
        } else if (c < 32 || c > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace veltrane::e2e
