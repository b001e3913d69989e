#include "host/windows/console_output.hpp"

#include <algorithm>
#include <cstring>

#include <windows.h>

#include "host/windows/console_emergency.hpp"

namespace veltrane {
namespace {

[[noreturn]] void endOnFailedWrite(bool toConsole) {
    const DWORD error = GetLastError();
    if (toConsole) endOnConsoleGone();
    endOnOutputFailure(error);
}

}  // namespace

void writeToConsole(std::string_view bytes) {
    if (!writeAllTo(consoleEmergency.output, bytes.data(), bytes.size())) endOnFailedWrite(true);
}

void flushConsoleStream(bool toConsole) {
    ConsoleEmergency& e = consoleEmergency;
    while (e.streamFlushed < e.streamLength) {
        const auto from = static_cast<std::size_t>(e.streamFlushed);
        const auto to = static_cast<std::size_t>(e.streamLength);
        e.streamFlushInFlight = 1;
        DWORD written = 0;
        const bool wrote = WriteFile(e.output, e.streamBuffer + from, static_cast<DWORD>(to - from), &written, nullptr) &&
                           written > 0;
        if (wrote) e.streamFlushed = static_cast<LONG>(from + written);
        e.streamFlushInFlight = 0;
        if (!wrote) endOnFailedWrite(toConsole);
    }
    // Empty again; in this order a way out in between sees nothing to write.
    e.streamLength = 0;
    e.streamFlushed = 0;
}

void appendConsoleStream(std::string_view bytes, bool toConsole) {
    ConsoleEmergency& e = consoleEmergency;
    while (!bytes.empty()) {
        auto length = static_cast<std::size_t>(e.streamLength);
        if (length == consoleStreamCapacity) {
            flushConsoleStream(toConsole);
            length = 0;
        }
        const std::size_t part = std::min(bytes.size(), consoleStreamCapacity - length);
        std::memcpy(e.streamBuffer + length, bytes.data(), part);
        e.streamLength = static_cast<LONG>(length + part);
        bytes.remove_prefix(part);
    }
}

}  // namespace veltrane
