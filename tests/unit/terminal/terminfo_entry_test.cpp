// Compiled terminfo entries made by hand: both magics, the extended
// section and its alignment, absent and cancelled values, and entries that
// are cut short or point outside themselves.
#include "terminal/terminfo_entry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace veltrane {
namespace {

// Octal, as is usual for these magics: 0432 is 0x011A and 01036 is 0x021E. The magic sets the
// width of numbers, 16 bits for legacy and 32 for wideNumbers; offsets and counts stay 16 bits in
// both.
constexpr int legacy = 0432, wideNumbers = 01036;

// A capability's value, or the offset that stands for its lack.
struct Cap {
    std::optional<std::string> value;
    // Used just when value is empty, and written in place of the offset.
    int missing = -1;  // -1 absent, -2 cancelled
};
Cap is(std::string value) { return {std::move(value)}; }
const Cap absent{std::nullopt, -1};
const Cap cancelled{std::nullopt, -2};

// A default Spec gives a small legacy entry with names and nothing else. Tests fill in what they
// need, and compiled() turns it into bytes, adding the extended section when any of the three
// extended lists has something in it.
struct Spec {
    int magic = legacy;
    std::string names = "test|an entry made by hand";
    // Each value is written as a single byte, so a cancelled flag has to be given as -2 cut down
    // to 8 bits.
    std::vector<int> booleans;      // standard, by index
    int numbers = 0;                // standard, each written as 80
    std::vector<Cap> strings;       // standard, by index
    std::vector<std::string> extendedBooleans, extendedNumbers;
    std::vector<std::pair<std::string, Cap>> extendedStrings;
};

// Low byte first, whatever the host's own byte order. Negative values come out in two's
// complement: -1 becomes FF FF and -2 becomes FE FF.
void put16(std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
// The value 80 is written as 50 00, with 00 00 after it under the wide magic. In a legacy entry
// the upper half is dropped, so 70000 (0x11170) is stored there as 0x1170.
void putNumber(std::string& out, int magic, int value) {
    put16(out, value);
    if (magic == wideNumbers) put16(out, value >> 16);
}
// Takes the length whose parity matters, not the whole output: what precedes that part is already
// even, so its own length decides whether a NUL is needed before the next 16-bit value.
void pad(std::string& out, std::size_t length) {
    if (length % 2 != 0) out += '\0';
}
// Offsets into `table` for the values, which are appended to it.
std::string offsetsOf(const std::vector<Cap>& caps, std::string& table) {
    std::string offsets;
    for (const Cap& cap : caps) {
        // The offset is the table's size before the value is appended, so the two lines must keep
        // this order. For an absent capability followed by "ab", the offsets are -1 and 0 and the
        // table is "ab" with its NUL.
        put16(offsets, cap.value ? static_cast<int>(table.size()) : cap.missing);
        if (cap.value) table += *cap.value + '\0';
    }
    return offsets;
}

// The entry's bytes as tic writes them.
std::string compiled(const Spec& spec) {
    std::string table;
    // Built before the header, because the header has to state the size of the finished table.
    const std::string offsets = offsetsOf(spec.strings, table);
    std::string out;
    put16(out, spec.magic);
    put16(out, static_cast<int>(spec.names.size() + 1));
    put16(out, static_cast<int>(spec.booleans.size()));
    put16(out, spec.numbers);
    put16(out, static_cast<int>(spec.strings.size()));
    put16(out, static_cast<int>(table.size()));
    out += spec.names + '\0';
    for (const int flag : spec.booleans) out += static_cast<char>(flag);
    // The 12-byte header is even, so names plus booleans settle the alignment of the numbers that
    // follow.
    pad(out, spec.names.size() + 1 + spec.booleans.size());
    for (int i = 0; i < spec.numbers; ++i) putNumber(out, spec.magic, 80);
    out += offsets + table;
    // Stops right after the string table, without padding. The tests use the size of such an entry
    // to find where the standard part of a full one ends.
    if (spec.extendedBooleans.empty() && spec.extendedNumbers.empty() && spec.extendedStrings.empty()) return out;
    pad(out, table.size());
    std::vector<Cap> values;
    for (const auto& [name, cap] : spec.extendedStrings) values.push_back(cap);
    std::string extendedTable;
    const std::string valueOffsets = offsetsOf(values, extendedTable);
    // The extended table holds the values first and the names after them. Name offsets count from
    // this point, not from the start of the table.
    const std::size_t namesStart = extendedTable.size();
    std::string nameOffsets;
    // Names go in the order booleans, numbers, strings, the same order as the values, since
    // position is all that ties a name to its value.
    std::vector<std::string> names = spec.extendedBooleans;
    names.insert(names.end(), spec.extendedNumbers.begin(), spec.extendedNumbers.end());
    for (const auto& [name, cap] : spec.extendedStrings) names.push_back(name);
    for (const std::string& name : names) {
        put16(nameOffsets, static_cast<int>(extendedTable.size() - namesStart));
        extendedTable += name + '\0';
    }
    // Absent and cancelled strings put nothing into the table, so they are left out here although
    // their names still count. The full entry has four values and eight names, giving 12 in the
    // header.
    const int valued = static_cast<int>(std::count_if(values.begin(), values.end(), [](const Cap& c) { return c.value.has_value(); }));
    put16(out, static_cast<int>(spec.extendedBooleans.size()));
    put16(out, static_cast<int>(spec.extendedNumbers.size()));
    put16(out, static_cast<int>(spec.extendedStrings.size()));
    put16(out, valued + static_cast<int>(names.size()));
    put16(out, static_cast<int>(extendedTable.size()));
    for (std::size_t i = 0; i < spec.extendedBooleans.size(); ++i) out += '\1';
    pad(out, spec.extendedBooleans.size());
    // 70000 does not fit into 16 bits, so it tells the two number widths apart.
    for (std::size_t i = 0; i < spec.extendedNumbers.size(); ++i) putNumber(out, spec.magic, 70000);
    return out + valueOffsets + nameOffsets + extendedTable;
}

// An unknown name gives the length of the list rather than an error, so callers have to pass names
// that are in it.
std::size_t standardIndex(std::string_view name) {
    return static_cast<std::size_t>(std::find(terminfoStringNames.begin(), terminfoStringNames.end(), name) -
                                    terminfoStringNames.begin());
}

// Standard strings up to and including the named ones, the others absent.
std::vector<Cap> standard(std::vector<std::pair<std::string, Cap>> named) {
    std::size_t count = 0;
    // Sizes the array to reach the highest named index. Trailing strings are simply not there,
    // which is how an entry can end before capabilities such as box1.
    for (const auto& [name, cap] : named) count = std::max(count, standardIndex(name) + 1);
    std::vector<Cap> strings(count, absent);
    for (const auto& [name, cap] : named) strings[standardIndex(name)] = cap;
    return strings;
}

// bce has index 28, so 29 flags are the fewest that reach it. Flags after it, such as OTxr, lie
// past the end of the array.
std::vector<int> bceSet() {
    std::vector<int> flags(29, 0);
    flags[28] = 1;
    return flags;
}

// A full entry: odd names and booleans (padding), an odd standard string
// table (padding before the extended header), an odd extended boolean count.
Spec fullSpec(int magic) {
    Spec spec;
    spec.magic = magic;
    spec.names = "pad|yes";  // 8 bytes with its NUL, and 29 booleans: padding
    spec.booleans = bceSet();
    spec.numbers = 3;
    // The four values take 5, 4, 5 and 17 bytes with their NULs, 31 in all. That odd total is what
    // forces the padding before the extended header, and a cancelled kdch1 adds nothing to it.
    spec.strings = standard({{"kich1", is("\x1b[2~")}, {"kcuu1", is("\x1bOA")}, {"kdch1", cancelled},
                             {"khome", is("\x1b[1~")}, {"cup", is("\x1b[%i%p1%d;%p2%dH")}});
    spec.extendedBooleans = {"AX"};
    spec.extendedNumbers = {"U8"};
    spec.extendedStrings = {{"kLFT5", is("\x1b[1;5D")}, {"kUP5", absent}, {"Ss", is("\x1b[%p1%d q")},
                            {"kDN5", cancelled}, {"Se", is("\x1b[2 q")}, {"XM", is("\x1b[?1006;1000%?%p1%{1}%=%th%el%;")}};
    return spec;
}

// Makes a missing string comparable in one EXPECT_EQ. The marker also differs from an empty value,
// which would come back as an empty string.
std::string value(const TerminalDescription& description, std::string_view name) {
    const std::string* found = describedString(description, name);
    return found == nullptr ? "(none)" : *found;
}

// The description holds six strings: kich1, kcuu1, khome, kLFT5, Ss and Se. cup and XM are in the
// entry too but are not among the names asked for, and kdch1, kUP5 and kDN5 have no value.
TEST(TerminfoEntry, BothMagicsReadTheSameCapabilities) {
    for (const int magic : {legacy, wideNumbers}) {
        // The two names differ by one byte to cover both alignments: 8 bytes with the NUL plus 29
        // booleans is 37 and needs padding, while 7 plus 29 is 36 and does not.
        for (const std::string names : {"pad|yes", "pad|no"}) {
            Spec spec = fullSpec(magic);
            spec.names = names;
            const TerminalDescription description = describeTerminfoEntry(compiled(spec));
            ASSERT_TRUE(description.found) << magic << " " << names;
            EXPECT_EQ(value(description, "kich1"), "\x1b[2~");
            EXPECT_EQ(value(description, "kcuu1"), "\x1bOA");
            EXPECT_EQ(value(description, "khome"), "\x1b[1~");
            EXPECT_EQ(value(description, "kdch1"), "(none)");  // cancelled
            EXPECT_EQ(value(description, "kLFT5"), "\x1b[1;5D");
            EXPECT_EQ(value(description, "kUP5"), "(none)");  // absent
            EXPECT_EQ(value(description, "kDN5"), "(none)");  // cancelled
            EXPECT_EQ(value(description, "Ss"), "\x1b[%p1%d q");
            EXPECT_EQ(value(description, "Se"), "\x1b[2 q");
            EXPECT_TRUE(description.erasesInBackground);
            // Nothing else: only what the entry has.
            EXPECT_EQ(description.strings.size(), 6u);
        }
    }
}

TEST(TerminfoEntry, AnyStringIsReadByName) {
    const std::string bytes = compiled(fullSpec(wideNumbers));
    // Goes to the parsed entry directly, without the selection of names that describeTerminfoEntry
    // makes, so cup and XM can be read here.
    const std::optional<TerminfoEntry> entry = parseTerminfoEntry(bytes);
    ASSERT_TRUE(entry);
    EXPECT_EQ(terminfoString(*entry, "cup"), "\x1b[%i%p1%d;%p2%dH");  // standard, asked for by no one
    EXPECT_EQ(terminfoString(*entry, "XM"), "\x1b[?1006;1000%?%p1%{1}%=%th%el%;");  // extended, the same
    EXPECT_EQ(terminfoString(*entry, "kUP5"), std::nullopt);
    EXPECT_EQ(terminfoString(*entry, "AX"), std::nullopt);   // a boolean's name
    EXPECT_EQ(terminfoString(*entry, "box1"), std::nullopt); // past the entry's strings
    EXPECT_EQ(terminfoString(*entry, "nosuch"), std::nullopt);
    EXPECT_TRUE(terminfoFlag(*entry, "bce"));
    // am lies within the stored flags but is zero, unlike OTxr below, which is not stored. Both
    // must read as false.
    EXPECT_FALSE(terminfoFlag(*entry, "am"));
    EXPECT_FALSE(terminfoFlag(*entry, "OTxr"));  // past the entry's booleans
}

// Checks the parser against literal bytes, so that a mistake shared by compiled() and the parser
// cannot hide. The first literal is 12 bytes of header, 2 of names, 2 of offset and 3 of table, 19
// in all; the length is passed because the data contains NULs.
TEST(TerminfoEntry, BytesWrittenByHandMatchTheFormat) {
    // Magic 0432, names "x", no booleans or numbers, one string (cbt) "ab".
    const std::string bytes("\x1a\x01\x02\x00\x00\x00\x00\x00\x01\x00\x03\x00x\0\x00\x00" "ab\0", 19);
    const std::optional<TerminfoEntry> entry = parseTerminfoEntry(bytes);
    ASSERT_TRUE(entry);
    EXPECT_EQ(terminfoString(*entry, "cbt"), "ab");
    // The same with an extended section: one string "Ss" = "q".
    std::string extended = bytes;
    extended += std::string("\0", 1);  // the table's odd length
    // The counts are no booleans, no numbers, one string, two table items and five table bytes.
    // Then come the value offset 0 for "q" and the name offset 0, which counts from after the
    // values and so lands on "Ss".
    extended += std::string("\x00\x00\x00\x00\x01\x00\x02\x00\x05\x00" "\x00\x00\x00\x00" "q\0Ss\0", 19);
    const std::optional<TerminfoEntry> withExtended = parseTerminfoEntry(extended);
    ASSERT_TRUE(withExtended);
    EXPECT_EQ(terminfoString(*withExtended, "Ss"), "q");
    EXPECT_EQ(terminfoString(*withExtended, "cbt"), "ab");
}

TEST(TerminfoEntry, EveryCutIsReadSafely) {
    for (const int magic : {legacy, wideNumbers}) {
        const std::string bytes = compiled(fullSpec(magic));
        // The same entry without its extended lists, built just to learn where the standard part
        // ends.
        Spec standardOnly = fullSpec(magic);
        standardOnly.extendedBooleans.clear();
        standardOnly.extendedNumbers.clear();
        standardOnly.extendedStrings.clear();
        const std::size_t standardEnd = compiled(standardOnly).size();
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            const TerminalDescription description = describeTerminfoEntry(std::string_view(bytes).substr(0, length));
            // Any cut inside the standard part must refuse the entry. From its end on, the entry
            // may still be accepted while the padding byte and 10-byte extended header are
            // incomplete; once that header is whole, a cut must be refused.
            if (length < standardEnd) {
                EXPECT_FALSE(description.found) << magic << " cut at " << length;
            } else if (description.found) {
                // Only before the extended header is whole: the standard part alone.
                EXPECT_LT(length, standardEnd + 1 + 10) << magic << " cut at " << length;
                EXPECT_EQ(value(description, "kich1"), "\x1b[2~");
                // Ss sits in the extended section, so an accepted cut must not show it.
                EXPECT_EQ(value(description, "Ss"), "(none)");
            }
        }
    }
}

// Damage done to a good entry at a byte offset.
struct Damage {
    const char* what;
    // SIZE_MAX stands for the slot of kich1's own offset, whose position depends on the
    // capability's index and is worked out in the test body.
    std::size_t at;         // offset of the 16-bit value to replace
    int replacement;
    bool found;             // still an entry
    // Compared just when found is true, so the refused rows leave it empty.
    const char* kich1;      // what kich1 then reads
    friend void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.what; }
};

