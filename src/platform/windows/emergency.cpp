#include "host/windows/console_emergency.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace veltrane {

ConsoleEmergency consoleEmergency{};

void publishConsoleRestoreBytes(std::string_view bytes) {
    const LONG slot = consoleEmergency.restoreSlot == 0 ? 1 : 0;
    const std::size_t length = std::min(bytes.size(), consoleRestoreCapacity);
    std::memcpy(consoleEmergency.restoreBytes[slot], bytes.data(), length);
    consoleEmergency.restoreLength[slot] = static_cast<LONG>(length);
    InterlockedExchange(&consoleEmergency.restoreSlot, slot);
}

bool writeAllTo(HANDLE handle, const char* bytes, std::size_t length) {
    while (length > 0) {
        DWORD written = 0;
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(length, 1U << 20));
        if (!WriteFile(handle, bytes, part, &written, nullptr) || written == 0) return false;
        bytes += written;
        length -= written;
    }
    return true;
}

void giveBackConsole() {
    ConsoleEmergency& e = consoleEmergency;
    if (InterlockedExchange(&e.drawingTaken, 0)) {
        // CAN ends an escape sequence that a cut frame left open, so the
        // restore bytes are read as sequences of their own.
        if (e.frameInFlight) writeAllTo(e.output, "\x18", 1);
        const LONG slot = e.restoreSlot;
        writeAllTo(e.output, e.restoreBytes[slot], static_cast<std::size_t>(e.restoreLength[slot]));
    }
    if (InterlockedExchange(&e.outputTaken, 0)) {
        SetConsoleCursorInfo(e.output, &e.savedCursor);
        SetConsoleMode(e.output, e.savedOutputMode);
        SetConsoleOutputCP(e.savedOutputCodePage);
    }
    if (InterlockedExchange(&e.inputTaken, 0)) SetConsoleMode(e.input, e.savedInputMode);
}

void flushConsoleStreamNow() {
    ConsoleEmergency& e = consoleEmergency;
    // A flush that was cut has written an unknown part of its chunk:
    // writing from the last known point would repeat bytes, so leave it.
    if (e.streamFlushInFlight) return;
    const auto from = static_cast<std::size_t>(e.streamFlushed);
    const auto to = static_cast<std::size_t>(e.streamLength);
    if (to > from) writeAllTo(e.output, e.streamBuffer + from, to - from);
    e.streamFlushed = static_cast<LONG>(to);
}

void endOnConsoleGone() {
    giveBackConsole();
    ExitProcess(consoleClosedStatus);
}

void endOnOutputFailure(DWORD error) {
    consoleEmergency.streamLength = consoleEmergency.streamFlushed;  // what is buffered cannot go out
    giveBackConsole();
    // A reader that went away has cut the output short; it needs no message.
    if (error != ERROR_BROKEN_PIPE && error != ERROR_NO_DATA) {
        std::string message = "veltrane: cannot write standard output: error " + std::to_string(error) + "\r\n";
        writeAllTo(GetStdHandle(STD_ERROR_HANDLE), message.data(), message.size());
    }
    ExitProcess(1);
}

void endOnInputFailure(DWORD error) {
    flushConsoleStreamNow();
    giveBackConsole();
    const std::string message = "veltrane: cannot read standard input: error " + std::to_string(error) + "\r\n";
    writeAllTo(GetStdHandle(STD_ERROR_HANDLE), message.data(), message.size());
    ExitProcess(1);
}

}  // namespace veltrane
