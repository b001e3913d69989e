#pragma once
// The host every platform shares: the keyboard and redirected input, the
// frames, the redirected output and the bell, over a few operations of the
// platform it runs on. The platform holds the operating-system calls only;
// waiting, looking for keys, holding keys, flushing before a wait and giving
// the drawing back are written here once.
#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "console/host_port.hpp"
#include "host/blink.hpp"
#include "host/frames.hpp"
#include "host/held_keys.hpp"
#include "host/key_assembly.hpp"
#include "host/output_buffer.hpp"
#include "host/redirected_input.hpp"
#include "host/restore_bytes.hpp"

namespace veltrane {

// What the platform reads into.
struct HostInput {
    KeyAssembly keys;           // the keyboard's bytes still to decode, and the type-ahead
    RedirectedInput stream;     // redirected standard input
    bool refusedKey = false;    // a character was typed that has no code: one bell
    // The platform's last look or read found that the keyboard had no more
    // (it says so only where the keyboard's readiness is level-triggered, so
    // that a key arriving after it still ends the next wait): a look again so
    // soon would find nothing either.
    bool keyboardDrained = false;
};

// A time long passed: the platform only looks at its input, without waiting.
constexpr HostClock::time_point onlyLook = HostClock::time_point::min();

// What happened outside the input since the last look.
struct PlatformEvents {
    int ctrlCKeys = 0;                  // Ctrl+C from outside: the key it stands for
    int breakKeys = 0;                  // the break key
    std::optional<WindowSize> repaint;  // what the terminal shows is lost: repaint at this size
    bool away = false;                  // the terminal is someone else's for now: nothing is drawn
};

// The operations a platform gives the host.
template <class P>
concept HostPlatform = requires(P& platform, HostInput& input, std::optional<HostClock::time_point> until,
                                std::string_view bytes) {
    // Found at start: the streams as the host uses them, and the terminal's traits.
    { platform.modes } -> std::convertible_to<HostModes>;
    { platform.traits } -> std::convertible_to<TerminalTraits>;
    // Read what is there, waiting until `until` (none: as long as it takes; a
    // time passed: only look) or an event; true when anything came.
    { platform.takeInput(input, until) } -> std::same_as<bool>;
    // Service the events counted since the last look.
    { platform.takeEvents() } -> std::same_as<PlatformEvents>;
    // Write these bytes: all of them to the terminal, or at least one of them
    // to redirected output (returns how many). Either ends the run when the
    // output is gone.
    platform.writeFrame(bytes);
    { platform.writeSomeOutput(bytes) } -> std::same_as<std::size_t>;
    // Drop keys the terminal holds that were not read yet.
    platform.discardInput();
    // Whether the terminal may be drawn on now, for the last frame.
    { platform.terminalIsOurs() } -> std::same_as<bool>;
};

// What a platform may give besides, each found the one way (a requires
// expression where the host uses it) and left out where it has nothing:
//   terminalKeys, lineFeedIsEnter  a keyboard that speaks in escape sequences:
//                                  the keys its description names, and whether
//                                  its LF is Enter
//   earlyKeyBytes                  bytes read from the keyboard before the host began
//   showCursor(visible, shape)     the cursor's modes set after each frame, where
//                                  the frame's own bytes do not set them
//   drawsCells, drawCells(cells, cursor)
//                                  the cells drawn by the platform itself rather
//                                  than by the frame's bytes, while drawsCells
template <class P>
concept DrawsCellsItself = requires(P& platform, const ScreenCells& cells, const CursorLook& cursor) {
    { platform.drawsCells } -> std::convertible_to<bool>;
    platform.drawCells(cells, cursor);
};

// One host at a time: the terminal has one set of modes to give back. The
// host's first member, so that it is checked before the platform is opened
// and cleared after it is closed.
class OnlyHost {
public:
    OnlyHost() {
        if (open_) throw std::logic_error("the terminal host is already open");
        open_ = true;
    }
    ~OnlyHost() { open_ = false; }
    OnlyHost(const OnlyHost&) = delete;
    OnlyHost& operator=(const OnlyHost&) = delete;

private:
    static inline bool open_ = false;
};

template <HostPlatform Platform>
class CoreHost final : public HostPort {
public:
    template <class... Arguments>
    explicit CoreHost(RestoreBytes& restore, OutputBuffer& output, Arguments&&... arguments)
        : restore_(restore), output_(output), platform_(std::forward<Arguments>(arguments)...) {
        frames_.traits = platform_.traits;
        // A platform whose keyboard speaks in escape sequences may know which
        // ones this terminal sends.
        if constexpr (requires { platform_.terminalKeys; }) input_.keys.described = platform_.terminalKeys;
        if constexpr (requires { platform_.lineFeedIsEnter; }) input_.keys.lineFeedIsEnter = platform_.lineFeedIsEnter;
        if constexpr (requires { platform_.earlyKeyBytes; })
            addBytes(input_.keys, platform_.earlyKeyBytes, HostClock::now());
        // A stream's text is written straight into the output buffer.
        if (!platform_.modes.outputIsTerminal) {
            outputRoom = &room_;
            renewRoom();
        }
    }
    ~CoreHost() override {
        // The closing screen stays with its blinking cells shown.
        if (std::exchange(frames_.blinkHidden, false)) frames_.frameDue = true;
        showPendingOutput();
        if (restore_.drawingTaken) {
            if (!away_ && platform_.terminalIsOurs()) drawFrame(finishingBytes(frames_));
            restore_.drawingTaken = 0;
        }
    }
    CoreHost(const CoreHost&) = delete;
    CoreHost& operator=(const CoreHost&) = delete;

