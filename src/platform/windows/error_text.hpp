#pragma once
// The system's own words for a failure, for the one-line messages the
// platform writes on its way out.
#include <string>
#include <string_view>

#include <windows.h>

namespace veltrane {

// The system's message for an error code (FormatMessageW), on one line and
// without its closing full stop; "error <code>" when the system has none.
std::wstring systemErrorText(DWORD error);

// Writes text to a console as characters, whatever its code page, and to a
// file or pipe as UTF-8.
void writeTextNow(HANDLE handle, std::wstring_view text);

}  // namespace veltrane
