#pragma once
// The seam between the console services and the machine they run on. The
// host loop (one for every platform, over its operating-system calls)
// implements it for the terminal and the redirected streams; the tests put a
// scripted host behind it. This is the program's only interface.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/key.hpp"
#include "console/screen_cells.hpp"

namespace veltrane {

// Whether standard input and standard output are a terminal (the console
// on Windows), found once at start; otherwise they are redirected streams.
struct HostModes {
    bool inputIsTerminal = true;
    bool outputIsTerminal = true;
    // Standard output is a terminal that gets the plain stream, not the
    // screen: one that cannot place the cursor (TERM dumb or unset).
    bool outputIsPlainTerminal = false;
    // Asked for at start (--plain, for screen readers): a terminal that
    // could show the screen gets the plain stream instead.
    bool plainWanted = false;
};

enum class StreamInputKind : std::uint8_t { byte, endOfInput, breakKey };

struct StreamInput {
    StreamInputKind kind = StreamInputKind::endOfInput;
    std::uint8_t byte = 0;
};

// A wait for a key with no time limit: the host may still answer "no key"
// when something else ended its wait.
constexpr std::chrono::milliseconds noDeadline = std::chrono::milliseconds::max();

// Redirected output written in place: the free bytes at the end of the
// host's output buffer, from `next` to `end`. A writer copies its bytes to
// `next` and moves it past them; the host takes them in before anything else
// it does, so they go out in order with everything else.
struct OutputRoom {
    char* next = nullptr;
    char* end = nullptr;
};

class HostPort {
public:
    // The redirected output's room, where the host keeps one (none on a
    // screen, or where the host has no buffer of its own).
    OutputRoom* outputRoom = nullptr;

    virtual ~HostPort() = default;

    // Keyboard (input is a terminal). keyWaiting waits at most `wait` for a
    // key to arrive (zero: only test; noDeadline: as long as it takes) and
    // takes nothing; takeKey takes the first waiting key, waiting as long as
    // it takes.
    virtual bool keyWaiting(std::chrono::milliseconds wait) = 0;
    virtual Key takeKey() = 0;
    virtual void discardWaitingKeys() = 0;
    // Lets `length` pass with the screen shown; keys that arrive meanwhile
    // wait in the type-ahead and do not end the pause.
    virtual void pause(std::chrono::milliseconds length) = 0;

    // Redirected standard input: the next byte, its end, or the break key
    // (an interrupt from the terminal while the program reads).
    virtual StreamInput readInputByte() = 0;
    // Redirected standard input read ahead: the bytes already read and not
    // yet taken, without waiting (none when the break key has come first:
    // readInputByte gives it), and taking the first `count` of them. A host
    // that reads no further ahead than readInputByte keeps these as they are.
    virtual std::string_view inputBytesWaiting() { return {}; }
    virtual void takeInputBytes(std::size_t count) { (void)count; }

    // Output is a terminal: make the terminal show these cells and cursor.
    virtual void showScreen(const ScreenCells& cells, const CursorLook& cursor) = 0;
    // Output is redirected: these bytes go to standard output.
    virtual void writeOutput(std::string_view bytes) = 0;
    virtual void soundBell() = 0;
};

// Bytes to redirected output: into the room where they fit, else handed over.
inline void writeStreamOutput(HostPort& host, std::string_view bytes) {
    OutputRoom* const room = host.outputRoom;
    if (room != nullptr && bytes.size() <= static_cast<std::size_t>(room->end - room->next)) {
        std::memcpy(room->next, bytes.data(), bytes.size());
        room->next += bytes.size();
        return;
    }
    host.writeOutput(bytes);
}

}  // namespace veltrane
