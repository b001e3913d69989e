#pragma once
// A compiled terminfo entry (term(5)) read from its bytes, free of I/O: the
// legacy format (magic 0432) and the one with 32-bit numbers (01036), with
// the extended section of user-defined capabilities, as ncurses reads them.
#include <optional>
#include <string_view>
#include <vector>

#include "terminal/terminal_description.hpp"
#include "terminal/terminfo_names.hpp"

namespace veltrane {

struct ExtendedString {
    std::string_view name;
    std::optional<std::string_view> value;  // none when absent or cancelled
};

// The capabilities of an entry, as views into the bytes it was read from.
struct TerminfoEntry {
    std::array<bool, terminfoBooleanNames.size()> booleans{};  // by standard index
    std::array<std::optional<std::string_view>, terminfoStringNames.size()> strings{};
    std::vector<ExtendedString> extendedStrings;  // in the entry's order
};

// The entry in `bytes`, or nothing when they are no readable entry: a
// wrong magic, counts beyond the format's limits, an offset that points
// nowhere, a section cut short.
std::optional<TerminfoEntry> parseTerminfoEntry(std::string_view bytes);

// A string capability by its name, standard (kich1) or extended (kLFT5, Ss);
// nothing when the entry lacks it or cancels it.
std::optional<std::string_view> terminfoString(const TerminfoEntry& entry, std::string_view name);

// A standard boolean capability by its name (bce).
bool terminfoFlag(const TerminfoEntry& entry, std::string_view name);

// What the host asks of an entry: the strings of describedStringNames() it
// has, and bce.
TerminalDescription describeTerminfoEntry(const TerminfoEntry& entry);
// The same from an entry's bytes; not found when they are no readable entry.
TerminalDescription describeTerminfoEntry(std::string_view bytes);

}  // namespace veltrane
