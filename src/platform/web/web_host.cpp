#include "platform/web/web_host.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "host/blink.hpp"
#include "host/held_keys.hpp"
#include "host/key_assembly.hpp"
#include "host/render.hpp"
#include "platform/web/page_calls.hpp"

namespace veltrane {
namespace {

// Redirected output goes out once this much has gathered, or before a wait.
constexpr std::size_t outputPiece = 64 * 1024;

TerminalTraits xtermJsTraits() {
    TerminalTraits traits;
    traits.trueColour = true;
    traits.erasesInBackground = true;
    return traits;
}

class WebHost final : public HostPort {
public:
    explicit WebHost(HostModes modes) : modes_(modes), blinkStart_(HostClock::now()) {}
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    bool keyWaiting(std::chrono::milliseconds wait) override;
    Key takeKey() override;
    void discardWaitingKeys() override;
    void pause(std::chrono::milliseconds length) override;
    StreamInput readInputByte() override;
    void showScreen(const ScreenCells& cells, const CursorLook& cursor) override;
    void writeOutput(std::string_view bytes) override;
    void soundBell() override;

private:
    void takeArrivedInput();
    void waitForInput(std::optional<HostClock::time_point> deadline);
    bool lookForKeys();
    void followBlink(HostClock::time_point now);
    void showPendingOutput();

    HostModes modes_;
    TerminalTraits traits_ = xtermJsTraits();
    TerminalPicture picture_;
    ScreenCells lastCells_;
    CursorLook lastCursor_;
    bool anythingShown_ = false;
    bool frameDue_ = false;
    bool bellDue_ = false;
    HostClock::time_point blinkStart_;
    bool blinkHidden_ = false;
    KeyAssembly keys_;
    std::string output_;
    // Redirected standard input.
    std::string streamIn_;
    std::size_t streamInAt_ = 0;
    bool streamEnded_ = false;
    int streamBreaks_ = 0;
};

WebHost::~WebHost() {
    // The closing screen stays as drawn, its blinking cells shown.
    blinkHidden_ = false;
    frameDue_ = frameDue_ || anythingShown_;
    showPendingOutput();
    if (modes_.outputIsConsole && anythingShown_) page::write(renderFinish(picture_, lastCursor_, traits_));
}

// What the page has queued since the last look, without waiting.
void WebHost::takeArrivedInput() {
    std::array<std::uint8_t, 1024> bytes;
    for (;;) {
        const int got = page::takeInput(bytes);
        if (got < 0) streamEnded_ = true;
        if (got <= 0) break;
        const std::string_view arrived(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(got));
        if (modes_.inputIsConsole) {
            addBytes(keys_, arrived, HostClock::now());
        } else {
            streamIn_.erase(0, streamInAt_);
            streamInAt_ = 0;
            streamIn_.append(arrived);
        }
    }
    for (int breaks = page::takeBreaks(); breaks > 0; --breaks) {
        if (modes_.inputIsConsole) {
            keys_.typeAhead.push_back(ctrlBreakKey());
        } else {
            ++streamBreaks_;
        }
    }
}

// The one wait: everything the program has said goes out first, then the
// program sleeps until input comes, the deadline passes, the key decoder's
// deadline passes (a lone Esc) or the blink changes.
void WebHost::waitForInput(std::optional<HostClock::time_point> deadline) {
    const HostClock::time_point now = HostClock::now();
    std::optional<HostClock::time_point> wake = deadline;
    const auto earliest = [&wake](HostClock::time_point at) { wake = wake ? std::min(*wake, at) : at; };
    if (const auto decodeTime = nextDecodeTime(keys_, now)) earliest(*decodeTime);
    if (modes_.outputIsConsole && anyCellBlinks(lastCells_)) {
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - blinkStart_);
        earliest(now + blinkPhaseAt(since).untilChange);
    }
    showPendingOutput();
    std::chrono::milliseconds longest{-1};
    if (wake) longest = std::max(std::chrono::ceil<std::chrono::milliseconds>(*wake - now), std::chrono::milliseconds::zero());
    page::waitForInput(longest);
    takeArrivedInput();
}

void WebHost::followBlink(HostClock::time_point now) {
    if (!modes_.outputIsConsole) return;
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - blinkStart_);
    const bool hidden = blinkPhaseAt(since).hidden;
    if (hidden != blinkHidden_ && anyCellBlinks(lastCells_)) frameDue_ = true;
    blinkHidden_ = hidden;
}

