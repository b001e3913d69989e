#include "platform/posix/host.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include <termios.h>
#include <unistd.h>

#include "host/host_loop.hpp"
#include "platform/posix/emergency.hpp"
#include "platform/posix/events.hpp"
#include "platform/posix/modes.hpp"
#include "platform/posix/output.hpp"
#include "platform/posix/standard_descriptors.hpp"
#include "platform/posix/terminal_description_reader.hpp"
#include "platform/posix/wait.hpp"
#include "platform/posix/window.hpp"
#include "terminal/foreground_query.hpp"
#include "terminal/known_terminals.hpp"

namespace veltrane {
namespace {

// Milliseconds to wait until `until` (rounded up, so the wait never ends
// early and loops); -1 waits for ever.
int waitTimeout(std::optional<HostClock::time_point> until, HostClock::time_point now) {
    if (!until) return -1;
    if (*until <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
    return static_cast<int>(std::min<long long>(left, INT_MAX));
}

// How long the terminal may take to answer the foreground query at start.
constexpr std::chrono::milliseconds foregroundAnswerWait{500};

// Asks the terminal for its default foreground and waits for the answer to
// end, or the status answer that follows it, or at most foregroundAnswerWait;
// returns every byte that came, the answers and keys typed meanwhile, for the
// keyboard (which swallows the answers, and their rests if they come later).
std::string askForegroundColour() {
    writeAllNow(STDOUT_FILENO, foregroundQuery.data(), foregroundQuery.size());
    const HostClock::time_point until = HostClock::now() + foregroundAnswerWait;
    std::string got;
    while (!foregroundAnswerIn(got).ended && got.find(statusAnswer) == std::string::npos) {
        WaitEntry entry{STDIN_FILENO};
        const int timeout = waitTimeout(until, HostClock::now());
        const int ready = timeout == 0 ? 0 : waitForDescriptors({&entry, 1}, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !entry.ready) break;
        std::array<char, 256> bytes;
        const ssize_t length = ::read(STDIN_FILENO, bytes.data(), bytes.size());
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) break;
        got.append(bytes.data(), static_cast<std::size_t>(length));
    }
    return got;
}

// Below this a read is typing rather than a piece of a paste.
constexpr std::size_t pastePiece = 1024;

void readKeyboard(HostInput& input, const WaitEntry& entry) {
    if (entry.gone) endOnHangup();  // the keyboard's descriptor is gone
    std::array<char, 4096> bytes;
    const ssize_t got = ::read(STDIN_FILENO, bytes.data(), bytes.size());
    if (got > 0) {
        addBytes(input.keys, std::string_view(bytes.data(), static_cast<std::size_t>(got)), HostClock::now());
        // A few bytes are typing, and the terminal had no more; a paste comes
        // in pieces of kilobytes, and its next piece may be on the way.
        input.keyboardDrained = static_cast<std::size_t>(got) < pastePiece;
    } else if (got == 0 || errno == EIO) {
        endOnHangup();
    }
}

void readStream(RedirectedInput& stream) {
    const std::span<char> space = inputSpace(stream);
    const ssize_t got = ::read(STDIN_FILENO, space.data(), space.size());
    if (got >= 0) {
        inputRead(stream, static_cast<std::size_t>(got));
    } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
        endOnInputFailure(errno);
    }
}

// The terminal, its descriptors and signals: the operations the host loop runs on.
struct PosixPlatform {
    HostModes modes;
    TerminalTraits traits;
    DescribedKeys terminalKeys;  // what the terminal's description says its keys send
    bool lineFeedIsEnter = false;  // the terminal's keyboard sends LF for Enter
    // Read while the terminal was asked at start: keys, and its answers, which
    // the keyboard swallows.
    std::string earlyKeyBytes;
    std::optional<termios> savedModes;  // set when the keyboard is a terminal in raw mode
    bool givenBack = false;             // continued in the background: the terminal is not ours
    // Events already acted on, against the handlers' counters.
    std::sig_atomic_t interruptsSeen = emergency.interrupts;
    std::sig_atomic_t resizesSeen = emergency.resizes;
    std::sig_atomic_t continuesSeen = emergency.continues;

