#include "platform/web/host.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "host/blink.hpp"
#include "host/host_loop.hpp"
#include "platform/web/page_calls.hpp"

namespace veltrane {
namespace {

// Nothing here outlives the page's program: a way out has nothing to give back.
RestoreBytes restore;
OutputBuffer output;

std::chrono::milliseconds sinceThen(HostClock::time_point then, HostClock::time_point now) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - then);
}

TerminalTraits xtermJsTraits() {
    TerminalTraits traits;
    traits.trueColour = true;
    traits.erasesInBackground = true;
    return traits;
}

// The page (or node) behind the calls into JavaScript: the operations the
// host loop runs on. xterm.js draws no blink, so the frames are drawn here,
// the blinking cells as blanks in the hidden half of each cycle, unless the
// page asks for steady text.
struct WebPlatform {
    HostModes modes;
    TerminalTraits traits = xtermJsTraits();
    bool drawsCells = true;
    FrameKeeper shown;   // what xterm.js shows
    ScreenCells cells;   // the screen it should show, blinking cells and all
    HostClock::time_point blinkStart = HostClock::now();
    bool blinkHidden = false;
    int breaks = 0;      // break presses taken from the page, for takeEvents

    explicit WebPlatform(HostModes found) : modes(found) { shown.traits = traits; }

    // The closing screen stays as drawn, its blinking cells shown, and the
    // terminal gets its cursor back.
    ~WebPlatform() {
        if (!shown.anythingShown) return;
        keepScreen(shown, cells, shown.lastCursor);
        page::write(takeFrame(shown) + finishingBytes(shown));
    }
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    // What has arrived from the page; JavaScript runs only while the program
    // waits, so this never finds more than the wait let in.
    bool takeArrived(HostInput& input) {
        bool came = false;
        if (modes.inputIsTerminal) {
            // One piece at a time, as a terminal's reads give a paste: the
            // rest waits on the page's side until these keys are used, so
            // that memory stays flat however long the paste.
            std::array<std::uint8_t, 4096> bytes;
            const int got = page::takeInput(bytes);
            if (got > 0) {
                const std::string_view typed(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(got));
                addBytes(input.keys, typed, HostClock::now());
                came = true;
            }
        } else if (wantsMoreInput(input.stream)) {
            const std::span<char> space = inputSpace(input.stream);
            const int got = page::takeInput({reinterpret_cast<std::uint8_t*>(space.data()), space.size()});
            if (got != 0) inputRead(input.stream, got > 0 ? static_cast<std::size_t>(got) : 0);
            came = got != 0;
        }
        const int pressed = page::takeBreaks();
        breaks += pressed;
        return came || pressed > 0;
    }

    // Suspends until something comes or `until`, waking meanwhile for every
    // change of the blink.
    bool takeInput(HostInput& input, std::optional<HostClock::time_point> until) {
        for (;;) {
            if (takeArrived(input)) return true;
            const HostClock::time_point now = HostClock::now();
            if (until && *until <= now) return false;
            std::optional<HostClock::time_point> wake = until;
            if (modes.outputIsTerminal && !page::blinkIsSteady() && anyCellBlinks(cells)) {
                const HostClock::time_point change = now + blinkPhaseAt(sinceThen(blinkStart, now)).untilChange;
                if (!wake || change < *wake) wake = change;
            }
            page::waitForInput(wake ? std::chrono::ceil<std::chrono::milliseconds>(*wake - now)
                                    : std::chrono::milliseconds(-1));
            followBlink();
        }
    }

    // Blinking text is shown steady while the page asks for it (reduced
    // motion, or the user's "Stop blinking").
    void followBlink() {
        const bool hidden = !page::blinkIsSteady() && blinkPhaseAt(sinceThen(blinkStart, HostClock::now())).hidden;
        if (hidden == blinkHidden) return;
        blinkHidden = hidden;
        if (shown.anythingShown && anyCellBlinks(cells)) drawCells(cells, shown.lastCursor);
    }

    PlatformEvents takeEvents() {
        PlatformEvents events;
        events.breakKeys = std::exchange(breaks, 0);
        return events;
    }

    void writeFrame(std::string_view bytes) { page::write(bytes); }
    std::size_t writeSomeOutput(std::string_view bytes) {
        page::write(bytes);
        // Bytes written straight onto the terminal change what it shows.
        if (modes.outputIsTerminal) forgetPicture(shown);
        return bytes.size();
    }
    void showCursor(bool, CursorShape) {}
    void drawCells(const ScreenCells& screen, const CursorLook& cursor) {
        cells = screen;
        keepScreen(shown, blinkHidden ? withBlinkingHidden(screen) : screen, cursor);
        page::write(takeFrame(shown));
    }
    // Keys typed and not yet taken go too.
    void discardInput() {
        std::array<std::uint8_t, 1024> bytes;
        while (page::takeInput(bytes) > 0) {
        }
    }
    bool terminalIsOurs() const { return true; }
};

}  // namespace

std::unique_ptr<HostPort> openHost(HostModes& modes) {
    const bool screen = page::pageModes().screen;
    modes.inputIsTerminal = screen;
    modes.outputIsTerminal = screen;
    return std::make_unique<CoreHost<WebPlatform>>(restore, output, modes);
}

void reportExitStatus(int status) { page::reportEnd(status); }

}  // namespace veltrane
