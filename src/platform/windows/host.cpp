#include "host/windows/console_host.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "host/host_refusal.hpp"
#include "host/held_keys.hpp"
#include "host/render.hpp"
#include "host/terminal_traits.hpp"
#include "platform/windows/cells.hpp"
#include "host/windows/console_emergency.hpp"
#include "host/windows/console_events.hpp"
#include "platform/windows/key_events.hpp"
#include "platform/windows/modes.hpp"
#include "host/windows/console_output.hpp"

namespace veltrane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT utf8CodePage = 65001;
constexpr std::string_view noVirtualTerminalText =
    "veltrane: this console cannot show virtual-terminal output; it needs Windows 10 version 1809 or later, "
    "or Windows Terminal";

static_assert(inputmode::processed == ENABLE_PROCESSED_INPUT && inputmode::window == ENABLE_WINDOW_INPUT &&
              inputmode::quickEdit == ENABLE_QUICK_EDIT_MODE && inputmode::extendedFlags == ENABLE_EXTENDED_FLAGS &&
              inputmode::virtualTerminalInput == ENABLE_VIRTUAL_TERMINAL_INPUT);
static_assert(outputmode::virtualTerminal == ENABLE_VIRTUAL_TERMINAL_PROCESSING &&
              outputmode::noAutoReturn == DISABLE_NEWLINE_AUTO_RETURN && outputmode::wrapAtEnd == ENABLE_WRAP_AT_EOL_OUTPUT);
static_assert(keystate::leftCtrl == LEFT_CTRL_PRESSED && keystate::rightAlt == RIGHT_ALT_PRESSED &&
              keystate::shift == SHIFT_PRESSED && vk::home == VK_HOME && vk::f12 == VK_F12 && vk::cancel == VK_CANCEL);

bool hostOpen = false;

// A console, not a file, pipe or other character device (NUL).
bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetFileType(handle) == FILE_TYPE_CHAR &&
           GetConsoleMode(handle, &mode);
}

// Milliseconds to wait until `until` (rounded up, so the wait never ends
// early and loops); INFINITE for none.
DWORD waitTimeout(std::optional<Clock::time_point> until, Clock::time_point now) {
    if (!until) return INFINITE;
    if (*until <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
    return static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
}

// Wine's console takes the virtual-terminal mode but keeps the escape bytes
// as characters of its cell buffer, so that its own wrapping and scrolling
// tear the picture; what it draws right is its cell buffer.
bool consoleActsOnEscapes() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

ConsoleKeyEvent keyEventOf(const KEY_EVENT_RECORD& record) {
    ConsoleKeyEvent event;
    event.keyDown = record.bKeyDown != FALSE;
    event.repeatCount = record.wRepeatCount;
    event.virtualKey = record.wVirtualKeyCode;
    event.character = static_cast<char16_t>(record.uChar.UnicodeChar);
    event.controlKeyState = record.dwControlKeyState;
    return event;
}

class ConsoleHost final : public HostPort {
public:
    explicit ConsoleHost(HostModes modes);
    ~ConsoleHost() override;
    ConsoleHost(const ConsoleHost&) = delete;
    ConsoleHost& operator=(const ConsoleHost&) = delete;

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
    void requestRepaint();
    void showPendingOutput();
    void bringUpToDate();
    void drawFrame(const std::string& bytes);
    void drawCells();
    void showCursor(bool visible, CursorShape shape);
    bool waitForKeys(std::optional<Clock::time_point> until);
    void waitForInput(DWORD timeout);
    void readConsoleInput();
    [[noreturn]] void endOnClose();

    HostModes modes_;
    HANDLE input_;
    HANDLE output_;
    TerminalTraits traits_;
    // What the console shows, and the model it should show.
    TerminalPicture picture_;
    ScreenCells lastCells_;
    CursorLook lastCursor_;
    bool anythingShown_ = false;
    bool frameDue_ = false;      // the model changed, or the picture was lost, since the last frame
    // Drawn by escape sequences through the renderer, or through the cell API.
    bool drawsWithEscapes_ = true;
    std::optional<ScreenCells> cellsShown_;
    std::optional<CONSOLE_CURSOR_INFO> cursorShown_;
    // Keyboard.
    ConsoleKeyboard keyboard_;
    // Events already acted on, against the handler's counters.
    LONG interruptsSeen_ = 0;
    LONG breaksSeen_ = 0;
    // Redirected standard input.
    std::array<char, 4096> streamIn_{};
    std::size_t streamInAt_ = 0;
    std::size_t streamInLength_ = 0;
    bool streamEnded_ = false;
};

// The console's visible window; 25 by 80 when it cannot be told.
void readWindowSize(HANDLE output, TerminalTraits& traits) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) return;
    traits.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    traits.columns = info.srWindow.Right - info.srWindow.Left + 1;
}