    explicit PosixPlatform(HostModes found) : modes(found) {
        saveKeyboardModes();
        learnTerminal();
        if (modes.outputIsTerminal) emergency.drawingFd = STDOUT_FILENO;
        // Handlers first, so that no way out finds the modes changed and unknown.
        guardEveryWayOut();
        takeRawKeyboard();
        askForegroundWhereNeeded();
    }

    void saveKeyboardModes() {
        if (modes.inputIsTerminal) savedModes = readModes(STDIN_FILENO);
        if (savedModes) {
            emergency.savedModes = *savedModes;
            emergency.modesFd = STDIN_FILENO;
        }
    }

    // The terminal's description: its keys for the keyboard, its traits for
    // drawing. Never read for redirected streams, nor for a TERM that names
    // no terminal.
    void learnTerminal() {
        const char* const term = std::getenv("TERM");
        if (!(modes.inputIsTerminal || modes.outputIsTerminal) || !terminalPlacesCursor(term)) return;
        const TerminalDescription description = veltrane::readTerminalDescription(term);
        if (modes.inputIsTerminal) {
            terminalKeys = describedKeys(description);
            lineFeedIsEnter = veltrane::lineFeedIsEnter(term);
        }
        if (modes.outputIsTerminal) traits = windowTraits(STDOUT_FILENO, description);
    }

    // A run without a terminal has fewer ways out to guard.
    void guardEveryWayOut() const {
        installEvents(modes.inputIsTerminal || modes.outputIsTerminal);
        // Whatever way the process ends through exit(), the terminal comes back.
        static const bool exitHookSet = std::atexit(giveBackAtExit) == 0;
        (void)exitHookSet;
    }

    void takeRawKeyboard() {
        emergency.modesTaken = savedModes ? 1 : 0;
        if (savedModes && !takeRawModes(STDIN_FILENO, *savedModes)) {
            // A keyboard that cannot be raw is read as redirected input is, in the
            // terminal's own modes, which are put back as they were.
            const int error = errno;
            if (!applyModes(STDIN_FILENO, *savedModes)) endOnModesFailure(error);
            emergency.modesTaken = 0;
            emergency.modesFd = -1;
            savedModes.reset();
        }
        if (!savedModes) modes.inputIsTerminal = false;
    }

    // A terminal that draws its cursor in its default foreground, where
    // nothing else told that colour: the colour is read first, to be given
    // back at exit. Not asked under NO_COLOR, where it would not be used.
    void askForegroundWhereNeeded() {
        if (!modes.inputIsTerminal || !modes.outputIsTerminal || !traits.colours ||
            traits.cursorColoursByAnswer == CursorColourControl::none)
            return;
        earlyKeyBytes = askForegroundColour();
        adoptForegroundAnswer(traits, foregroundAnswerIn(earlyKeyBytes).colour);
    }

    ~PosixPlatform() {
        removeEvents();  // first: the keyboard's signals are ignored before the modes that raise them come back
        if (emergency.modesTaken) {
            if (!givenBack && savedModes && ownsTerminal(STDIN_FILENO) && !applyModes(STDIN_FILENO, *savedModes))
                endOnModesFailure(errno);
            emergency.modesTaken = 0;
        }
        emergency.modesFd = -1;
        emergency.drawingFd = -1;
    }
    PosixPlatform(const PosixPlatform&) = delete;
    PosixPlatform& operator=(const PosixPlatform&) = delete;

