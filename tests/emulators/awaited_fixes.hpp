#pragma once
// Checks that today's program is known to fail in some emulators, until
// the terminal work lands: with VELTRANE_EMULATOR_EXPECT_FIXED off they
// are reported as skipped, with this reason, instead of being run.
#include <string>

namespace veltrane::emulators {

#ifndef VELTRANE_EMULATOR_EXPECT_FIXED
#define VELTRANE_EMULATOR_EXPECT_FIXED 0
#endif

inline constexpr bool terminalFixesExpected = VELTRANE_EMULATOR_EXPECT_FIXED != 0;

inline std::string awaitsTerminalFixes(const std::string& what) {
    return "awaits the terminal fixes (" + what +
           "); configure with -DVELTRANE_EMULATOR_EXPECT_FIXED=ON to run it";
}

}  // namespace veltrane::emulators
