#include "host/posix/terminal_host.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "host/posix/host_emergency.hpp"
#include "host/held_keys.hpp"
#include "host/key_assembly.hpp"
#include "host/posix/stream_output.hpp"
#include "host/render.hpp"
#include "host/posix/signals.hpp"
#include "host/posix/standard_descriptors.hpp"
#include "host/posix/terminal_modes.hpp"
#include "host/posix/terminal_size.hpp"

namespace veltrane {
namespace {

bool hostOpen = false;

// Milliseconds for poll() until `until` (rounded up, so the wait never ends
// early and loops); -1 waits for ever.
int pollTimeout(std::optional<HostClock::time_point> until, HostClock::time_point now) {
    if (!until) return -1;
    if (*until <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
    return static_cast<int>(std::min<long long>(left, INT_MAX));
}

bool readable(const pollfd& entry) { return (entry.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0; }

class TerminalHost final : public HostPort {
public:
    explicit TerminalHost(HostModes modes);
    ~TerminalHost() override;
    TerminalHost(const TerminalHost&) = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

    const HostModes& modes() const { return modes_; }

    bool keyWaiting(std::chrono::milliseconds wait) override;
    Key takeKey() override;
    void discardWaitingKeys() override;
    StreamInput readInputByte() override;
    std::string_view inputBytesWaiting() override;
    void takeInputBytes(std::size_t count) override;
    void showScreen(const ScreenCells& cells, const CursorLook& cursor) override;
    void writeOutput(std::string_view bytes) override;
    void soundBell() override;
    void pause(std::chrono::milliseconds length) override;

private:
    bool takeRawModes();
    void serviceEvents();
    void takeTerminalAgain();
    void requestRepaint();
    void bringUpToDate();
    void drawFrame(const std::string& bytes);
    void showPendingOutput();
    bool lookForKeys();
    void waitForInput(std::optional<HostClock::time_point> deadline);
    bool pollInput(int timeout);
    void readKeyboard(const pollfd& entry);
    void readStream();
    void giveBackTerminal();

    HostModes modes_;
    std::optional<termios> savedModes_;  // set when the keyboard is a terminal in raw mode
    TerminalTraits traits_;
    // What the terminal shows, and the model it should show.
    TerminalPicture picture_;
    ScreenCells lastCells_;
    CursorLook lastCursor_;
    bool anythingShown_ = false;
    bool frameDue_ = false;      // the model changed since the last frame
    bool bellDue_ = false;       // refused keys since the last frame: one bell for them all
    bool repaintDue_ = false;
    bool givenBack_ = false;     // continued in the background: the terminal is not ours
    // Keyboard.
    KeyAssembly keys_;
    // Events already acted on, against the handlers' counters.
    std::sig_atomic_t interruptsSeen_ = 0;
    std::sig_atomic_t interruptsEchoed_ = 0;
    std::sig_atomic_t resizesSeen_ = 0;
    std::sig_atomic_t continuesSeen_ = 0;
    // Redirected standard input.
    std::array<char, 16 * 1024> streamIn_{};
    std::size_t streamInAt_ = 0;
    std::size_t streamInLength_ = 0;
    bool streamEnded_ = false;
};

TerminalHost::TerminalHost(HostModes modes) : modes_(modes) {
    if (modes_.inputIsConsole) savedModes_ = readModes(STDIN_FILENO);
    if (savedModes_) {
        emergency.savedModes = *savedModes_;
        emergency.modesFd = STDIN_FILENO;
    }
    if (modes_.outputIsConsole) {
        traits_ = traitsOfTerminal(STDOUT_FILENO);
        emergency.drawingFd = STDOUT_FILENO;
    }
    interruptsSeen_ = emergency.interrupts;
    interruptsEchoed_ = emergency.interrupts;
    resizesSeen_ = emergency.resizes;
    continuesSeen_ = emergency.continues;
    // Handlers first, so that no way out finds the modes changed and unknown.
    installHostSignals();
    // Whatever way the process ends through exit(), the terminal comes back.
    static const bool exitHookSet = std::atexit(giveBackWhatCanBe) == 0;
    (void)exitHookSet;
    if (savedModes_ && !takeRawModes()) {
        // A keyboard that cannot be raw is read as redirected input is, in the
        // terminal's own modes, which are put back as they were.
        const int error = errno;
        if (!applyModes(STDIN_FILENO, *savedModes_)) endOnModesFailure(error);
        emergency.modesTaken = 0;
        emergency.modesFd = -1;
        savedModes_.reset();
    }
    if (!savedModes_) modes_.inputIsConsole = false;
}

TerminalHost::~TerminalHost() {
    showPendingOutput();
    giveBackTerminal();
    removeHostSignals();
    emergency.modesFd = -1;
    emergency.drawingFd = -1;
    hostOpen = false;
}

// Raw mode on the keyboard, checked: a terminal may take part of a change
// and still report success.
bool TerminalHost::takeRawModes() {
    emergency.modesTaken = 1;
    if (!applyModes(STDIN_FILENO, rawModesFrom(*savedModes_))) return false;
    const std::optional<termios> now = readModes(STDIN_FILENO);
    if (!now) return false;
    if (modesAreRaw(*now)) return true;
    errno = EINVAL;  // only part of the change was taken
    return false;
}

void TerminalHost::giveBackTerminal() {
    if (emergency.drawingTaken) {
        if (!givenBack_ && ownsTerminal(STDOUT_FILENO)) {
            // Ending on a too small window: what fits of the last screen stays, not the notice.
            // Written as a frame: the leftover can outgrow the restore bytes, so a
            // signal during the write sends the finish alone.
            std::string bytes = renderLeftover(picture_, lastCells_, traits_);
            bytes += renderFinish(picture_, lastCursor_, traits_);
            drawFrame(bytes);
        }
        emergency.drawingTaken = 0;
    }
    if (emergency.modesTaken) {
        if (!givenBack_ && savedModes_ && ownsTerminal(STDIN_FILENO) && !applyModes(STDIN_FILENO, *savedModes_))
            endOnModesFailure(errno);
        emergency.modesTaken = 0;
    }
}

// Acts on what the signal handlers counted: never inside a handler, always
// in the loop that waits.
void TerminalHost::serviceEvents() {
    if (emergency.continues != continuesSeen_) {
        continuesSeen_ = emergency.continues;
        takeTerminalAgain();
    }
    if (emergency.resizes != resizesSeen_) {
        resizesSeen_ = emergency.resizes;
        // Also without a change of size: a SIGWINCH asks for a repaint.
        requestRepaint();
    }
    if (modes_.inputIsConsole) {
        while (interruptsSeen_ != emergency.interrupts) {
            ++interruptsSeen_;
            keys_.typeAhead.push_back(ctrlBreakKey());
        }
    } else if (emergency.interrupts != interruptsEchoed_) {
        // The terminal, in its own modes, may have echoed "^C" over the
        // picture; readInputByte takes the interrupt itself.
        interruptsEchoed_ = emergency.interrupts;
        requestRepaint();
    }
    if (repaintDue_) bringUpToDate();
}

void TerminalHost::takeTerminalAgain() {
    const int fd = modes_.inputIsConsole ? STDIN_FILENO : STDOUT_FILENO;
    if (!ownsTerminal(fd)) {
        // Continued in the background: touching the modes would stop us with
        // SIGTTOU, and drawing would scribble over the shell. Wait for the
        // SIGCONT that comes with the return to the foreground.
        givenBack_ = true;
        emergency.modesTaken = 0;
        emergency.drawingTaken = 0;
        return;
    }
    givenBack_ = false;
    // The run goes on only as it began: with a raw keyboard.
    if (savedModes_ && !takeRawModes()) endOnModesFailure(errno);
    // The terminal was someone else's meanwhile: what it shows is unknown.
    requestRepaint();
}

void TerminalHost::requestRepaint() {
    if (!modes_.outputIsConsole) return;
    const TerminalSize size = terminalSizeOf(STDOUT_FILENO);
    traits_.rows = size.rows;
    traits_.columns = size.columns;
    // A picture that knows nothing: the renderer repaints every cell, and
    // clears first where the terminal is larger than the grid.
    picture_ = TerminalPicture{};
    repaintDue_ = true;
}

// The terminal shows the last screen given, and one bell for the keys
// refused since the last frame.
void TerminalHost::bringUpToDate() {
    repaintDue_ = false;
    frameDue_ = false;
    const bool bell = std::exchange(bellDue_, false);
    if (!modes_.outputIsConsole || givenBack_) return;
    // The first frame, on a picture that knows nothing, takes the whole terminal.
    std::string bytes;
    if (anythingShown_) bytes = renderUpdate(picture_, lastCells_, lastCursor_, traits_);
    if (bell) bytes += '\a';
    drawFrame(bytes);
}

void TerminalHost::drawFrame(const std::string& bytes) {
    if (bytes.empty()) return;
    emergency.drawingTaken = 1;
    publishRestoreBytes(renderFinish(picture_, lastCursor_, traits_));
    emergency.frameInFlight = 1;
    const WriteStep step = writeAll(STDOUT_FILENO, bytes);
    emergency.frameInFlight = 0;
    endUnlessWritten(step, true);
}

// Everything the program has said goes out: the redirected output's bytes,
// then the frame. Called before a wait that may block and at the end, so a
// run with keys or bytes already waiting writes once, not once per key.
void TerminalHost::showPendingOutput() {
    flushStreamOutput(modes_.outputIsConsole);
    if (frameDue_ || bellDue_) bringUpToDate();
}

void TerminalHost::showScreen(const ScreenCells& cells, const CursorLook& cursor) {
    if (!modes_.outputIsConsole) return;
    lastCells_ = cells;
    lastCursor_ = cursor;
    anythingShown_ = true;
    frameDue_ = true;
}

void TerminalHost::writeOutput(std::string_view bytes) {
    if (bytes.empty()) return;
    appendStreamOutput(bytes, modes_.outputIsConsole);
    // Bytes written straight onto the terminal change what it shows.
    if (modes_.outputIsConsole) picture_ = TerminalPicture{};
}

void TerminalHost::soundBell() {
    if (modes_.outputIsConsole) bellDue_ = true;
}

// The one wait of the host, over the input and the self-pipe. A look that
// finds bytes there takes them and returns at once; otherwise the user is
// shown everything first, and the wait lasts until bytes come, a signal
// wakes it (a resize, a continue, an interrupt), or the deadline passes, or
// the key decoder's when it holds an unfinished key (a lone Esc). Without
// either deadline the wait has no timeout at all. The callers act on what
// came (lookForKeys, readInputByte).
void TerminalHost::waitForInput(std::optional<HostClock::time_point> deadline) {
    const HostClock::time_point now = HostClock::now();
    std::optional<HostClock::time_point> wake = deadline;
    if (const auto decodeTime = nextDecodeTime(keys_, now)) wake = wake ? std::min(*wake, *decodeTime) : *decodeTime;
    const int timeout = pollTimeout(wake, now);
    if (!pollInput(0) && timeout != 0) {
        showPendingOutput();
        pollInput(timeout);
    }
}

// One poll(); true when it found something (bytes, a wake-up, a signal).
bool TerminalHost::pollInput(int timeout) {
    std::array<pollfd, 2> entries{};
    nfds_t count = 0;
    // Redirected input is read only when what was read before is used up.
    const bool input = modes_.inputIsConsole || (!streamEnded_ && streamInAt_ == streamInLength_);
    if (input) entries[count++] = {STDIN_FILENO, POLLIN, 0};
    const bool wakeable = emergency.wakeReadFd >= 0;
    if (wakeable) entries[count++] = {emergency.wakeReadFd, POLLIN, 0};
    const int ready = ::poll(entries.data(), count, timeout);
    if (ready < 0) return errno == EINTR;  // a signal: its handler has counted it
    if (ready == 0) return false;
    if (wakeable && readable(entries[count - 1])) drainWakePipe();
    if (input && readable(entries[0])) {
        if (modes_.inputIsConsole) {
            readKeyboard(entries[0]);
        } else {
            readStream();
        }
    }
    return true;
}

void TerminalHost::readKeyboard(const pollfd& entry) {
    if (entry.revents & POLLNVAL) endOnHangup();  // the keyboard's descriptor is gone
    std::array<char, 1024> bytes;
    const ssize_t got = ::read(STDIN_FILENO, bytes.data(), bytes.size());
    if (got > 0) {
        addBytes(keys_, std::string_view(bytes.data(), static_cast<std::size_t>(got)), HostClock::now());
    } else if (got == 0 || errno == EIO) {
        endOnHangup();
    }
}

void TerminalHost::readStream() {
    const ssize_t got = ::read(STDIN_FILENO, streamIn_.data(), streamIn_.size());
    if (got > 0) {
        streamInAt_ = 0;
        streamInLength_ = static_cast<std::size_t>(got);
    } else if (got == 0) {
        streamEnded_ = true;
    } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
        endOnInputFailure(errno);
    }
}

// Acts on what has come; true when a key waits that may be taken. While the
// window is too small the picture is only the notice: keys wait.
bool TerminalHost::lookForKeys() {
    serviceEvents();
    decodePending(keys_, HostClock::now());
    return keyReadyToTake(keys_.typeAhead, modes_.outputIsConsole && windowTooSmall(traits_));
}

bool TerminalHost::keyWaiting(std::chrono::milliseconds wait) {
    std::optional<HostClock::time_point> until;
    if (wait != noDeadline) until = HostClock::now() + std::max(wait, std::chrono::milliseconds::zero());
    for (;;) {
        if (lookForKeys()) return true;
        const bool lastLook = until && HostClock::now() >= *until;
        waitForInput(until);
        if (lastLook) return lookForKeys();
    }
}

void TerminalHost::pause(std::chrono::milliseconds length) {
    const HostClock::time_point until = HostClock::now() + std::max(length, std::chrono::milliseconds::zero());
    showPendingOutput();
    for (;;) {
        lookForKeys();
        if (HostClock::now() >= until) return;
        waitForInput(until);
    }
}

Key TerminalHost::takeKey() {
    while (!lookForKeys()) waitForInput(std::nullopt);
    const Key key = keys_.typeAhead.front();
    keys_.typeAhead.pop_front();
    return key;
}

void TerminalHost::discardWaitingKeys() {
    serviceEvents();
    discardKeys(keys_);
    // Keys the terminal has sent but we have not read yet go too.
    if (modes_.inputIsConsole) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

StreamInput TerminalHost::readInputByte() {
    for (;;) {
        serviceEvents();
        // An interrupt stops the reading at once, ahead of bytes read earlier.
        if (interruptsSeen_ != emergency.interrupts) {
            ++interruptsSeen_;
            return {StreamInputKind::breakKey, 0};
        }
        if (streamInAt_ < streamInLength_) {
            return {StreamInputKind::byte, static_cast<std::uint8_t>(streamIn_[streamInAt_++])};
        }
        if (streamEnded_) return {StreamInputKind::endOfInput, 0};
        waitForInput(std::nullopt);
    }
}

std::string_view TerminalHost::inputBytesWaiting() {
    // An interrupt goes ahead of bytes read earlier, as in readInputByte.
    if (interruptsSeen_ != emergency.interrupts) return {};
    return {streamIn_.data() + streamInAt_, streamInLength_ - streamInAt_};
}

void TerminalHost::takeInputBytes(std::size_t count) {
    streamInAt_ += std::min(count, streamInLength_ - streamInAt_);
}

}  // namespace

std::unique_ptr<HostPort> openTerminalHost(HostModes& modes) {
    if (hostOpen) throw std::logic_error("the terminal host is already open");
    holdStandardDescriptors();
    modes.inputIsConsole = ::isatty(STDIN_FILENO) == 1;
    // A terminal that cannot place the cursor (TERM unset, empty or dumb)
    // is no screen: it gets the plain stream, and keys are still read from it.
    modes.outputIsConsole = ::isatty(STDOUT_FILENO) == 1 && terminalPlacesCursor(std::getenv("TERM"));
    hostOpen = true;
    auto host = std::make_unique<TerminalHost>(modes);
    modes = host->modes();  // a keyboard that cannot be raw is read as redirected input
    return host;
}

}  // namespace veltrane
