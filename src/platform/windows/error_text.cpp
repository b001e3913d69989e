/*
 * Words a system error code as one line and writes text in the form its destination takes, without
 * throwing away the error number when the system has no message for it.
 */
#include "platform/windows/error_text.hpp"

#include <iterator>
#include <string>

#include "platform/windows/emergency.hpp"

namespace veltrane {

std::wstring systemErrorText(DWORD error) {
    wchar_t text[512];
    // MAX_WIDTH_MASK: the message's own line breaks become spaces.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr, error, 0,
        text, static_cast<DWORD>(std::size(text)), nullptr);
    // A failed lookup returns length 0, so the view is empty and the uninitialised buffer is never
    // read.
    std::wstring_view message(text, length);
    // Trims repeatedly from the end: "Access is denied. " loses its space, then its full stop.
    while (!message.empty() && (message.back() == L' ' || message.back() == L'.' || message.back() == L'\r' ||
                                message.back() == L'\n')) {
        message.remove_suffix(1);
    }
    if (message.empty()) return L"error " + std::to_wstring(error);
    return std::wstring(message);
}

void writeTextNow(HANDLE handle, std::wstring_view text) {
    DWORD mode = 0;
    // This call succeeds only for a console, so it doubles as the test for one.
    if (GetConsoleMode(handle, &mode)) {
        DWORD written = 0;
        WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const int size = static_cast<int>(text.size());
    // The first call only measures: a single "é" needs 2 bytes. Empty text gives 0, as does a
    // failure, and nothing is written.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return;
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), bytes, nullptr, nullptr);
    writeAllNow(handle, utf8.data(), utf8.size());
}

}  // namespace veltrane
