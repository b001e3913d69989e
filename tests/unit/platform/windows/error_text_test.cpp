// The system's words for a failure, as the Windows platform's messages show
// them. FormatMessageW exists on Windows only.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include "platform/windows/error_text.hpp"
#endif

namespace veltrane {
namespace {

#if defined(_WIN32)

TEST(SystemErrorText, IsTheSystemsMessageOnOneLineWithoutItsFullStop) {
    for (const DWORD error : {ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE, ERROR_BROKEN_PIPE}) {
        SCOPED_TRACE(error);
        const std::wstring text = systemErrorText(error);
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.rfind(L"error ", 0), 0u) << "no message for a common error";
        EXPECT_EQ(text.find_first_of(L"\r\n"), std::wstring::npos);
        EXPECT_NE(text.back(), L'.');
        EXPECT_NE(text.back(), L' ');
    }
}

TEST(SystemErrorText, IsTheCodeWhenTheSystemHasNoMessage) {
    EXPECT_EQ(systemErrorText(0x2000FFFF), L"error 536936447");  // a customer code: no system message
}

#else

TEST(SystemErrorText, IsTheSystemsMessageOnOneLineWithoutItsFullStop) {
    GTEST_SKIP() << "the system's error messages (FormatMessageW) exist on Windows only; scripts/ci-windows runs this";
}

#endif

}  // namespace
}  // namespace veltrane
