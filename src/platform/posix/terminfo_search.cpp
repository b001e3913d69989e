/*
 * Turns the environment and a terminal's name into candidate paths in order of priority, without
 * touching the disk. The reader checks the name with isTerminfoEntryName first, then tries both
 * paths in each folder until an entry parses. No state is kept between calls.
 */
#include "platform/posix/terminfo_search.hpp"

#include <algorithm>
#include <cstdio>

namespace veltrane {
namespace {

constexpr std::string_view systemFolder = "/usr/share/terminfo";
// ncurses' own, then where the BSDs' and macOS's package systems install a
// newer ncurses with more entries (macOS's own has no tmux-256color).
constexpr std::string_view builtInFolders[] = {
    "/etc/terminfo", "/lib/terminfo", systemFolder,
#if defined(__FreeBSD__) || defined(__DragonFly__) || defined(__OpenBSD__)
    "/usr/local/share/terminfo",  // the ncurses package
#elif defined(__NetBSD__)
    "/usr/pkg/share/terminfo",  // pkgsrc's ncurses; the system's own is one database file
#elif defined(__APPLE__)
    "/opt/homebrew/share/terminfo", "/usr/local/share/terminfo",  // Homebrew on Apple silicon, on Intel
    "/opt/local/share/terminfo",                                  // MacPorts
#endif
};
constexpr std::size_t longestName = 255;  // a file name's

bool nonEmpty(const char* value) { return value != nullptr && *value != '\0'; }

// A repeated folder keeps its first, higher place. The comparison is by text, so "/a" and "/a/"
// both stay.
void addFolder(std::vector<std::string>& folders, std::string_view folder) {
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.emplace_back(folder);
}

}  // namespace

std::vector<std::string> terminfoFolders(const TerminfoEnvironment& environment) {
    std::vector<std::string> folders;
    if (environment.trusted) {
        if (nonEmpty(environment.terminfo)) addFolder(folders, environment.terminfo);
        if (nonEmpty(environment.home)) addFolder(folders, std::string(environment.home) + "/.terminfo");
        if (environment.terminfoDirs != nullptr) {
            std::string_view list = environment.terminfoDirs;
            // "/a::/b" adds /a, the system folder for the empty middle part, then /b. The last
            // part has no colon after it and ends the loop.
            while (true) {
                const std::size_t colon = list.find(':');
                const std::string_view folder = list.substr(0, colon);
                addFolder(folders, folder.empty() ? systemFolder : folder);
                if (colon == std::string_view::npos) break;
                list.remove_prefix(colon + 1);
            }
        }
    }
    for (std::string_view folder : builtInFolders) addFolder(folders, folder);
    return folders;
}

bool isTerminfoEntryName(std::string_view term) {
    // ".." is refused anywhere in the name, so "a..b" fails too.
    return !term.empty() && term.size() <= longestName && term != "." && term.find('/') == std::string_view::npos &&
           term.find("..") == std::string_view::npos && term.find('\0') == std::string_view::npos;
}

// `name` must not be empty, as its first byte is read: "xterm" gives x/xterm, then 78/xterm.
std::vector<std::string> terminfoEntryPaths(std::string_view folder, std::string_view name) {
    const std::string prefix = std::string(folder) + "/";
    const std::string rest = "/" + std::string(name);
    char digits[3];
    // Without the cast, a signed char of 0xe9 would widen to ffffffe9 and be cut to "ff".
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(name.front()));
    return {prefix + name.front() + rest, prefix + digits + rest};
}

}  // namespace veltrane
