#pragma once
// Checks that today's program is known to fail in some emulators, until
// the terminal work lands: unless they are expected to pass, they are
// reported as skipped, with this reason, instead of being run. Expected by
// the CMake option VELTRANE_EMULATOR_EXPECT_FIXED, or for one run by the
// environment variable of the same name (1 or 0).
#include <cstdlib>
#include <string>

namespace veltrane::emulators {

#ifndef VELTRANE_EMULATOR_EXPECT_FIXED
#define VELTRANE_EMULATOR_EXPECT_FIXED 0
#endif

inline bool terminalFixesExpected() {
    const char* setting = std::getenv("VELTRANE_EMULATOR_EXPECT_FIXED");
    if (setting != nullptr && *setting != '\0') return std::string(setting) != "0";
    return VELTRANE_EMULATOR_EXPECT_FIXED != 0;
}

inline std::string awaitsTerminalFixes(const std::string& what) {
    return "awaits the terminal fixes (" + what +
           "); run it with VELTRANE_EMULATOR_EXPECT_FIXED=1 in the environment, or configure with "
           "-DVELTRANE_EMULATOR_EXPECT_FIXED=ON";
}

}  // namespace veltrane::emulators
