#include "platform/windows/window.hpp"

#include <cstdlib>

namespace veltrane {

WindowSize windowSize(HANDLE output) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) return {};
    return {info.srWindow.Bottom - info.srWindow.Top + 1, info.srWindow.Right - info.srWindow.Left + 1};
}

TerminalTraits windowTraits(HANDLE output) {
    TraitSources sources;
    sources.colorTerm = std::getenv("COLORTERM");
    sources.noColor = std::getenv("NO_COLOR");
    TerminalTraits traits = traitsFrom(sources);
    traits.utf8 = true;  // the output code page is UTF-8 while we run
    // Windows Terminal takes DECSCUSR; the classic console gets its cursor
    // height through the console API instead.
    traits.cursorShapes = std::getenv("WT_SESSION") != nullptr ? CursorShapeControl::decscusr : CursorShapeControl::none;
    const WindowSize size = windowSize(output);
    traits.rows = size.rows;
    traits.columns = size.columns;
    return traits;
}

}  // namespace veltrane
