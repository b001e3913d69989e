#include "platform/web/host.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "host/host_loop.hpp"
#include "platform/web/page_calls.hpp"

namespace veltrane {
namespace {

// Nothing here outlives the page's program: a way out has nothing to give back.
RestoreBytes restore;
OutputBuffer output;

TerminalTraits xtermJsTraits() {
    TerminalTraits traits;
    traits.trueColour = true;
    traits.erasesInBackground = true;
    // xterm.js keeps the blink attribute but never blinks: the host loop draws
    // the blink, steady while the page asks for it (reduced motion, or the
    // user's "Stop blinking"), which it may change during the run.
    traits.blinksItself = false;
    traits.blinksSteady = page::blinkIsSteady();
    return traits;
}

// The page (or node) behind the calls into JavaScript: the operations the
// host loop runs on.
struct WebPlatform {
    HostModes modes;
    TerminalTraits traits = xtermJsTraits();
    int breaks = 0;      // break presses taken from the page, for takeEvents

    explicit WebPlatform(HostModes found) : modes(found) {}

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

    // Suspends until something comes or `until`; the page wakes the wait
    // when it changes its wish for steady blinking.
    bool takeInput(HostInput& input, std::optional<HostClock::time_point> until) {
        if (takeArrived(input)) return true;
        const HostClock::time_point now = HostClock::now();
        if (until && *until <= now) return false;
        page::waitForInput(until ? std::chrono::ceil<std::chrono::milliseconds>(*until - now)
                                 : std::chrono::milliseconds(-1));
        traits.blinksSteady = page::blinkIsSteady();
        return takeArrived(input);
    }

    PlatformEvents takeEvents() {
        PlatformEvents events;
        events.breakKeys = std::exchange(breaks, 0);
        return events;
    }

    void writeFrame(std::string_view bytes) { page::write(bytes); }
    std::size_t writeSomeOutput(std::string_view bytes) {
        page::write(bytes);
        return bytes.size();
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
