#pragma once
// Where ncurses looks for a terminal's compiled terminfo entry, as plain
// rules (the reader does the looking): the folders in order, and a file's
// two places in a folder.
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

// The environment the search depends on; a null pointer is an unset variable.
struct TerminfoEnvironment {
    const char* terminfo = nullptr;      // TERMINFO: one folder, searched first
    const char* home = nullptr;          // HOME: its .terminfo next
    const char* terminfoDirs = nullptr;  // TERMINFO_DIRS: folders separated by ':'
    bool trusted = true;                 // false in a set-user-ID or set-group-ID program: the variables are ignored
};

// The folders to search, in order, each once: TERMINFO, ~/.terminfo, those of
// TERMINFO_DIRS (an empty one is the system's own folder), then /etc/terminfo,
// /lib/terminfo and /usr/share/terminfo, and on the BSDs and macOS the
// folders of their ncurses packages (/usr/local/share/terminfo and others).
std::vector<std::string> terminfoFolders(const TerminfoEnvironment& environment);

// Whether a TERM value may name an entry's file: not empty, no '/', no "..",
// not ".", and of a file name's length. Outside input never picks a path.
bool isTerminfoEntryName(std::string_view term);

// The entry's file in a folder: under the first letter of its name, then
// under that letter's two hexadecimal digits (the layout of file systems
// that ignore case).
std::vector<std::string> terminfoEntryPaths(std::string_view folder, std::string_view name);

}  // namespace veltrane
