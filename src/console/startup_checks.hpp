#pragma once
// What is settled before anything is drawn: the NO87 message and the checks
// that can end the run at once.
#include <optional>
#include <string_view>

#include "console/console.hpp"

namespace veltrane {

// The start-up checks that apply on this host, before anything is drawn.
// Gives the exit status when the program must end at once.
struct StartupOutcome {
    bool canRun = true;
    int exitStatus = 0;
};
StartupOutcome runStartupChecks(Console& console);

// The NO87 rule: the value of an environment entry "NO87=<value>" with its
// leading spaces removed, when that is not empty.
std::optional<std::string_view> no87Message(const char* const* environment);

}  // namespace veltrane
