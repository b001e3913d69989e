// The entry reader against ncurses' own library, for every entry installed
// under /usr/share/terminfo and /lib/terminfo: whether it is found, every
// standard string, every extended string by name, bce, and every name the
// host asks for. Each folder is put first in the search (TERMINFO), so the
// file read is the one listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "terminal/terminfo_entry.hpp"
#include "platform/posix/terminal_description_reader.hpp"

// Last: the terminfo header defines a macro for every capability name.
#include <term.h>

namespace veltrane {
namespace {

// When found is false the other members keep their defaults and say nothing about the entry.
struct Libtinfo {
    bool found = false;
    std::map<std::string, std::string> strings;  // every string the entry has, standard and extended
    bool bce = false;
};

// tigetstr answers null for a string the entry lacks and -1 for a name that is no string
// capability; both become nullopt, while an empty string stays a value. The text is copied because
// it belongs to the current terminal, which the caller frees.
std::optional<std::string> tinfoString(const char* name) {
    const char* value = ::tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return std::nullopt;
    return std::string(value);
}

Libtinfo readThroughLibtinfo(const std::string& name) {
    Libtinfo read;
    int status = 0;
    // With a status pointer given, setupterm returns its failure here; without one it would print
    // a message and end the test process.
    if (::setupterm(name.c_str(), -1, &status) != 0 || status != 1) {
        // A refused entry can still leave a current terminal behind, which is freed before the
        // next name is tried.
        if (cur_term != nullptr) ::del_curterm(cur_term);
        return read;
    }
    read.found = true;
    for (int i = 0; strnames[i] != nullptr; ++i)
        if (const auto value = tinfoString(strnames[i])) read.strings[strnames[i]] = *value;
    const TERMTYPE& type = cur_term->type;
    for (int i = 0; i < type.ext_Strings; ++i) {
        // ext_Names lists the extended booleans first, then the numbers, then the strings. With 2
        // booleans and 1 number, the first string's name is at index 3.
        const char* extendedName = type.ext_Names[type.ext_Booleans + type.ext_Numbers + i];
        if (const auto value = tinfoString(extendedName)) read.strings[extendedName] = *value;
    }
    // tigetflag gives 0 for an absent flag and -1 for a name that is no boolean, so only a
    // positive answer counts.
    read.bce = ::tigetflag("bce") > 0;
    ::del_curterm(cur_term);
    return read;
}

// The same through the reader: its file found again the same way, parsed.
std::map<std::string, std::string> readStrings(const std::string& folder, const std::string& name) {
    std::map<std::string, std::string> strings;
    // Entries lie in a subfolder named by their first character: xterm is read from
    // folder/x/xterm.
    const std::string path = folder + "/" + name.substr(0, 1) + "/" + name;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return strings;
    std::string bytes(32769, '\0');
    // Cut to the bytes really read, so the parser does not see the buffer's zero filling as part
    // of the entry.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    // A file the parser refuses gives an empty map, the same as one that cannot be opened.
    if (const std::optional<TerminfoEntry> entry = parseTerminfoEntry(bytes)) {
        for (std::string_view standard : terminfoStringNames)
            if (const auto value = terminfoString(*entry, standard)) strings[std::string(standard)] = std::string(*value);
        for (const ExtendedString& extended : entry->extendedStrings)
            if (const auto value = terminfoString(*entry, extended.name)) strings[std::string(extended.name)] = std::string(*value);
    }
    return strings;
}

TEST(TerminfoDifferential, TheStandardNamesAreLibtinfosInOrder) {
    std::size_t i = 0;
    for (; strnames[i] != nullptr; ++i) {
        // Stops before the table is indexed past its end, should libtinfo have more names than it.
        ASSERT_LT(i, terminfoStringNames.size());
        EXPECT_EQ(terminfoStringNames[i], strnames[i]) << i;
    }
    // The loop alone would pass a table with extra names at its end; equal counts rule that out.
    // The booleans below are checked the same way.
    EXPECT_EQ(i, terminfoStringNames.size());
    for (i = 0; boolnames[i] != nullptr; ++i) {
        ASSERT_LT(i, terminfoBooleanNames.size());
        EXPECT_EQ(terminfoBooleanNames[i], boolnames[i]) << i;
    }
    EXPECT_EQ(i, terminfoBooleanNames.size());
}

TEST(TerminfoDifferential, EveryInstalledEntryReadsAsLibtinfoReadsIt) {
    std::size_t entries = 0, withExtended = 0, notFound = 0, strings = 0;
    for (const std::string folder : {"/usr/share/terminfo", "/lib/terminfo"}) {
        if (!std::filesystem::is_directory(folder)) continue;
        ::setenv("TERMINFO", folder.c_str(), 1);
        std::vector<std::string> names;
        for (const auto& file : std::filesystem::recursive_directory_iterator(folder))
            if (!file.is_directory()) names.push_back(file.path().filename().string());
        // Directory iteration has no fixed order; sorting makes the entries run in the same order
        // each time.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            SCOPED_TRACE(folder + ": " + name);
            const Libtinfo expected = readThroughLibtinfo(name);
            const TerminalDescription description = readTerminalDescription(name.c_str());
            ++entries;
            EXPECT_EQ(description.found, expected.found);
            // A disagreement has already failed the check above, and with one side missing there
            // is nothing further to compare.
            if (!expected.found || !description.found) {
                notFound += !expected.found;
                continue;
            }
            EXPECT_EQ(description.erasesInBackground, expected.bce);
            // Goes through the names the host asks for. "(none)" stands for an absent string on
            // either side, so an absent string and an empty one do not pass as equal.
            for (const std::string& asked : describedStringNames()) {
                const auto it = expected.strings.find(asked);
                const std::string* got = describedString(description, asked);
                EXPECT_EQ(got == nullptr ? "(none)" : *got, it == expected.strings.end() ? "(none)" : it->second) << asked;
            }
            const std::map<std::string, std::string> all = readStrings(folder, name);
            // Comparing whole maps catches a string that only one side has, as well as one whose
            // value differs.
            EXPECT_EQ(all, expected.strings);
            strings += all.size();
            // Adds 1 for an entry with at least one name outside the standard table, however many
            // such names it has.
            withExtended += std::any_of(all.begin(), all.end(), [](const auto& item) {
                return std::find(terminfoStringNames.begin(), terminfoStringNames.end(), item.first) == terminfoStringNames.end();
            });
        }
    }
    ::unsetenv("TERMINFO");
    // With nothing installed the loops compare nothing, so the test is marked as skipped instead
    // of passing. The next line does the same when entries exist but gave no strings.
    if (entries == 0) GTEST_SKIP() << "skipped: no terminfo entries installed";
    if (strings == 0) GTEST_SKIP() << "skipped: no terminfo entry here that libtinfo reads";
    std::printf("%zu entries (%zu with extended strings, %zu refused by both), %zu strings compared\n", entries,
                withExtended, notFound, strings);
}

}  // namespace
}  // namespace veltrane