// How a redirected input ends: a file's end, a pipe's writer gone, or no
// input at all (a closed standard input reads as an empty one).
bool endsInput(DWORD error) {
    return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
           error == ERROR_INVALID_HANDLE;
}

TerminalTraits traitsOfConsole(HANDLE output) {
    TraitSources sources;
    sources.colorTerm = std::getenv("COLORTERM");
    sources.noColor = std::getenv("NO_COLOR");
    TerminalTraits traits = traitsFrom(sources);
    traits.utf8 = true;  // the output code page is UTF-8 while we run
    // Windows Terminal takes DECSCUSR; the classic console gets its cursor
    // height through the console API instead.
    traits.cursorShapes = std::getenv("WT_SESSION") != nullptr ? CursorShapeControl::decscusr : CursorShapeControl::none;
    readWindowSize(output, traits);
    return traits;
}

ConsoleHost::ConsoleHost(HostModes modes)
    : modes_(modes), input_(GetStdHandle(STD_INPUT_HANDLE)), output_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    ConsoleEmergency& e = consoleEmergency;
    e.input = input_;
    e.output = output_;
    interruptsSeen_ = e.interrupts;
    breaksSeen_ = e.breaks;
    // Handlers first, so that no way out finds the modes changed and unknown.
    installConsoleEvents();
    if (modes_.outputIsTerminal) {
        GetConsoleMode(output_, &e.savedOutputMode);
        e.savedOutputCodePage = GetConsoleOutputCP();
        GetConsoleCursorInfo(output_, &e.savedCursor);
        // An older console refuses the mode, and so has not changed.
        if (!SetConsoleMode(output_, virtualTerminalOutputMode(e.savedOutputMode))) {
            removeConsoleEvents();
            throw HostRefusal(std::string(noVirtualTerminalText));
        }
        InterlockedExchange(&e.outputTaken, 1);
        traits_ = traitsOfConsole(output_);
        drawsWithEscapes_ = consoleActsOnEscapes();
        // Without UTF-8 the glyphs fall back to their ASCII stand-ins.
        if (!SetConsoleOutputCP(utf8CodePage)) traits_.utf8 = false;
    }
    if (modes_.inputIsTerminal) {
        GetConsoleMode(input_, &e.savedInputMode);
        InterlockedExchange(&e.inputTaken, 1);
        SetConsoleMode(input_, keyboardInputMode(e.savedInputMode));
        // A console that reads a terminal (wine's) puts it in raw mode at the
        // first look at the input: at once, so no key typed meanwhile is
        // taken by the terminal's line editing.
        DWORD waiting = 0;
        GetNumberOfConsoleInputEvents(input_, &waiting);
    }
}

ConsoleHost::~ConsoleHost() {
    showPendingOutput();
    if (consoleEmergency.drawingTaken) {
        const std::string bytes = renderFinish(picture_, lastCursor_, traits_);
        publishConsoleRestoreBytes(bytes);
        writeToConsole(bytes);
        InterlockedExchange(&consoleEmergency.drawingTaken, 0);
    }
    if (cellsShown_) {
        // The console's cursor where the program's stands, below the picture.
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (GetConsoleScreenBufferInfo(output_, &info)) {
            const int row = std::clamp(lastCursor_.row, 1, std::min(screenRows, traits_.rows));
            const int column = std::clamp(lastCursor_.column, 1, std::min(screenColumns, traits_.columns));
            SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(info.srWindow.Left + column - 1),
                                                    static_cast<SHORT>(info.srWindow.Top + row - 1)});
        }
    }
    giveBackConsole();
    removeConsoleEvents();
    hostOpen = false;
}