    const HostModes& modes() const { return platform_.modes; }
    Platform& platform() { return platform_; }

    bool keyWaiting(std::chrono::milliseconds wait) override {
        if (wait <= std::chrono::milliseconds::zero()) {
            // Only a test: the keys read, and what a look finds unless the
            // keyboard was just read to its end.
            if (lookForKeys()) return true;
            if (lookMayFindInput()) takeInput(onlyLook);
            return lookForKeys();
        }
        std::optional<HostClock::time_point> until;
        if (wait != noDeadline) until = HostClock::now() + wait;
        for (;;) {
            if (lookForKeys()) return true;
            const bool lastLook = until && HostClock::now() >= *until;
            waitForInput(until);
            if (lastLook) return lookForKeys();
        }
    }

    Key takeKey() override {
        while (!lookForKeys()) waitForInput(std::nullopt);
        const Key key = input_.keys.typeAhead.front();
        input_.keys.typeAhead.pop_front();
        return key;
    }

    void discardWaitingKeys() override {
        serviceEvents();
        discardKeys(input_.keys);
        if (platform_.modes.inputIsTerminal) platform_.discardInput();
    }

    void pause(std::chrono::milliseconds length) override {
        const HostClock::time_point until = HostClock::now() + std::max(length, std::chrono::milliseconds::zero());
        showPendingOutput();
        for (;;) {
            lookForKeys();
            if (HostClock::now() >= until) return;
            waitForInput(until);
        }
    }

    StreamInput readInputByte() override {
        for (;;) {
            serviceEvents();
            // An interrupt stops the reading at once, ahead of bytes read earlier.
            if (streamBreaks_ > 0) {
                --streamBreaks_;
                return {StreamInputKind::breakKey, 0};
            }
            if (const std::optional<StreamInput> next = nextInputByte(input_.stream)) return *next;
            waitForInput(std::nullopt);
        }
    }

    std::string_view inputBytesWaiting() override {
        serviceEvents();
        // An interrupt goes ahead of bytes read earlier, as in readInputByte.
        if (streamBreaks_ > 0) return {};
        return waitingInputBytes(input_.stream);
    }

