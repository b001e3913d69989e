/*
 * Gives the console back and ends the process, from whichever thread or failure path arrives
 * first. The global record holds the handles, the saved settings and the unsent bytes, and its
 * flags are exchanged atomically so that each group of settings is restored by one caller.
 * Buffered output is flushed before the restore where it can still be written, and skipped where
 * the output itself has failed.
 */
#include "platform/windows/emergency.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/windows/error_text.hpp"

namespace veltrane {
namespace {

[[noreturn]] void endWithMessage(std::wstring_view what, DWORD error) {
    const std::wstring message = L"veltrane: " + std::wstring(what) + L": " + systemErrorText(error) + L"\r\n";
    writeTextNow(GetStdHandle(STD_ERROR_HANDLE), message);
    ExitProcess(1);
}

}  // namespace

EmergencyState emergency{};

bool writeAllNow(HANDLE handle, const char* bytes, std::size_t length) {
    while (length > 0) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so 2.5 MiB goes out in at least three writes. A short
        // write only advances the pointer, while one of zero bytes counts as failure, or the loop
        // might never end.
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(length, 1U << 20));
        if (!WriteFile(handle, bytes, part, &written, nullptr) || written == 0) return false;
        bytes += written;
        length -= written;
    }
    return true;
}

void emergencyGiveBack() {
    EmergencyState& e = emergency;
    const RestoreWrite restore = takeRestoreBytes(e.restore);
    // CAN makes a terminal abandon a half-sent escape sequence, which would otherwise swallow the
    // restore bytes.
    if (restore.cancelFirst) writeAllNow(e.outputHandle, "\x18", 1);
    writeAllNow(e.outputHandle, restore.bytes.data(), restore.bytes.size());
    // The restore bytes go first, because the saved mode may not act on escape sequences.
    if (InterlockedExchange(&e.outputTaken, 0)) {
        if (e.cursorSaved) SetConsoleCursorInfo(e.outputHandle, &e.savedCursor);
        SetConsoleMode(e.outputHandle, e.savedOutputMode);
        SetConsoleOutputCP(e.savedOutputCodePage);
    }
    if (InterlockedExchange(&e.inputTaken, 0)) SetConsoleMode(e.inputHandle, e.savedInputMode);
}

void emergencyFlushOutput() {
    const std::string_view bytes = takeOutputForWayOut(emergency.output);
    writeAllNow(emergency.outputHandle, bytes.data(), bytes.size());
}

void giveBackAtExit() {
    emergencyFlushOutput();
    emergencyGiveBack();
}

void endOnHangup() {
    emergencyGiveBack();
    ExitProcess(consoleClosedStatus);
}

void endOnOutputFailure(DWORD error) {
    dropOutput(emergency.output);  // what is buffered cannot go out
    emergencyGiveBack();
    // A reader that went away has cut the output short; it needs no message.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) ExitProcess(1);
    endWithMessage(L"cannot write standard output", error);
}

void endOnInputFailure(DWORD error) {
    // The console is given back before the message is written, so the text appears under the
    // restored settings.
    giveBackAtExit();
    endWithMessage(L"cannot read standard input", error);
}

void endOnModesFailure(DWORD error) {
    giveBackAtExit();
    endWithMessage(L"cannot set the console's modes", error);
}

}  // namespace veltrane