[[noreturn]] void ConsoleHost::endOnClose() {
    flushConsoleStream(modes_.outputIsTerminal);
    giveBackConsole();
    ExitProcess(consoleClosedStatus);
}

// Acts on what the control handler counted: never on its thread, always in
// the loop that waits.
void ConsoleHost::serviceEvents() {
    ConsoleEmergency& e = consoleEmergency;
    if (e.closes != 0) endOnClose();
    if (modes_.inputIsTerminal) {
        // With the keys read as events, Ctrl+C comes as a signal only from
        // outside (or from a console that keeps it a signal): the key it stands for.
        for (; interruptsSeen_ != e.interrupts; ++interruptsSeen_) keyboard_.typeAhead.push_back(characterKey(3));
        for (; breaksSeen_ != e.breaks; ++breaksSeen_) keyboard_.typeAhead.push_back(ctrlBreakKey());
    }
}

void ConsoleHost::requestRepaint() {
    if (!modes_.outputIsTerminal) return;
    readWindowSize(output_, traits_);
    // A picture that knows nothing: the renderer repaints every cell, and
    // clears first where the window is larger than the grid.
    picture_ = TerminalPicture{};
    cellsShown_.reset();
    frameDue_ = true;
}

// Everything the program has said goes out: the redirected output's bytes,
// then the frame. Called before a wait that may block, before the bell and
// at the end, so a run with keys or bytes already waiting writes once, not
// once per key.
void ConsoleHost::showPendingOutput() {
    flushConsoleStream(modes_.outputIsTerminal);
    if (frameDue_) bringUpToDate();
}

void ConsoleHost::bringUpToDate() {
    frameDue_ = false;
    if (!modes_.outputIsTerminal || !anythingShown_) return;
    if (!drawsWithEscapes_) {
        drawCells();
        return;
    }
    // The first frame, on a picture that knows nothing, takes the whole console.
    const std::string bytes = renderUpdate(picture_, lastCells_, lastCursor_, traits_);
    drawFrame(bytes);
    showCursor(picture_.cursorVisible, lastCursor_.shape);
}

void ConsoleHost::drawFrame(const std::string& bytes) {
    if (bytes.empty()) return;
    InterlockedExchange(&consoleEmergency.drawingTaken, 1);
    publishConsoleRestoreBytes(renderFinish(picture_, lastCursor_, traits_));
    consoleEmergency.frameInFlight = 1;
    writeToConsole(bytes);
    consoleEmergency.frameInFlight = 0;
}