bool WebHost::lookForKeys() {
    takeArrivedInput();
    const HostClock::time_point now = HostClock::now();
    followBlink(now);
    decodePending(keys_, now);
    return keyReadyToTake(keys_.typeAhead, false);
}

void WebHost::showPendingOutput() {
    page::write(output_);
    output_.clear();
    if (!frameDue_ && !bellDue_) return;
    frameDue_ = false;
    std::string bytes;
    if (modes_.outputIsConsole && anythingShown_) {
        bytes = renderUpdate(picture_, blinkHidden_ ? withBlinkingHidden(lastCells_) : lastCells_, lastCursor_, traits_);
    }
    // xterm.js hears the bell as BEL and the page sounds it.
    if (std::exchange(bellDue_, false)) bytes += '\a';
    page::write(bytes);
}

bool WebHost::keyWaiting(std::chrono::milliseconds wait) {
    std::optional<HostClock::time_point> until;
    if (wait != noDeadline) until = HostClock::now() + std::max(wait, std::chrono::milliseconds::zero());
    for (;;) {
        if (lookForKeys()) return true;
        if (until && HostClock::now() >= *until) return false;
        waitForInput(until);
    }
}

Key WebHost::takeKey() {
    while (!lookForKeys()) waitForInput(std::nullopt);
    const Key key = keys_.typeAhead.front();
    keys_.typeAhead.pop_front();
    return key;
}

void WebHost::discardWaitingKeys() {
    takeArrivedInput();
    discardKeys(keys_);
}

void WebHost::pause(std::chrono::milliseconds length) {
    const HostClock::time_point until = HostClock::now() + std::max(length, std::chrono::milliseconds::zero());
    showPendingOutput();
    for (;;) {
        lookForKeys();
        if (HostClock::now() >= until) return;
        waitForInput(until);
    }
}

StreamInput WebHost::readInputByte() {
    for (;;) {
        // JavaScript runs only while the program waits: nothing can have come
        // while bytes taken before are left.
        if (streamInAt_ == streamIn_.size()) takeArrivedInput();
        // An interrupt stops the reading at once, ahead of bytes read earlier.
        if (streamBreaks_ > 0) {
            --streamBreaks_;
            return {StreamInputKind::breakKey, 0};
        }
        if (streamInAt_ < streamIn_.size()) {
            return {StreamInputKind::byte, static_cast<std::uint8_t>(streamIn_[streamInAt_++])};
        }
        if (streamEnded_) return {StreamInputKind::endOfInput, 0};
        waitForInput(std::nullopt);
    }
}

void WebHost::showScreen(const ScreenCells& cells, const CursorLook& cursor) {
    if (!modes_.outputIsConsole) return;
    lastCells_ = cells;
    lastCursor_ = cursor;
    anythingShown_ = true;
    frameDue_ = true;
}

void WebHost::writeOutput(std::string_view bytes) {
    if (bytes.empty()) return;
    output_.append(bytes);
    // A long run with all its input at hand never waits: its output goes out as it grows.
    if (output_.size() >= outputPiece) {
        page::write(output_);
        output_.clear();
    }
    // Bytes written straight onto the terminal change what it shows.
    if (modes_.outputIsConsole) picture_ = TerminalPicture{};
}

void WebHost::soundBell() {
    if (modes_.outputIsConsole) bellDue_ = true;
}

}  // namespace

std::unique_ptr<HostPort> openWebHost(HostModes& modes) {
    const bool screen = page::pageModes().screen;
    modes.inputIsConsole = screen;
    modes.outputIsConsole = screen;
    return std::make_unique<WebHost>(modes);
}

void reportExitStatus(int status) { page::reportEnd(status); }

}  // namespace veltrane
