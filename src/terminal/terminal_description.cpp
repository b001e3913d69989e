// A terminal's description to key rows. The names follow terminfo: plain
// keys (kich1, khome, kf5), the shifted ones of the standard set (kIC, kHOM,
// kri), and the extended names ncurses gives modified keys, a base name and
// the xterm modifier parameter (kLFT5 is Ctrl+Left, kDC3 Alt+Delete).
#include "terminal/terminal_description.hpp"

#include <algorithm>
#include <string>

namespace veltrane {
namespace {

struct KeyName {
    std::string_view name;
    NamedKey named;
    Modifiers modifiers = noModifiers;
};

constexpr KeyName plainKeys[] = {
    {"kich1", NamedKey::insert}, {"kdch1", NamedKey::del},     {"khome", NamedKey::home},
    {"kend", NamedKey::end},     {"kpp", NamedKey::pageUp},    {"knp", NamedKey::pageDown},
    {"kcuu1", NamedKey::up},     {"kcud1", NamedKey::down},    {"kcub1", NamedKey::left},
    {"kcuf1", NamedKey::right},  {"kcbt", NamedKey::shiftTab},
    // The standard set's shifted keys.
    {"kIC", NamedKey::insert, shiftHeld},  {"kDC", NamedKey::del, shiftHeld},
    {"kHOM", NamedKey::home, shiftHeld},   {"kEND", NamedKey::end, shiftHeld},
    {"kPRV", NamedKey::pageUp, shiftHeld}, {"kNXT", NamedKey::pageDown, shiftHeld},
    {"kri", NamedKey::up, shiftHeld},      {"kind", NamedKey::down, shiftHeld},
    {"kLFT", NamedKey::left, shiftHeld},   {"kRIT", NamedKey::right, shiftHeld},
    // Extended: Shift+Up and Shift+Down under their own names too.
    {"kUP", NamedKey::up, shiftHeld},      {"kDN", NamedKey::down, shiftHeld},
};

// Bases of the extended names that take a modifier parameter from 3 (Alt)
// to 8 (Shift+Alt+Ctrl).
struct ModifiedBase {
    std::string_view base;
    NamedKey named;
};
constexpr ModifiedBase modifiedBases[] = {
    {"kUP", NamedKey::up},     {"kDN", NamedKey::down},  {"kLFT", NamedKey::left},   {"kRIT", NamedKey::right},
    {"kHOM", NamedKey::home},  {"kEND", NamedKey::end},  {"kIC", NamedKey::insert},  {"kDC", NamedKey::del},
    {"kPRV", NamedKey::pageUp}, {"kNXT", NamedKey::pageDown},
};
constexpr unsigned firstModifierParameter = 3, lastModifierParameter = 8;

// Only F1 to F12: what kf13 and later mean differs from one terminal to the
// next (shifted keys on one, further keys on another).
constexpr int functionKeys = 12;

struct NamedRow {
    std::string name;
    NamedKey named;
    Modifiers modifiers = noModifiers;
};

std::vector<NamedRow> keyNames() {
    std::vector<NamedRow> rows;
    for (const KeyName& plain : plainKeys)
        rows.push_back({std::string(plain.name), plain.named, plain.modifiers});
    for (int number = 1; number <= functionKeys; ++number)
        rows.push_back({"kf" + std::to_string(number), functionKey(number)});
    for (const ModifiedBase& base : modifiedBases)
        for (unsigned parameter = firstModifierParameter; parameter <= lastModifierParameter; ++parameter)
            rows.push_back({std::string(base.base) + std::to_string(parameter), base.named, parameter - 1});
    return rows;
}

const std::vector<NamedRow>& keyRows() {
    static const std::vector<NamedRow> rows = keyNames();
    return rows;
}

// The cursor's controls: shape (Ss, Se) and colour (Cs, Cr).
constexpr std::string_view cursorControlNames[] = {"Ss", "Se", "Cs", "Cr"};

}  // namespace

const std::vector<std::string>& describedStringNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const NamedRow& row : keyRows()) all.push_back(row.name);
        for (std::string_view name : cursorControlNames) all.emplace_back(name);
        return all;
    }();
    return names;
}

const std::string* describedString(const TerminalDescription& description, std::string_view name) {
    for (const DescribedString& entry : description.strings)
        if (entry.name == name) return &entry.value;
    return nullptr;
}

DescribedKeys describedKeys(const TerminalDescription& description) {
    DescribedKeys keys;
    if (!description.found) return keys;
    for (const NamedRow& row : keyRows()) {
        const std::string* bytes = describedString(description, row.name);
        if (bytes == nullptr || bytes->size() < 2 || (*bytes)[0] != '\x1b') continue;
        const bool known = std::any_of(keys.begin(), keys.end(), [&](const DescribedKey& k) { return k.bytes == *bytes; });
        if (!known) keys.push_back({*bytes, row.named, row.modifiers});
    }
    return keys;
}

}  // namespace veltrane
