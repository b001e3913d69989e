#include "platform/windows/host.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "host/host_loop.hpp"
#include "host/host_refusal.hpp"
#include "platform/windows/cell_drawing.hpp"
#include "platform/windows/emergency.hpp"
#include "platform/windows/events.hpp"
#include "platform/windows/key_events.hpp"
#include "platform/windows/modes.hpp"
#include "platform/windows/output.hpp"
#include "platform/windows/window.hpp"

namespace veltrane {
namespace {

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

// A console, not a file, pipe or other character device (NUL).
bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetFileType(handle) == FILE_TYPE_CHAR &&
           GetConsoleMode(handle, &mode);
}

// Milliseconds to wait until `until` (rounded up, so the wait never ends
// early and loops); INFINITE for none.
DWORD waitTimeout(std::optional<HostClock::time_point> until, HostClock::time_point now) {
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

KeyRecord keyEventOf(const KEY_EVENT_RECORD& record) {
    return {record.bKeyDown != FALSE, record.wRepeatCount, record.wVirtualKeyCode,
            static_cast<char16_t>(record.uChar.UnicodeChar), record.dwControlKeyState};
}

// How a redirected input ends: a file's end, a pipe's writer gone, or no
// input at all (a closed standard input reads as an empty one).
bool endsInput(DWORD error) {
    return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
           error == ERROR_INVALID_HANDLE;
}

void readStream(RedirectedInput& stream) {
    const std::span<char> space = inputSpace(stream);
    DWORD got = 0;
    const bool read = ReadFile(emergency.inputHandle, space.data(), static_cast<DWORD>(space.size()), &got, nullptr);
    if (read && got > 0) {
        inputRead(stream, got);
    } else if (const DWORD error = read ? ERROR_HANDLE_EOF : GetLastError(); endsInput(error)) {
        inputRead(stream, 0);
    } else if (error != ERROR_OPERATION_ABORTED) {  // a read the control handler cut short looks again
        endOnInputFailure(error);
    }
}

[[noreturn]] void refuseConsole() {
    removeEvents();
    throw HostRefusal(std::string(noVirtualTerminalText));
}

// The output's modes, code page and cursor for the run, each checked; the
// console is left as it was where it cannot show virtual-terminal output.
void takeOutputModes(EmergencyState& e) {
    e.savedOutputCodePage = GetConsoleOutputCP();
    e.cursorSaved = GetConsoleCursorInfo(e.outputHandle, &e.savedCursor) != FALSE;
    // An older console refuses the mode, and so has not changed.
    if (!GetConsoleMode(e.outputHandle, &e.savedOutputMode) ||
        !SetConsoleMode(e.outputHandle, virtualTerminalOutputMode(e.savedOutputMode)))
        refuseConsole();
    DWORD found = 0;
    if (GetConsoleMode(e.outputHandle, &found) && outputModeTaken(found)) {
        InterlockedExchange(&e.outputTaken, 1);
        return;
    }
    if (!SetConsoleMode(e.outputHandle, e.savedOutputMode)) endOnModesFailure(GetLastError());
    refuseConsole();
}

// The keyboard's modes for the run, checked; false, with the modes put back
// as they were, where the console does not take them all.
bool takeKeyboardModes(EmergencyState& e) {
    if (!GetConsoleMode(e.inputHandle, &e.savedInputMode)) return false;
    InterlockedExchange(&e.inputTaken, 1);
    DWORD found = 0;
    if (SetConsoleMode(e.inputHandle, keyboardInputMode(e.savedInputMode)) && GetConsoleMode(e.inputHandle, &found) &&
        keyboardModeTaken(found))
        return true;
    const DWORD error = GetLastError();
    if (!SetConsoleMode(e.inputHandle, e.savedInputMode)) endOnModesFailure(error);
    InterlockedExchange(&e.inputTaken, 0);
    return false;
}

// The console, its handles and control events: the operations the host loop runs on.
struct WindowsPlatform {
    HostModes modes;
    TerminalTraits traits;
    bool drawsCells = false;  // by the cell API, not by escape sequences
    KeyRecordReader keyboard;
    // Events already acted on, against the handler's counters.
    LONG interruptsSeen = emergency.interrupts;
    LONG breaksSeen = emergency.breaks;
    std::optional<WindowSize> resized;  // read with the keys, acted on at the next look
    CellDrawing cellDrawing;

    explicit WindowsPlatform(HostModes found) : modes(found) {
        EmergencyState& e = emergency;
        e.inputHandle = GetStdHandle(STD_INPUT_HANDLE);
        e.outputHandle = GetStdHandle(STD_OUTPUT_HANDLE);
        // Handlers first, so that no way out finds the modes changed and unknown.
        installEvents();
        if (modes.outputIsTerminal) {
            takeOutputModes(e);
            traits = windowTraits(e.outputHandle);
            drawsCells = !consoleActsOnEscapes();
            // Without UTF-8 the glyphs fall back to their ASCII stand-ins.
            if (!SetConsoleOutputCP(utf8CodePage)) traits.utf8 = false;
        }
        // A keyboard whose modes cannot be set is read as redirected input is.
        if (modes.inputIsTerminal && !takeKeyboardModes(e)) modes.inputIsTerminal = false;
        if (modes.inputIsTerminal) {
            // A console that reads a terminal (wine's) puts it in raw mode at the
            // first look at the input: at once, so no key typed meanwhile is
            // taken by the terminal's line editing.
            DWORD waiting = 0;
            GetNumberOfConsoleInputEvents(e.inputHandle, &waiting);
        }
    }

    ~WindowsPlatform() {
        if (cellDrawing.shown) placeCursorAfterCells(cellDrawing, traits);
        emergencyGiveBack();
        removeEvents();
    }
    WindowsPlatform(const WindowsPlatform&) = delete;
    WindowsPlatform& operator=(const WindowsPlatform&) = delete;

    // One wait on the keyboard and the control handler's wake event, then every
    // input record waiting. A redirected input's read cannot time out, so it is
    // read only in a wait without a deadline: the one for the next byte.
    bool takeInput(HostInput& input, std::optional<HostClock::time_point> until) {
        if (!modes.inputIsTerminal && !until && wantsMoreInput(input.stream)) {
            readStream(input.stream);
            return true;
        }
        std::array<HANDLE, 2> handles{};
        DWORD count = 0;
        if (modes.inputIsTerminal) handles[count++] = emergency.inputHandle;
        if (emergency.wakeEvent != nullptr) handles[count++] = emergency.wakeEvent;
        const DWORD timeout = waitTimeout(until, HostClock::now());
        bool came = false;
        if (count == 0) {
            Sleep(timeout);
        } else {
            const DWORD result = WaitForMultipleObjects(count, handles.data(), FALSE, timeout);
            if (result == WAIT_FAILED) endOnHangup();
            came = result != WAIT_TIMEOUT;
        }
        if (modes.inputIsTerminal) readInputRecords(input);
        return came;
    }

    // Takes every input record waiting, without waiting: keys into the
    // type-ahead, a size change as a repaint, everything else dropped.
    void readInputRecords(HostInput& input) {
        std::array<INPUT_RECORD, 64> records;
        for (;;) {
            DWORD waiting = 0;
            if (!GetNumberOfConsoleInputEvents(emergency.inputHandle, &waiting)) endOnHangup();
            if (waiting == 0) break;
            DWORD got = 0;
            if (!ReadConsoleInputW(emergency.inputHandle, records.data(), std::min<DWORD>(waiting, records.size()), &got))
                endOnHangup();
            for (DWORD i = 0; i < got; ++i) {
                if (records[i].EventType == KEY_EVENT) addKeyRecord(keyboard, keyEventOf(records[i].Event.KeyEvent));
                if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
                    resized = windowSize(emergency.outputHandle);
                    traits.rows = resized->rows;
                    traits.columns = resized->columns;
                    cellDrawing.shown.reset();
                }
            }
        }
        std::move(keyboard.typeAhead.begin(), keyboard.typeAhead.end(), std::back_inserter(input.keys.typeAhead));
        keyboard.typeAhead.clear();
        if (std::exchange(keyboard.bellsDue, 0) > 0) input.refusedKey = true;
    }

    // What the control handler counted: never acted on on its thread, always
    // in the loop that waits. With the keys read as events, Ctrl+C comes as a
    // signal only from outside (or from a console that keeps it a signal).
    PlatformEvents takeEvents() {
        if (emergency.closes != 0) {
            giveBackAtExit();
            ExitProcess(consoleClosedStatus);
        }
        PlatformEvents events;
        events.ctrlCKeys = emergency.interrupts - std::exchange(interruptsSeen, emergency.interrupts);
        events.breakKeys = emergency.breaks - std::exchange(breaksSeen, emergency.breaks);
        events.repaint = std::exchange(resized, std::nullopt);
        return events;
    }

    void writeFrame(std::string_view bytes) { writeAllToTerminal(bytes); }
    std::size_t writeSomeOutput(std::string_view bytes) { return writeSomeToOutput(bytes, modes.outputIsTerminal); }

    void showCursor(bool visible, CursorShape shape) { showRecordCursor(cellDrawing, visible, shape); }
    void drawCells(const ScreenCells& cells, const CursorLook& cursor) {
        drawCellRecords(cellDrawing, cells, cursor, traits.colours);
    }

    void discardInput() {
        keyboard.typeAhead.clear();
        keyboard.highSurrogate = 0;
        FlushConsoleInputBuffer(emergency.inputHandle);
    }
    bool terminalIsOurs() const { return true; }
};

}  // namespace

std::unique_ptr<HostPort> openHost(HostModes& modes) {
    modes.inputIsTerminal = isConsole(GetStdHandle(STD_INPUT_HANDLE));
    modes.outputIsTerminal = isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
    // Files and pipes byte for byte: no CR LF translation by the C runtime.
    if (!modes.inputIsTerminal) _setmode(_fileno(stdin), _O_BINARY);
    if (!modes.outputIsTerminal) _setmode(_fileno(stdout), _O_BINARY);
    auto host = std::make_unique<CoreHost<WindowsPlatform>>(emergency.restore, emergency.output, modes);
    modes = host->modes();  // a keyboard whose modes cannot be set is read as redirected input
    return host;
}

}  // namespace veltrane
