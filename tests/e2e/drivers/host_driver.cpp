// A tiny program around the terminal host alone, for the host's own end-to-end
// tests. It tells the test what happens through descriptor 3, one line per
// event: "ready", "key <kind> <code>", "shown", "byte <n>", "break", "end".
// Keys it acts on while waiting: q ends normally, s shows the same screen
// again, c changes a cell, b sounds the bell, f faults. Other modes: poll
// (the title screen's loop), stream (redirected input), output (redirected
// output).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/posix/host.hpp"

namespace {

using namespace veltrane;

void report(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t ignored = ::write(3, text.data(), text.size());
}

void put(ScreenCells& cells, int row, int column, std::string_view text, std::uint8_t attribute) {
    for (char c : text) cells.at(row, column++) = {static_cast<std::uint8_t>(c), attribute};
}

ScreenCells driverScreen() {
    ScreenCells cells;
    put(cells, 1, 1, "HOST DRIVER TOP", 14);
    put(cells, 10, 20, "ROW TEN", 0x8E);
    put(cells, 24, 1, "ROW TWENTY-FOUR", 10);
    return cells;
}

std::string keyText(const Key& key) {
    return "key " + std::to_string(static_cast<int>(key.kind)) + " " + std::to_string(key.code);
}

[[noreturn]] void fault() {
    // Volatile both ways: the compiler can neither see the address nor drop
    // the store. Not null, so that a sanitizer's null check does not end the
    // run before the fault does.
    volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
    std::abort();
}

int keysUntilQuit(HostPort& host) {
    ScreenCells cells = driverScreen();
    CursorLook cursor{true, 3, 5, CursorShape::underline};
    host.showScreen(cells, cursor);
    report("ready");
    for (;;) {
        const Key key = host.takeKey();
        report(keyText(key));
        if (key == characterKey('q')) return 0;
        if (key == characterKey('s')) host.showScreen(cells, cursor);
        if (key == characterKey('c')) {
            put(cells, 5, 5, "CHANGED", 12);
            host.showScreen(cells, cursor);
        }
        if (key == characterKey('b')) host.soundBell();
        if (key == characterKey('f')) fault();
        if (key == characterKey('s') || key == characterKey('c') || key == characterKey('b')) report("shown");
    }
}

// The title screen's way: draw the same screen again and again, looking
// for a key between the draws; q ends, any other key is reported.
int pollUntilQuit(HostPort& host) {
    const ScreenCells cells = driverScreen();
    host.showScreen(cells, CursorLook{});
    report("ready");
    for (;;) {
        host.showScreen(cells, CursorLook{});
        if (!host.keyWaiting(std::chrono::milliseconds(30))) continue;
        const Key key = host.takeKey();
        report(keyText(key));
        if (key == characterKey('q')) return 0;
    }
}

// Standard input redirected: every byte, break and end reported.
int streamUntilEnd(HostPort& host) {
    host.showScreen(driverScreen(), CursorLook{});
    report("ready");
    for (;;) {
        const StreamInput input = host.readInputByte();
        if (input.kind == StreamInputKind::byte) report("byte " + std::to_string(input.byte));
        if (input.kind == StreamInputKind::breakKey) report("break");
        if (input.kind == StreamInputKind::endOfInput) {
            report("end");
            return 0;
        }
    }
}

// Standard output redirected: text before a wait, then much more after it.
int outputAfterKey(HostPort& host) {
    host.writeOutput("before the wait\r\n");
    report("ready");
    const Key key = host.takeKey();
    report(keyText(key));
    const std::string line(79, 'x');
    for (int i = 0; i < 10000; ++i) {
        host.writeOutput(line);
        host.writeOutput("\r\n");
    }
    host.takeKey();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "keys";
    HostModes modes;
    auto host = openHost(modes);
    report(std::string("modes ") + (modes.inputIsTerminal ? "1" : "0") + (modes.outputIsTerminal ? "1" : "0"));
    if (mode == "stream") return streamUntilEnd(*host);
    if (mode == "output") return outputAfterKey(*host);
    if (mode == "poll") return pollUntilQuit(*host);
    return keysUntilQuit(*host);
}
