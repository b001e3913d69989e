/*
 * Sets the numeric mode, turning a failure into a message and exit status 255, and looks up the
 * NO87 text in a null-terminated environment array.
 */
#include "console/startup_checks.hpp"

#include "console/text_screen.hpp"
#include "numeric/real_number.hpp"

namespace veltrane {

StartupOutcome runStartupChecks(Console& console) {
    if (!setUpNumericMode()) {
        writeTeletype(console, "\r\nrun-time error R6002\r\n- floating point not loaded\r\n");
        return {false, 255};
    }
    return {};
}

std::optional<std::string_view> no87Message(const char* const* environment) {
    constexpr std::string_view name = "NO87=";
    if (environment == nullptr) return std::nullopt;
    for (const char* const* entry = environment; *entry != nullptr; ++entry) {
        std::string_view text = *entry;
        if (!text.starts_with(name)) continue;
        text.remove_prefix(name.size());
        const std::size_t start = text.find_first_not_of(' ');
        // The first NO87 entry decides: when it holds only spaces or nothing, no later entry is
        // tried.
        if (start == std::string_view::npos) return std::nullopt;
        // The view points into the environment's own string and must not outlive it.
        return text.substr(start);
    }
    return std::nullopt;
}

}  // namespace veltrane