// Only the rows that changed, each as one span of cells, then the cursor.
void ConsoleHost::drawCells() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) endOnConsoleGone();
    const SMALL_RECT window = info.srWindow;
    const int rows = std::min(screenRows, window.Bottom - window.Top + 1);
    const int columns = std::min(screenColumns, window.Right - window.Left + 1);
    if (!cellsShown_) {
        // Nothing is known: the whole window is cleared, then every cell drawn.
        const DWORD width = static_cast<DWORD>(window.Right - window.Left + 1);
        for (SHORT y = window.Top; y <= window.Bottom; ++y) {
            DWORD done = 0;
            FillConsoleOutputCharacterW(output_, L' ', width, COORD{window.Left, y}, &done);
            FillConsoleOutputAttribute(output_, 7, width, COORD{window.Left, y}, &done);
        }
    }
    std::vector<CHAR_INFO> span;
    for (int row = 1; row <= rows; ++row) {
        std::optional<ColumnSpan> changed = ColumnSpan{1, screenColumns};
        if (cellsShown_) changed = changedColumns(*cellsShown_, lastCells_, row);
        if (!changed || changed->first > columns) continue;
        const int last = std::min(changed->last, columns);
        span.clear();
        for (int column = changed->first; column <= last; ++column) {
            const ConsoleCell cell = consoleCellOf(lastCells_.at(row, column));
            CHAR_INFO info{};
            info.Char.UnicodeChar = static_cast<WCHAR>(cell.character);
            info.Attributes = traits_.colours ? cell.attributes : WORD{7};  // NO_COLOR: the console's plain grey
            span.push_back(info);
        }
        SMALL_RECT target{static_cast<SHORT>(window.Left + changed->first - 1), static_cast<SHORT>(window.Top + row - 1),
                          static_cast<SHORT>(window.Left + last - 1), static_cast<SHORT>(window.Top + row - 1)};
        if (!WriteConsoleOutputW(output_, span.data(), COORD{static_cast<SHORT>(span.size()), 1}, COORD{0, 0}, &target))
            endOnConsoleGone();
    }
    cellsShown_ = lastCells_;
    const bool cursorShows = lastCursor_.visible && lastCursor_.row <= rows && lastCursor_.column <= columns;
    if (cursorShows) {
        SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(window.Left + lastCursor_.column - 1),
                                                static_cast<SHORT>(window.Top + lastCursor_.row - 1)});
    }
    showCursor(cursorShows, lastCursor_.shape);
}

// The console's own cursor: its height gives the shape, and its visibility
// follows the picture (some consoles do not take the escape sequences for it).
void ConsoleHost::showCursor(bool visible, CursorShape shape) {
    CONSOLE_CURSOR_INFO wanted{};
    wanted.bVisible = visible ? TRUE : FALSE;
    wanted.dwSize = shape == CursorShape::underline ? underlineCursorSize : halfBlockCursorSize;
    if (cursorShown_ && cursorShown_->bVisible == wanted.bVisible && cursorShown_->dwSize == wanted.dwSize) return;
    if (SetConsoleCursorInfo(output_, &wanted)) cursorShown_ = wanted;
}

void ConsoleHost::showScreen(const ScreenCells& cells, const CursorLook& cursor) {
    if (!modes_.outputIsTerminal) return;
    lastCells_ = cells;
    lastCursor_ = cursor;
    anythingShown_ = true;
    frameDue_ = true;
}

void ConsoleHost::writeOutput(std::string_view bytes) {
    if (bytes.empty()) return;
    appendConsoleStream(bytes, modes_.outputIsTerminal);
    // Bytes written straight onto the console change what it shows.
    if (modes_.outputIsTerminal) picture_ = TerminalPicture{};
}

void ConsoleHost::soundBell() {
    if (!modes_.outputIsTerminal) return;
    showPendingOutput();  // the bell follows the frame it answers
    writeToConsole("\a");
}

// Takes every input record waiting, without waiting: keys into the
// type-ahead, a size change as a repaint, everything else dropped.
void ConsoleHost::readConsoleInput() {
    std::array<INPUT_RECORD, 64> records;
    for (;;) {
        DWORD waiting = 0;
        if (!GetNumberOfConsoleInputEvents(input_, &waiting)) endOnConsoleGone();
        if (waiting == 0) break;
        DWORD got = 0;
        if (!ReadConsoleInputW(input_, records.data(), std::min<DWORD>(waiting, records.size()), &got)) endOnConsoleGone();
        for (DWORD i = 0; i < got; ++i) {
            if (records[i].EventType == KEY_EVENT) addConsoleKeyEvent(keyboard_, keyEventOf(records[i].Event.KeyEvent));
            if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) requestRepaint();
        }
    }
    for (; keyboard_.bellsDue > 0; --keyboard_.bellsDue) soundBell();
}

// One wait on the keyboard and the control handler's wake event.
void ConsoleHost::waitForInput(DWORD timeout) {
    std::array<HANDLE, 2> handles{};
    DWORD count = 0;
    if (modes_.inputIsTerminal) handles[count++] = input_;
    if (consoleEmergency.wakeEvent != nullptr) handles[count++] = consoleEmergency.wakeEvent;
    if (count == 0) {
        Sleep(timeout);
        return;
    }
    if (WaitForMultipleObjects(count, handles.data(), FALSE, timeout) == WAIT_FAILED) endOnConsoleGone();
}

