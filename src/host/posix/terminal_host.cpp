#include "host/posix/terminal_host.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "host/posix/host_emergency.hpp"
#include "host/held_keys.hpp"
#include "host/key_assembly.hpp"
#include "host/posix/stream_output.hpp"
#include "host/render.hpp"
#include "host/posix/signals.hpp"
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

    bool keyWaiting(std::chrono::milliseconds wait) override;
    Key takeKey() override;
    void discardWaitingKeys() override;
    StreamInput readInputByte() override;
    void showScreen(const ScreenCells& cells, const CursorLook& cursor) override;
    void writeOutput(std::string_view bytes) override;
    void soundBell() override;
    void pause(std::chrono::milliseconds length) override;

private:
    void serviceEvents();
    void takeTerminalAgain();
    void requestRepaint();
    void bringUpToDate();
    void drawFrame(const std::string& bytes);
    bool waitForKeys(std::optional<HostClock::time_point> until);
    bool keyReady();
    void pollKeyboard(int timeout);
    void giveBackTerminal();

    HostModes modes_;
    std::optional<termios> savedModes_;  // set when the keyboard is a terminal
    TerminalTraits traits_;
    // What the terminal shows, and the model it should show.
    TerminalPicture picture_;
    ScreenCells lastCells_;
    CursorLook lastCursor_;
    bool anythingShown_ = false;
    bool needStart_ = true;      // the first frame begins by taking the whole terminal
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
    std::array<char, 4096> streamIn_{};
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
    if (savedModes_) {
        emergency.modesTaken = 1;
        applyModes(STDIN_FILENO, rawModesFrom(*savedModes_));
    }
}

TerminalHost::~TerminalHost() {
    flushStreamOutput(modes_.outputIsConsole);
    giveBackTerminal();
    removeHostSignals();
    emergency.modesFd = -1;
    emergency.drawingFd = -1;
    hostOpen = false;
}

void TerminalHost::giveBackTerminal() {
    if (emergency.drawingTaken) {
        if (!givenBack_ && ownsTerminal(STDOUT_FILENO)) {
            // Ending on a too small window: what fits of the last screen stays, not the notice.
            std::string bytes = renderLeftover(picture_, lastCells_, traits_);
            bytes += renderFinish(picture_, lastCursor_, traits_);
            publishRestoreBytes(bytes);  // a signal during the write sends the same
            endUnlessWritten(writeAll(STDOUT_FILENO, bytes), true);
        }
        emergency.drawingTaken = 0;
    }
    if (emergency.modesTaken) {
        if (!givenBack_ && savedModes_ && ownsTerminal(STDIN_FILENO)) applyModes(STDIN_FILENO, *savedModes_);
        emergency.modesTaken = 0;
    }
}

// Acts on what the signal handlers counted: never inside a handler, always
// in the loop that waits or before a frame.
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
    if (savedModes_) {
        emergency.modesTaken = 1;
        applyModes(STDIN_FILENO, rawModesFrom(*savedModes_));
    }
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

