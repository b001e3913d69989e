#pragma once
// The one console of a run: the screen state, the host it runs on, and the
// modes found at start. Every console operation takes it.
#include <string>

#include "console/host_port.hpp"
#include "console/screen_cells.hpp"

namespace veltrane {

// Texts are sequences of 8-bit codes, kept and compared exactly as they are.
using Text = std::string;

struct TextScreen {
    ScreenCells cells;
    int row = 1;
    int column = 1;            // 1 to 80, or 81 for the full-line state
    std::uint8_t attribute = 7;
    int streamColumn = 1;      // column on redirected output, from the last end of line
};

struct Console {
    HostPort& host;
    HostModes modes;
    TextScreen screen;
    CursorLook cursor;         // hidden unless a line input waits
    bool labelLine = false;    // Ctrl+T
};

inline Console makeConsole(HostPort& host, HostModes modes) { return Console{host, modes, {}, {}, false}; }

// The stream goes to a terminal that shows it: edits are echoed as edits,
// not as a transcript.
inline bool outputIsPlainTerminal(const Console& console) {
    return !console.modes.outputIsTerminal && console.modes.outputIsPlainTerminal;
}

// Standard input and standard output are both the terminal.
inline bool bothStreamsAreTerminals(const Console& console) {
    return console.modes.inputIsTerminal && console.modes.outputIsTerminal;
}

}  // namespace veltrane
