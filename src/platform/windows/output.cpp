/*
 * Writes bytes to the handle held in `emergency`, in full or in part, and ends the process on a
 * failed write, so that callers have no error to check.
 */
#include "platform/windows/output.hpp"

#include <windows.h>

#include "platform/windows/emergency.hpp"

namespace veltrane {
namespace {

[[noreturn]] void endOnFailedWrite(bool toTerminal) {
    // Read first, before another call can replace the thread's last error.
    const DWORD error = GetLastError();
    if (toTerminal) endOnHangup();
    endOnOutputFailure(error);
}

}  // namespace

void writeAllToTerminal(std::string_view bytes) {
    if (!writeAllNow(emergency.outputHandle, bytes.data(), bytes.size())) endOnFailedWrite(true);
}

std::size_t writeSomeToOutput(std::string_view bytes, bool toTerminal) {
    DWORD written = 0;
    if (!WriteFile(emergency.outputHandle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0)
        endOnFailedWrite(toTerminal);
    return written;
}

}  // namespace veltrane