    // One wait over the input and the self-pipe; true when it found
    // something (bytes, a wake-up, a signal). Redirected input is read only
    // when what was read before is used up.
    bool takeInput(HostInput& input, std::optional<HostClock::time_point> until) {
        const int timeout = until ? waitTimeout(until, HostClock::now()) : -1;  // no clock for a wait without end
        std::array<WaitEntry, 2> entries{};
        std::size_t count = 0;
        const bool reading = modes.inputIsTerminal || wantsMoreInput(input.stream);
        if (reading) entries[count++] = {STDIN_FILENO};
        const bool wakeable = emergency.wakeReadFd >= 0;
        if (wakeable) entries[count++] = {emergency.wakeReadFd};
        const int ready = waitForDescriptors({entries.data(), count}, timeout);
        if (ready < 0) return errno == EINTR;  // a signal: its handler has counted it
        if (ready == 0) {
            input.keyboardDrained = true;  // the wait is level-triggered: a key after this ends the next wait
            return false;
        }
        if (wakeable && entries[count - 1].ready) drainWakePipe();
        if (reading && (entries[0].ready || entries[0].gone)) {
            if (modes.inputIsTerminal) {
                readKeyboard(input, entries[0]);
            } else {
                readStream(input.stream);
            }
        }
        return true;
    }

    // What the signal handlers counted: never acted on inside a handler,
    // always in the loop that waits.
    PlatformEvents takeEvents() {
        PlatformEvents events;
        if (emergency.continues != continuesSeen) {
            continuesSeen = emergency.continues;
            takeTerminalAgain(events);
        }
        // Also without a change of size: a SIGWINCH asks for a repaint.
        if (emergency.resizes != resizesSeen) {
            resizesSeen = emergency.resizes;
            events.repaint = windowSize(STDOUT_FILENO);
        }
        events.breakKeys = emergency.interrupts - interruptsSeen;
        interruptsSeen = emergency.interrupts;
        // The terminal, in its own modes, may have echoed "^C" over the picture.
        if (!modes.inputIsTerminal && events.breakKeys > 0) events.repaint = windowSize(STDOUT_FILENO);
        events.away = givenBack;
        return events;
    }

    void takeTerminalAgain(PlatformEvents& events) {
        const int fd = modes.inputIsTerminal ? STDIN_FILENO : STDOUT_FILENO;
        if (!ownsTerminal(fd)) {
            // Continued in the background: touching the modes would stop us with
            // SIGTTOU, and drawing would scribble over the shell. Wait for the
            // SIGCONT that comes with the return to the foreground.
            givenBack = true;
            emergency.modesTaken = 0;
            emergency.restore.drawingTaken = 0;
            return;
        }
        givenBack = false;
        // The run goes on only as it began: with a raw keyboard.
        if (savedModes) {
            emergency.modesTaken = 1;
            if (!takeRawModes(STDIN_FILENO, *savedModes)) endOnModesFailure(errno);
        }
        // The terminal was someone else's meanwhile: what it shows is unknown.
        events.repaint = windowSize(STDOUT_FILENO);
    }

    void writeFrame(std::string_view bytes) { writeAllToTerminal(bytes); }
    std::size_t writeSomeOutput(std::string_view bytes) { return writeSomeToOutput(bytes, modes.outputIsTerminal); }
    void discardInput() { ::tcflush(STDIN_FILENO, TCIFLUSH); }
    bool terminalIsOurs() const { return !givenBack && ownsTerminal(STDOUT_FILENO); }
};

}  // namespace

std::unique_ptr<HostPort> openHost(HostModes& modes) {
    holdStandardDescriptors();
    modes.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
    // A terminal that cannot place the cursor (TERM unset, empty or dumb)
    // is no screen: it gets the plain stream, and keys are still read from it.
    const bool outputOnTerminal = ::isatty(STDOUT_FILENO) == 1;
    modes.outputIsTerminal = outputOnTerminal && !modes.plainWanted && terminalPlacesCursor(std::getenv("TERM"));
    modes.outputIsPlainTerminal = outputOnTerminal && !modes.outputIsTerminal;
    auto host = std::make_unique<CoreHost<PosixPlatform>>(emergency.restore, emergency.output, modes);
    modes = host->modes();  // a keyboard that cannot be raw is read as redirected input
    return host;
}

}  // namespace veltrane