class DamagedEntry : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedEntry, IsRefusedOrReadWithinItself) {
    const Damage& damage = GetParam();
    Spec spec;
    spec.names = "t";  // two bytes, no booleans or numbers: the offsets come next
    spec.strings = standard({{"kich1", is("\x1b[2~")}});
    std::string bytes = compiled(spec);
    // 12 bytes of header and 2 for "t" with its NUL. The sum is even and there are no booleans or
    // numbers, so the string offsets start right here with no padding.
    const std::size_t offsets = 12 + 2;
    const std::size_t at = damage.at == SIZE_MAX ? offsets + 2 * standardIndex("kich1") : damage.at;
    // Overwrites both bytes, low one first, in the same layout as put16.
    bytes[at] = static_cast<char>(damage.replacement & 0xFF);
    bytes[at + 1] = static_cast<char>((damage.replacement >> 8) & 0xFF);
    const TerminalDescription description = describeTerminfoEntry(bytes);
    EXPECT_EQ(description.found, damage.found);
    if (description.found) {
        EXPECT_EQ(value(description, "kich1"), damage.kich1);
    }
}

// The undamaged table is 5 bytes long and kich1 starts at 0. So offset 1 reads "[2~", offset 5 is
// the first one outside the table and refuses the entry, and 0x7000, far beyond, leaves just kich1
// absent. The counts 45, 40 and 415 are each one more than the 44 booleans, 39 numbers and 414
// strings terminfo defines.
INSTANTIATE_TEST_SUITE_P(
    Offsets, DamagedEntry,
    ::testing::Values(Damage{"wrong magic", 0, 0x011B, false, ""},
                      Damage{"negative name size", 2, -5, false, ""},
                      Damage{"more booleans than there are", 4, 45, false, ""},
                      Damage{"more numbers than there are", 6, 40, false, ""},
                      Damage{"more strings than there are", 8, 415, false, ""},
                      Damage{"a table longer than the file", 10, 0x7000, false, ""},
                      Damage{"kich1 past the table", SIZE_MAX, 0x7000, true, "(none)"},
                      Damage{"kich1 at the table's end", SIZE_MAX, 5, false, ""},
                      Damage{"kich1 below -2", SIZE_MAX, -3, false, ""},
                      Damage{"kich1 cancelled", SIZE_MAX, -2, true, "(none)"},
                      Damage{"kich1 inside its own value", SIZE_MAX, 1, true, "[2~"}),
    [](const auto& info) {
        std::string name;
        // Replaces whatever a test name may not contain: "kich1 below -2" becomes kich1_below__2.
        // Labels have to stay distinct after this.
        for (const char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(TerminfoEntry, AStringWithoutItsEndIsAbsent) {
    Spec spec;
    spec.strings = standard({{"kich1", is("\x1b[2~")}});
    std::string bytes = compiled(spec);
    // With no extended section the last byte of the entry is the NUL that ends kich1. Losing it
    // costs that one string, while the entry itself still counts as found.
    bytes.back() = 'x';  // the table's last NUL
    const TerminalDescription description = describeTerminfoEntry(bytes);
    EXPECT_TRUE(description.found);
    EXPECT_EQ(value(description, "kich1"), "(none)");
}

TEST(TerminfoEntry, BrokenExtendedNamesRefuseTheEntry) {
    Spec spec = fullSpec(legacy);
    // A string with a value but an empty name cannot be asked for, and the whole entry is refused
    // rather than that string skipped.
    spec.extendedStrings = {{"", is("x")}};
    EXPECT_FALSE(describeTerminfoEntry(compiled(spec)).found);
    // Counts beyond the format's limit.
    spec = fullSpec(legacy);
    std::string bytes = compiled(spec);
    Spec standardOnly = fullSpec(legacy);
    standardOnly.extendedBooleans.clear();
    standardOnly.extendedNumbers.clear();
    standardOnly.extendedStrings.clear();
    // The table's 31 bytes are odd, so one padding byte stands between the end of the standard
    // part and the extended header.
    const std::size_t header = compiled(standardOnly).size() + 1;  // after the table's padding
    // Bytes 4 and 5 of the extended header are the string count, low byte first. At two bytes
    // each, 2048 value offsets already take 4096 bytes, before the name offsets are added.
    bytes[header + 4] = '\x00';
    bytes[header + 5] = '\x08';  // 2048 strings: more than 4096 bytes of offsets
    EXPECT_FALSE(describeTerminfoEntry(bytes).found);
    // An all-zero extended header is no extended section.
    bytes = compiled(standardOnly) + std::string(11, '\0');
    // The 11 zero bytes are the padding byte and a 10-byte header with all five counts at zero.
    EXPECT_TRUE(describeTerminfoEntry(bytes).found);
}

TEST(TerminfoEntry, TheFirstOfTwoEqualExtendedNamesCounts) {
    Spec spec;
    // Ss has its absent copy first, so the later value must not fill in for it; Se shows the same
    // rule with two real values.
    spec.extendedStrings = {{"Ss", absent}, {"Ss", is("second")}, {"Se", is("first")}, {"Se", is("second")}};
    const TerminalDescription description = describeTerminfoEntry(compiled(spec));
    EXPECT_EQ(value(description, "Ss"), "(none)");
    EXPECT_EQ(value(description, "Se"), "first");
}

TEST(TerminfoEntry, GenericAndHardCopyEntriesDescribeNoScreen) {
    // Each flag is tried alone, first set and then cancelled, to show that either is enough to
    // refuse the entry and that the stored value matters, not merely a nonzero byte.
    for (const std::size_t flag : {6u, 7u}) {  // gn, hc
        Spec spec;
        // Eight flags reach index 7, the higher of the two. The assignment also clears what an
        // earlier use might have left.
        spec.booleans.assign(8, 0);
        spec.booleans[flag] = 1;
        spec.strings = standard({{"kich1", is("\x1b[2~")}});
        EXPECT_FALSE(describeTerminfoEntry(compiled(spec)).found) << terminfoBooleanNames[flag];
        // As one byte, -2 is 0xFE. Reading any nonzero byte as set would wrongly refuse this
        // entry.
        spec.booleans[flag] = -2 & 0xFF;  // cancelled: not set
        EXPECT_TRUE(describeTerminfoEntry(compiled(spec)).found) << terminfoBooleanNames[flag];
    }
}

}  // namespace
}  // namespace veltrane
