#pragma once
// What the terminal shows and what it should show: the last screen given,
// the picture the renderer keeps, and whether a frame or a bell is due. Pure:
// the host loop writes the bytes these functions give.
#include <string>

#include "console/screen_cells.hpp"
#include "terminal/render.hpp"
#include "terminal/terminal_traits.hpp"

namespace veltrane {

// The terminal's window in rows and columns; 25 by 80 when it cannot be told.
struct WindowSize {
    int rows = 25;
    int columns = 80;
};

struct FrameKeeper {
    TerminalTraits traits;
    TerminalPicture picture;  // what the terminal is known to show
    ScreenCells lastCells;    // the model it should show
    CursorLook lastCursor;
    bool anythingShown = false;
    bool frameDue = false;  // the model changed since the last frame
    bool bellDue = false;   // refused keys since the last frame: one bell for them all
    // Where the host draws the blink: the hidden half of its cycle, in which
    // the frames show every blinking cell as a blank.
    bool blinkHidden = false;
};

void keepScreen(FrameKeeper& frames, const ScreenCells& cells, const CursorLook& cursor);

// Bytes were written straight onto the terminal: what it shows is unknown.
void forgetPicture(FrameKeeper& frames);

// The window may have another size, or was someone else's meanwhile: a
// picture that knows nothing, so the renderer repaints every cell, and
// clears first where the window is larger than the grid.
void repaintAt(FrameKeeper& frames, WindowSize size);

bool frameOrBellDue(const FrameKeeper& frames);

// The update since the last frame, and the bell when one is due, in one
// buffer for one write; clears both flags. The first frame, on a picture that
// knows nothing, takes the whole terminal.
std::string takeFrame(FrameKeeper& frames);

// Bytes that give the terminal back: what fits of the last screen where a
// too small window shows the notice (a frame, as it can outgrow the restore
// bytes), then colours, cursor and shape as they were.
std::string finishingBytes(FrameKeeper& frames);

// What a way out writes to give the drawing back after the next frame.
std::string restoreBytesOf(const FrameKeeper& frames);

// While the window is too small the picture is only the notice: keys wait.
bool holdsKeys(const FrameKeeper& frames, bool outputIsTerminal);

}  // namespace veltrane
