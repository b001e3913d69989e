// A compiled entry is a header of six little-endian 16-bit counts, then the
// names, the booleans (a byte each), a padding byte when those two end on an
// odd offset, the numbers (2 bytes each, or 4 with magic 01036), the string
// offsets (16-bit, into the string table) and the string table. An extended
// section may follow, itself aligned to an even offset: a header of five
// counts, its booleans, padding, its numbers, the offsets of its string
// values and then of all its names, and one table holding the values and,
// after the last value, the names. Offset -1 is an absent capability, -2 a
// cancelled one. The limits and the rules for odd offsets are ncurses' own,
// so that an entry reads the same as through its library.
#include "terminal/terminfo_entry.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace veltrane {
namespace {

constexpr int legacyMagic = 0432;
constexpr int wideNumbersMagic = 01036;
// The largest entry of each format: counts and tables at or beyond them are no entry.
constexpr int legacyLimit = 4096;
constexpr int wideNumbersLimit = 32768;

int shortAt(std::string_view bytes, std::size_t index) {
    const auto low = static_cast<unsigned char>(bytes[2 * index]);
    const auto high = static_cast<unsigned char>(bytes[2 * index + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
}

// Reads the sections in order; a section cut short is no entry.
struct Sections {
    std::string_view bytes;
    std::size_t at = 0;

    std::optional<std::string_view> take(int count) {
        if (count < 0 || static_cast<std::size_t>(count) > bytes.size() - at) return std::nullopt;
        const std::string_view taken = bytes.substr(at, static_cast<std::size_t>(count));
        at += taken.size();
        return taken;
    }
    // After a section of odd length, one byte keeps what follows on an even offset.
    void align(int length) {
        if (length % 2 != 0 && at < bytes.size()) ++at;
    }
};

// A string at an offset into a table. Absent, cancelled, past the table or
// not ended inside it reads as no string; any other negative offset, or one
// at the table's very end, makes the whole entry unreadable.
struct TableString {
    bool readable = true;
    std::optional<std::string_view> value;
};

TableString stringAt(int offset, std::string_view table) {
    const int size = static_cast<int>(table.size());
    if (offset == -1 || offset == -2 || offset > size) return {};
    if (offset < 0 || offset == size) return {false, std::nullopt};
    const std::string_view rest = table.substr(static_cast<std::size_t>(offset));
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) return {};
    return {true, rest.substr(0, end)};
}

// The extended section, when there is one; false when it is unreadable.
bool readExtended(Sections& in, int numberSize, int limit, TerminfoEntry& entry) {
    const std::optional<std::string_view> header = in.take(10);
    if (!header) return true;  // none
    int counts[5];
    bool any = false;
    for (std::size_t i = 0; i < 5; ++i) {
        counts[i] = shortAt(*header, i);
        any = any || counts[i] > 0;
    }
    if (!any) return true;  // an empty header is none either
    const auto [booleans, numbers, strings, items, tableSize] = counts;
    const int names = booleans + numbers + strings;
    if (booleans < 0 || numbers < 0 || strings < 0 || items < 0 || tableSize < 0 || names >= limit / 2 ||
        items >= limit || tableSize >= limit || strings + names >= limit / 2)
        return false;
    if (!in.take(booleans)) return false;
    in.align(booleans);
    if (!in.take(numbers * numberSize)) return false;
    const std::optional<std::string_view> offsets = in.take((strings + names) * 2);
    const std::optional<std::string_view> table = in.take(tableSize);
    if (!offsets || !table) return false;

    // The names follow the values that are there, each with its NUL.
    std::size_t valuesLength = 0;
    entry.extendedStrings.resize(static_cast<std::size_t>(strings));
    for (std::size_t i = 0; i < entry.extendedStrings.size(); ++i) {
        const TableString value = stringAt(shortAt(*offsets, i), *table);
        if (!value.readable) return false;
        entry.extendedStrings[i].value = value.value;
        if (value.value) valuesLength += value.value->size() + 1;
    }
    const std::string_view nameTable = table->substr(std::min(valuesLength, table->size()));
    const std::size_t firstStringName = static_cast<std::size_t>(strings) + booleans + numbers;
    for (std::size_t i = static_cast<std::size_t>(strings); i < static_cast<std::size_t>(strings + names); ++i) {
        // Every capability has a name: one missing or empty is a broken entry.
        const TableString name = stringAt(shortAt(*offsets, i), nameTable);
        if (!name.readable || !name.value || name.value->empty()) return false;
        if (i >= firstStringName) entry.extendedStrings[i - firstStringName].name = *name.value;
    }
    return true;
}

// The standard string names sorted, each with its index, for looking names up.
constexpr auto sortedStringNames = [] {
    std::array<std::pair<std::string_view, std::size_t>, terminfoStringNames.size()> sorted{};
    for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = {terminfoStringNames[i], i};
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}();

std::optional<std::size_t> standardStringIndex(std::string_view name) {
    const auto found = std::lower_bound(sortedStringNames.begin(), sortedStringNames.end(), name,
                                        [](const auto& entry, std::string_view wanted) { return entry.first < wanted; });
    if (found == sortedStringNames.end() || found->first != name) return std::nullopt;
    return found->second;
}

}  // namespace

std::optional<TerminfoEntry> parseTerminfoEntry(std::string_view bytes) {
    Sections in{bytes};
    const std::optional<std::string_view> header = in.take(12);
    if (!header) return std::nullopt;
    const int magic = shortAt(*header, 0);
    if (magic != legacyMagic && magic != wideNumbersMagic) return std::nullopt;
    const int numberSize = magic == legacyMagic ? 2 : 4;
    const int limit = magic == legacyMagic ? legacyLimit : wideNumbersLimit;
    const int nameSize = shortAt(*header, 1), booleans = shortAt(*header, 2), numbers = shortAt(*header, 3),
              strings = shortAt(*header, 4), tableSize = shortAt(*header, 5);
    if (nameSize < 0 || booleans < 0 || numbers < 0 || strings < 0 || tableSize < 0 ||
        booleans > static_cast<int>(terminfoBooleanNames.size()) || numbers > terminfoNumberCount ||
        strings > static_cast<int>(terminfoStringNames.size()) || strings * 2 >= limit)
        return std::nullopt;

    TerminfoEntry entry;
    if (!in.take(nameSize)) return std::nullopt;
    const std::optional<std::string_view> flags = in.take(booleans);
    if (!flags) return std::nullopt;
    // A flag is set by a positive byte; a cancelled one (-2) is unset.
    for (std::size_t i = 0; i < flags->size(); ++i) entry.booleans[i] = static_cast<signed char>((*flags)[i]) > 0;
    in.align(nameSize + booleans);
    if (!in.take(numbers * numberSize)) return std::nullopt;
    const std::optional<std::string_view> offsets = in.take(strings * 2);
    const std::optional<std::string_view> table = in.take(tableSize);
    if (!offsets || !table) return std::nullopt;
    for (std::size_t i = 0; i < static_cast<std::size_t>(strings); ++i) {
        const TableString value = stringAt(shortAt(*offsets, i), *table);
        if (!value.readable) return std::nullopt;
        entry.strings[i] = value.value;
    }
    in.align(tableSize);
    if (!readExtended(in, numberSize, limit, entry)) return std::nullopt;
    return entry;
}

std::optional<std::string_view> terminfoString(const TerminfoEntry& entry, std::string_view name) {
    // A standard name is only ever the standard capability; the first
    // extended one of a name is the one read.
    if (const std::optional<std::size_t> index = standardStringIndex(name)) return entry.strings[*index];
    for (const ExtendedString& extended : entry.extendedStrings)
        if (extended.name == name) return extended.value;
    return std::nullopt;
}

bool terminfoFlag(const TerminfoEntry& entry, std::string_view name) {
    const auto found = std::find(terminfoBooleanNames.begin(), terminfoBooleanNames.end(), name);
    return found != terminfoBooleanNames.end() && entry.booleans[static_cast<std::size_t>(found - terminfoBooleanNames.begin())];
}

TerminalDescription describeTerminfoEntry(const TerminfoEntry& entry) {
    TerminalDescription description;
    // A generic line type (gn) or a hard-copy terminal (hc) describes no
    // screen: ncurses' setupterm refuses them, and so does the host.
    if (terminfoFlag(entry, "gn") || terminfoFlag(entry, "hc")) return description;
    description.found = true;
    // Extended names sorted once (the first of equal names first), for the many looked up.
    std::vector<const ExtendedString*> extended;
    extended.reserve(entry.extendedStrings.size());
    for (const ExtendedString& item : entry.extendedStrings) extended.push_back(&item);
    std::stable_sort(extended.begin(), extended.end(), [](const auto* a, const auto* b) { return a->name < b->name; });
    for (const std::string& name : describedStringNames()) {
        std::optional<std::string_view> value;
        if (const std::optional<std::size_t> index = standardStringIndex(name)) {
            value = entry.strings[*index];
        } else {
            const auto found = std::lower_bound(extended.begin(), extended.end(), std::string_view(name),
                                                [](const auto* item, std::string_view wanted) { return item->name < wanted; });
            if (found != extended.end() && (*found)->name == name) value = (*found)->value;
        }
        if (value) description.strings.push_back({name, std::string(*value)});
    }
    description.erasesInBackground = terminfoFlag(entry, "bce");
    return description;
}

TerminalDescription describeTerminfoEntry(std::string_view bytes) {
    const std::optional<TerminfoEntry> entry = parseTerminfoEntry(bytes);
    return entry ? describeTerminfoEntry(*entry) : TerminalDescription{};
}

}  // namespace veltrane