    void takeInputBytes(std::size_t count) override { veltrane::takeInputBytes(input_.stream, count); }

    void showScreen(const ScreenCells& cells, const CursorLook& cursor) override {
        if (platform_.modes.outputIsTerminal) keepScreen(frames_, cells, cursor);
    }

    void writeOutput(std::string_view bytes) override {
        if (bytes.empty()) return;
        takeInRoom();
        while (!bytes.empty()) {
            if (outputBufferFull(output_)) flushOutput();
            bytes.remove_prefix(bufferOutput(output_, bytes));
            renewRoom();  // the room begins after what is buffered
        }
        // Bytes written straight onto the terminal change what it shows.
        if (platform_.modes.outputIsTerminal) forgetPicture(frames_);
    }

    void soundBell() override {
        if (platform_.modes.outputIsTerminal) frames_.bellDue = true;
    }

private:
    // Acts on what the platform counted: always in the loop that waits.
    void serviceEvents() {
        const PlatformEvents events = platform_.takeEvents();
        away_ = events.away;
        if (platform_.modes.inputIsTerminal) {
            for (int i = 0; i < events.ctrlCKeys; ++i) input_.keys.typeAhead.push_back(characterKey(3));
            for (int i = 0; i < events.breakKeys; ++i) input_.keys.typeAhead.push_back(ctrlBreakKey());
        } else {
            streamBreaks_ += events.ctrlCKeys + events.breakKeys;  // readInputByte takes them
        }
        if (events.repaint && platform_.modes.outputIsTerminal) {
            repaintAt(frames_, *events.repaint);
            bringUpToDate();
        }
    }

    // Acts on what has come; true when a key waits that may be taken.
    bool lookForKeys() {
        serviceEvents();
        // Only bytes still pending need the clock: an unfinished key (a lone Esc) waits on time.
        if (!input_.keys.pending.empty()) decodePending(input_.keys, HostClock::now());
        return keyReadyToTake(input_.keys.typeAhead, holdsKeys(frames_, platform_.modes.outputIsTerminal));
    }

    // The one wait of the host. A look that finds something takes it and
    // returns at once; otherwise the user is shown everything first, and the
    // wait lasts until something comes, an event wakes it, or the deadline
    // passes, or the key decoder's when it holds an unfinished key (a lone
    // Esc). Without either deadline the wait has no timeout at all. The
    // callers act on what came.
    void waitForInput(std::optional<HostClock::time_point> deadline) {
        std::optional<HostClock::time_point> wake = deadline;
        bool wakeDue = false;
        const bool blinking = drawsBlinkingCells();
        // The clock only for a deadline: a wait for the next key has none.
        if (deadline || !input_.keys.pending.empty() || blinking) {
            const HostClock::time_point now = HostClock::now();
            if (const auto decodeTime = nextDecodeTime(input_.keys, now)) wake = wake ? std::min(*wake, *decodeTime) : *decodeTime;
            if (blinking) {
                const HostClock::time_point change = now + blinkPhaseAt(sinceBlinkStart(now)).untilChange;
                wake = wake ? std::min(*wake, change) : change;
            }
            wakeDue = wake && *wake <= now;
        }
        // A keyboard just read to its end has nothing waiting: the look is spared.
        if (!((wakeDue || lookMayFindInput()) && (takeInput(onlyLook) || wakeDue))) {
            showPendingOutput();
            takeInput(wake);
        }
        followBlink();
    }

    // The blink, where the terminal draws none: blinking cells shown as
    // blanks in the hidden half of each cycle. The phase is followed at every
    // wait; the waits wake for its changes while anything blinks.
    bool drawsBlink() const {
        // Steadiness from the platform itself: a page may ask for it at any time.
        return !frames_.traits.blinksItself && !platform_.traits.blinksSteady && platform_.modes.outputIsTerminal;
    }
    bool drawsBlinkingCells() const {
        return drawsBlink() && frames_.anythingShown && anyCellBlinks(frames_.lastCells);
    }

