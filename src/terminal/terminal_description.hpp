#pragma once
// What a terminal's description (its terminfo entry) says about it, as far
// as the host uses it, and the key rows it gives. The platform reads the
// entry; everything decided from it is here, free of I/O.
#include <string>
#include <string_view>
#include <vector>

#include "terminal/pc_key_forms.hpp"

namespace veltrane {

struct DescribedString {
    std::string name;   // the capability's terminfo name: kich1, kLFT5, Ss
    std::string value;  // its bytes, parameters left unexpanded
};

struct TerminalDescription {
    bool found = false;                   // an entry for the terminal was read
    std::vector<DescribedString> strings; // of the names in describedStringNames(), those the entry has
    bool erasesInBackground = false;      // bce
};

// The string capabilities the host asks a description for: the key strings
// (plain, shifted and the extended modified forms) and the cursor controls.
const std::vector<std::string>& describedStringNames();

// The value of a string capability; nullptr when the entry lacks it.
const std::string* describedString(const TerminalDescription& description, std::string_view name);

// One key the description says the terminal sends: an escape sequence and
// the PC key it stands for.
struct DescribedKey {
    std::string bytes;
    NamedKey named;
    Modifiers modifiers = noModifiers;
};
using DescribedKeys = std::vector<DescribedKey>;

// The keys of a description, one row per distinct sequence (a sequence named
// for two keys keeps the first name asked for). Only sequences that begin
// with ESC: single bytes mean the same on every terminal. Entries name what
// keys send in keypad-transmit mode, which the program never enters (there
// xterm and rxvt send keypad Enter and + as SS3 M and SS3 k, and VTE has no
// such mode): the forms sent outside it stay in the built-in rows.
DescribedKeys describedKeys(const TerminalDescription& description);

}  // namespace veltrane
