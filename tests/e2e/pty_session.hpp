#pragma once
// The built program in a real pseudo-terminal whose output is read by
// libvterm, and the built program with its standard streams redirected.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vterm.h>

#include "support/vterm_terminal.hpp"

namespace veltrane::e2e {

using std::chrono::milliseconds;

// The environment a program is started with: nothing of the test's own
// environment leaks in.
struct ProgramEnvironment {
    std::optional<std::string> term = "xterm-256color";  // nullopt: no TERM at all
    bool trueColour = true;               // COLORTERM=truecolor, or unset
    std::optional<std::string> no87;      // NO87=<value>, or unset
    std::vector<std::string> extra;       // further NAME=value entries
};

std::vector<std::string> environmentEntries(const ProgramEnvironment& environment);

// The program under test: this build's, unless VELTRANE_E2E_PROGRAM names
// another one to run the same tests against (a script that starts the
// Windows build under wine, say).
std::string programUnderTest();

struct SessionOptions {
    int rows = 25;
    int columns = 80;
    ProgramEnvironment environment;
    std::string binary = programUnderTest();
    std::vector<std::string> arguments;   // after argv[0]
    // A real terminal answers queries (cursor position, attributes); this
    // one only does when asked to, and counts what it would have said.
    bool answerQueries = false;
    // Standard output into a pipe instead of the terminal; standard input
    // and standard error stay on the terminal.
    bool outputToPipe = false;
};

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// One cell as the terminal shows it.
struct CellView {
    std::string text;            // UTF-8; a blank cell is " "
    VTermColor foreground{};
    VTermColor background{};
    bool blink = false;
    bool bold = false;
    bool reverse = false;
};

bool isRgb(const VTermColor& colour);
bool isIndexed(const VTermColor& colour);
Rgb rgbOf(const VTermColor& colour);          // only for an RGB colour
int indexOf(const VTermColor& colour);        // only for an indexed colour
bool isDefaultColour(const VTermColor& colour);
std::string describeColour(const VTermColor& colour);

struct TermiosSnapshot {
    termios modes{};
};
// Field-by-field differences, empty when equal.
std::vector<std::string> termiosDifferences(const TermiosSnapshot& before, const TermiosSnapshot& after);

// How the process ended, from its wait status.
struct ExitInfo {
    bool exited = false;
    int status = -1;        // with exited
    bool signalled = false;
    int signal = 0;         // with signalled
};
std::string describeExit(const ExitInfo& info);

class PtySession {
public:
    explicit PtySession(const SessionOptions& options = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    pid_t pid() const { return child_; }

    // Keys as a terminal sends them.
    void send(std::string_view bytes);
    // As much of `bytes` as the terminal takes now, after reading what the
    // program wrote: how many. A terminal whose reader has gone takes no more.
    std::size_t sendWhatFits(std::string_view bytes);

    // Reads whatever the program wrote within `wait` into the emulator.
    void pump(milliseconds wait);
    // Pumps until `condition` holds (true) or `timeout` passes (false).
    bool waitUntil(const std::function<bool()>& condition, milliseconds timeout);
    // Pumps until nothing has arrived for `quiet`, at most `timeout`.
    bool waitForQuiet(milliseconds quiet, milliseconds timeout);
    bool waitForRowContaining(int row, std::string_view text, milliseconds timeout);
    bool waitForText(std::string_view text, milliseconds timeout);  // anywhere on the screen

    // The process's end; drains the output it left behind.
    std::optional<ExitInfo> waitForExit(milliseconds timeout);
    bool running();
    void signal(int signalNumber);

    // Rows and columns from 1, as the program counts them.
    std::string rowText(int row) const;                 // the whole row, blanks as spaces
    std::string screenText() const;                     // every row, one per line
    CellView cell(int row, int column) const;
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return cursorVisible_; }
    int cursorShape() const { return cursorShape_; }    // VTERM_PROP_CURSORSHAPE_*
    int initialCursorShape() const { return initialCursorShape_; }
    bool cursorBlinks() const { return cursorBlink_; }
    bool altScreenUsed() const { return altScreenEverOn_; }
    bool altScreenOn() const { return altScreenOn_; }
    int linesScrolledOff() const { return linesScrolledOff_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    std::uint64_t bytesReceived() const { return bytesReceived_; }
    const std::string& received() const { return received_; }
    std::uint64_t answerBytes() const { return answerBytes_; }
    const std::string& pipeOutput() const { return pipeOutput_; }

    // The terminal's modes, read on a slave descriptor the harness keeps open.
    TermiosSnapshot modesAtStart() const { return modesAtStart_; }
    TermiosSnapshot modesNow() const;

    // Bytes into the emulator as if they came from the program: lets a
    // test spoil the picture the way a terminal can lose it.
    void emulatorInput(std::string_view bytes);

    // A new size for the terminal (the kernel tells the program by SIGWINCH).
    void resize(int rows, int columns);

    // User time plus system time of the process so far, in clock ticks.
    std::optional<long> cpuTicks() const;

    // Callbacks from libvterm.
    static int onSetTermProp(VTermProp prop, VTermValue* value, void* user);
    static int onPushLine(int columns, const VTermScreenCell* cells, void* user);
    static void onOutput(const char* bytes, std::size_t length, void* user);

private:
    void reap(int waitStatus);

    int master_ = -1;
    int slave_ = -1;
    int outputPipe_ = -1;  // read end, with outputToPipe
    std::string pipeOutput_;
    pid_t child_ = -1;
    std::optional<ExitInfo> exit_;
    test_support::VtermTerminal vterm_;
    VTermScreenCallbacks callbacks_{};
    int rows_ = 25, columns_ = 80;
    bool answerQueries_ = false;
    bool cursorVisible_ = true;
    int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
    bool cursorBlink_ = true;
    bool altScreenOn_ = false;
    bool altScreenEverOn_ = false;
    int linesScrolledOff_ = 0;
    std::uint64_t bytesReceived_ = 0;
    std::uint64_t answerBytes_ = 0;
    std::string received_;
    int initialCursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
    TermiosSnapshot modesAtStart_;
};

// The program with standard input from `input` and standard output (and
// standard error, kept apart) into pipes. Either stream may instead be
// closed when the program starts, standard input may be a directory
// (`input` then goes nowhere) and standard output /dev/full.
enum class InputSource { pipe, file, closed, directory };
enum class OutputSink { pipe, closed, full };

struct RedirectedResult {
    std::string output;
    std::string errorOutput;
    ExitInfo exit;
    bool timedOut = false;
};

RedirectedResult runRedirected(std::string_view input, const ProgramEnvironment& environment = {},
                               milliseconds timeout = milliseconds{5000}, InputSource source = InputSource::pipe,
                               OutputSink sink = OutputSink::pipe, const std::vector<std::string>& arguments = {});

// The program with standard input and output on pipes that the test holds,
// answering what it reads, as a person typing into a pipe would.
class PipedRun {
public:
    PipedRun();
    ~PipedRun();
    PipedRun(const PipedRun&) = delete;
    PipedRun& operator=(const PipedRun&) = delete;

    void send(std::string_view bytes);
    // Reads the output until it ends with `text` (true) or `timeout` passes.
    bool waitForOutputEnding(std::string_view text, milliseconds timeout);
    const std::string& output() const { return output_; }
    std::optional<ExitInfo> waitForExit(milliseconds timeout);

private:
    void readFor(milliseconds wait);

    pid_t child_ = -1;
    int input_ = -1;
    int output_fd_ = -1;
    std::string output_;
    std::optional<ExitInfo> exit_;
};

// One code point written as UTF-8, as a cell's text is shown.
void appendUtf8(std::string& out, std::uint32_t codePoint);

// Bytes made visible: control codes as \xNN, so a failing comparison can be read.
std::string visible(std::string_view bytes);

}  // namespace veltrane::e2e