    std::chrono::milliseconds sinceBlinkStart(HostClock::time_point now) const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - blinkStart_);
    }

    void followBlink() {
        const bool hidden = drawsBlink() && blinkPhaseAt(sinceBlinkStart(HostClock::now())).hidden;
        if (hidden == frames_.blinkHidden) return;
        frames_.blinkHidden = hidden;
        if (frames_.anythingShown && anyCellBlinks(frames_.lastCells)) frames_.frameDue = true;
    }

    bool lookMayFindInput() const { return !(platform_.modes.inputIsTerminal && input_.keyboardDrained); }

    bool takeInput(std::optional<HostClock::time_point> until) {
        // A read that fails ends the run from the platform, with what is buffered.
        takeInRoom();
        input_.keyboardDrained = false;  // until the platform says so again
        const bool came = platform_.takeInput(input_, until);
        if (std::exchange(input_.refusedKey, false)) soundBell();
        return came;
    }

    // Everything the program has said goes out: the redirected output's bytes,
    // then the frame. Called before a wait that may block and at the end, so a
    // run with keys or bytes already waiting writes once, not once per key.
    void showPendingOutput() {
        flushOutput();
        if (frameOrBellDue(frames_)) bringUpToDate();
    }

    // What was written into the room is buffered output from now on. The
    // room always begins at the buffered output's end: whatever changes
    // that end renews it.
    void takeInRoom() {
        if (outputRoom == nullptr) return;
        const std::size_t length = output_.length.load(std::memory_order_relaxed);
        output_.length.store(length + static_cast<std::size_t>(room_.next - (output_.bytes + length)),
                             std::memory_order_release);
    }
    void renewRoom() {
        const std::size_t length = output_.length.load(std::memory_order_relaxed);
        room_ = {output_.bytes + length, output_.bytes + outputBufferCapacity};
    }

    void flushOutput() {
        takeInRoom();
        for (std::string_view rest = unflushedOutput(output_); !rest.empty(); rest = unflushedOutput(output_)) {
            output_.flushInFlight = 1;
            output_.flushed += platform_.writeSomeOutput(rest);
            output_.flushInFlight = 0;
        }
        emptyOutput(output_);
        renewRoom();
    }

    // The terminal shows the last screen given, and one bell for the keys
    // refused since the last frame.
    void bringUpToDate() {
        if (!platform_.modes.outputIsTerminal || away_) {
            frames_.frameDue = false;
            frames_.bellDue = false;
            return;
        }
        if constexpr (DrawsCellsItself<Platform>) {
            if (platform_.drawsCells) {
                frames_.frameDue = false;
                if (frames_.anythingShown) platform_.drawCells(frames_.lastCells, frames_.lastCursor);
                if (std::exchange(frames_.bellDue, false)) platform_.writeFrame("\a");
                return;
            }
        }
        drawFrame(takeFrame(frames_));
        if constexpr (requires { platform_.showCursor(true, CursorShape::underline); }) {
            if (frames_.anythingShown) platform_.showCursor(frames_.picture.cursorVisible, frames_.lastCursor.shape);
        }
    }

    void drawFrame(const std::string& bytes) {
        if (bytes.empty()) return;
        restore_.drawingTaken = 1;
        publishRestoreBytes(restore_, restoreBytesOf(frames_));
        restore_.frameInFlight = 1;
        platform_.writeFrame(bytes);
        restore_.frameInFlight = 0;
    }

    OnlyHost only_;
    RestoreBytes& restore_;
    OutputBuffer& output_;
    OutputRoom room_;
    Platform platform_;
    FrameKeeper frames_;
    HostInput input_;
    int streamBreaks_ = 0;  // interrupts while the input is redirected, for readInputByte
    bool away_ = false;
    HostClock::time_point blinkStart_ = HostClock::now();  // the blink's cycle begins shown
};

}  // namespace veltrane