void TerminalHost::bringUpToDate() {
    repaintDue_ = false;
    if (!modes_.outputIsConsole || !anythingShown_ || givenBack_) return;
    std::string bytes;
    if (needStart_) {
        bytes = renderStart(traits_);
        needStart_ = false;
    }
    bytes += renderUpdate(picture_, lastCells_, lastCursor_, traits_);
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

void TerminalHost::showScreen(const ScreenCells& cells, const CursorLook& cursor) {
    if (!modes_.outputIsConsole) return;
    flushStreamOutput(true);
    lastCells_ = cells;
    lastCursor_ = cursor;
    anythingShown_ = true;
    serviceEvents();
    bringUpToDate();
}

void TerminalHost::writeOutput(std::string_view bytes) {
    if (bytes.empty()) return;
    appendStreamOutput(bytes, modes_.outputIsConsole);
    // Bytes written straight onto the terminal change what it shows.
    if (modes_.outputIsConsole && !needStart_) picture_ = TerminalPicture{};
}

void TerminalHost::soundBell() {
    if (!modes_.outputIsConsole || givenBack_) return;
    flushStreamOutput(true);
    endUnlessWritten(writeAll(STDOUT_FILENO, "\a"), true);
}

bool TerminalHost::waitForKeys(std::optional<HostClock::time_point> until) {
    flushStreamOutput(modes_.outputIsConsole);
    for (;;) {
        serviceEvents();
        const HostClock::time_point now = HostClock::now();
        decodePending(keys_, now);
        if (keyReady()) return true;
        const bool lastLook = until && now >= *until;
        std::optional<HostClock::time_point> wake = until;
        if (const auto decodeTime = nextDecodeTime(keys_, now)) wake = wake ? std::min(*wake, *decodeTime) : *decodeTime;
        pollKeyboard(pollTimeout(wake, now));
        if (lastLook) {
            serviceEvents();
            decodePending(keys_, HostClock::now());
            return keyReady();
        }
    }
}

// While the window is too small the picture is only the notice: keys wait.
bool TerminalHost::keyReady() {
    return keyReadyToTake(keys_.typeAhead, modes_.outputIsConsole && windowTooSmall(traits_));
}

// One poll() on the keyboard and the self-pipe, reading what has come.
void TerminalHost::pollKeyboard(int timeout) {
    std::array<pollfd, 2> entries{};
    nfds_t count = 0;
    const bool keyboard = modes_.inputIsConsole;
    if (keyboard) entries[count++] = {STDIN_FILENO, POLLIN, 0};
    if (emergency.wakeReadFd >= 0) entries[count++] = {emergency.wakeReadFd, POLLIN, 0};
    if (::poll(entries.data(), count, timeout) <= 0) return;  // time up or a signal: the loop looks again
    if (count > 0 && entries[count - 1].fd == emergency.wakeReadFd && readable(entries[count - 1])) drainWakePipe();
    if (!keyboard || !readable(entries[0])) return;
    if (entries[0].revents & POLLNVAL) endOnHangup();  // the keyboard's descriptor is gone
    std::array<char, 1024> bytes;
    const ssize_t got = ::read(STDIN_FILENO, bytes.data(), bytes.size());
    if (got > 0) {
        addBytes(keys_, std::string_view(bytes.data(), static_cast<std::size_t>(got)), HostClock::now());
    } else if (got == 0 || errno == EIO) {
        endOnHangup();
    }
}

bool TerminalHost::keyWaiting(std::chrono::milliseconds wait) {
    return waitForKeys(HostClock::now() + std::max(wait, std::chrono::milliseconds::zero()));
}

void TerminalHost::pause(std::chrono::milliseconds length) {
    const HostClock::time_point until = HostClock::now() + std::max(length, std::chrono::milliseconds::zero());
    flushStreamOutput(modes_.outputIsConsole);
    for (;;) {
        serviceEvents();
        const HostClock::time_point now = HostClock::now();
        decodePending(keys_, now);
        if (now >= until) return;
        pollKeyboard(pollTimeout(until, now));
    }
}

Key TerminalHost::takeKey() {
    waitForKeys(std::nullopt);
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
    flushStreamOutput(modes_.outputIsConsole);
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
        std::array<pollfd, 2> entries{};
        nfds_t count = 0;
        entries[count++] = {STDIN_FILENO, POLLIN, 0};
        if (emergency.wakeReadFd >= 0) entries[count++] = {emergency.wakeReadFd, POLLIN, 0};
        if (::poll(entries.data(), count, -1) <= 0) continue;
        if (count > 1 && readable(entries[1])) drainWakePipe();
        if (!readable(entries[0])) continue;
        const ssize_t got = ::read(STDIN_FILENO, streamIn_.data(), streamIn_.size());
        if (got > 0) {
            streamInAt_ = 0;
            streamInLength_ = static_cast<std::size_t>(got);
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            // The end, or an input that cannot be read any further.
            streamEnded_ = true;
        }
    }
}

}  // namespace

std::unique_ptr<HostPort> openTerminalHost(HostModes& modes) {
    if (hostOpen) throw std::logic_error("the terminal host is already open");
    modes.inputIsConsole = ::isatty(STDIN_FILENO) == 1;
    // A terminal that cannot place the cursor (TERM unset, empty or dumb)
    // is no screen: it gets the plain stream, and keys are still read from it.
    modes.outputIsConsole = ::isatty(STDOUT_FILENO) == 1 && terminalPlacesCursor(std::getenv("TERM"));
    hostOpen = true;
    return std::make_unique<TerminalHost>(modes);
}

}  // namespace veltrane