bool ConsoleHost::waitForKeys(std::optional<Clock::time_point> until) {
    for (;;) {
        serviceEvents();
        if (modes_.inputIsTerminal) readConsoleInput();
        serviceEvents();
        // While the window is too small to show the screen, keys wait.
        if (keyReadyToTake(keyboard_.typeAhead, modes_.outputIsTerminal && windowTooSmall(traits_))) return true;
        const Clock::time_point now = Clock::now();
        if (until && now >= *until) return false;
        showPendingOutput();
        waitForInput(waitTimeout(until, now));
    }
}

bool ConsoleHost::keyWaiting(std::chrono::milliseconds wait) {
    if (wait == noDeadline) return waitForKeys(std::nullopt);
    return waitForKeys(Clock::now() + std::max(wait, std::chrono::milliseconds::zero()));
}

void ConsoleHost::pause(std::chrono::milliseconds length) {
    const Clock::time_point until = Clock::now() + std::max(length, std::chrono::milliseconds::zero());
    showPendingOutput();
    for (;;) {
        serviceEvents();
        if (modes_.inputIsTerminal) readConsoleInput();
        const Clock::time_point now = Clock::now();
        if (now >= until) return;
        showPendingOutput();
        waitForInput(waitTimeout(until, now));
    }
}

Key ConsoleHost::takeKey() {
    waitForKeys(std::nullopt);
    const Key key = keyboard_.typeAhead.front();
    keyboard_.typeAhead.pop_front();
    return key;
}

void ConsoleHost::discardWaitingKeys() {
    serviceEvents();
    keyboard_.typeAhead.clear();
    keyboard_.highSurrogate = 0;
    // Keys the console holds but we have not read yet go too.
    if (modes_.inputIsTerminal) FlushConsoleInputBuffer(input_);
}

StreamInput ConsoleHost::readInputByte() {
    ConsoleEmergency& e = consoleEmergency;
    for (;;) {
        if (e.closes != 0) endOnClose();
        // Ctrl+C or Ctrl+Break stops the reading at once, ahead of bytes read earlier.
        if (interruptsSeen_ != e.interrupts || breaksSeen_ != e.breaks) {
            interruptsSeen_ = e.interrupts;
            breaksSeen_ = e.breaks;
            return {StreamInputKind::breakKey, 0};
        }
        if (streamInAt_ < streamInLength_) {
            return {StreamInputKind::byte, static_cast<std::uint8_t>(streamIn_[streamInAt_++])};
        }
        if (streamEnded_) return {StreamInputKind::endOfInput, 0};
        showPendingOutput();
        DWORD got = 0;
        const bool read = ReadFile(input_, streamIn_.data(), static_cast<DWORD>(streamIn_.size()), &got, nullptr);
        if (read && got > 0) {
            streamInAt_ = 0;
            streamInLength_ = got;
        } else if (const DWORD error = read ? ERROR_HANDLE_EOF : GetLastError(); endsInput(error)) {
            streamEnded_ = true;
        } else if (error != ERROR_OPERATION_ABORTED) {  // a read the control handler cut short looks again
            endOnInputFailure(error);
        }
    }
}

}  // namespace

std::unique_ptr<HostPort> openConsoleHost(HostModes& modes) {
    if (hostOpen) throw std::logic_error("the console host is already open");
    modes.inputIsTerminal = isConsole(GetStdHandle(STD_INPUT_HANDLE));
    modes.outputIsTerminal = isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
    // Files and pipes byte for byte: no CR LF translation by the C runtime.
    if (!modes.inputIsTerminal) _setmode(_fileno(stdin), _O_BINARY);
    if (!modes.outputIsTerminal) _setmode(_fileno(stdout), _O_BINARY);
    auto host = std::make_unique<ConsoleHost>(modes);
    hostOpen = true;
    return host;
}

}  // namespace veltrane
