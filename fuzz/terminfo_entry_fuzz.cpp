// The terminfo entry parser on any bytes: it refuses them or reads an
// entry whose every string lies inside them, ends before their end and is
// found again by its name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/terminfo_entry.hpp"

namespace {

bool inside(std::string_view part, std::string_view whole) {
    const auto begin = reinterpret_cast<std::uintptr_t>(whole.data());
    const auto at = reinterpret_cast<std::uintptr_t>(part.data());
    return at >= begin && at + part.size() < begin + whole.size();  // its NUL inside too
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto entry = veltrane::parseTerminfoEntry(bytes);
    const veltrane::TerminalDescription description = veltrane::describeTerminfoEntry(bytes);
    if (!entry) {
        if (description.found) std::abort();
        return 0;
    }
    for (const auto& value : entry->strings)
        if (value && !inside(*value, bytes)) std::abort();
    for (const auto& extended : entry->extendedStrings) {
        if (extended.name.empty() || !inside(extended.name, bytes)) std::abort();
        if (extended.value && !inside(*extended.value, bytes)) std::abort();
        const auto named = veltrane::terminfoString(*entry, extended.name);
        if (named.has_value() && !inside(*named, bytes)) std::abort();
    }
    for (const auto& found : description.strings)
        if (veltrane::terminfoString(*entry, found.name) != std::string_view(found.value)) std::abort();
    return 0;
}
