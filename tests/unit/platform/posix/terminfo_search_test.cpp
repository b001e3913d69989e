// Where a terminal's entry is looked for: the folders in ncurses' order, a
// file's two places in a folder, and TERM values that must pick no path.
#include "platform/posix/terminfo_search.hpp"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using Folders = std::vector<std::string>;

// The folders of a platform's ncurses packages, searched after the system's.
const Folders packageFolders = {
#if defined(__FreeBSD__) || defined(__DragonFly__) || defined(__OpenBSD__)
    "/usr/local/share/terminfo",
#elif defined(__NetBSD__)
    "/usr/pkg/share/terminfo",
#elif defined(__APPLE__)
    "/opt/homebrew/share/terminfo", "/usr/local/share/terminfo", "/opt/local/share/terminfo",
#endif
};

Folders withPackageFolders(Folders folders) {
    folders.insert(folders.end(), packageFolders.begin(), packageFolders.end());
    return folders;
}

TEST(TerminfoSearch, FoldersInOrderEachOnce) {
    const Folders builtIn = withPackageFolders({"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"});
    EXPECT_EQ(terminfoFolders({}), builtIn);
    TerminfoEnvironment all;
    all.terminfo = "/opt/ti";
    all.home = "/home/u";
    all.terminfoDirs = "/a::/b:";  // the empty ones are the system's folder
    EXPECT_EQ(terminfoFolders(all), withPackageFolders({"/opt/ti", "/home/u/.terminfo", "/a", "/usr/share/terminfo",
                                                        "/b", "/etc/terminfo", "/lib/terminfo"}));
    TerminfoEnvironment empty;
    empty.terminfo = "";
    empty.home = "";
    empty.terminfoDirs = "";
    EXPECT_EQ(terminfoFolders(empty), withPackageFolders({"/usr/share/terminfo", "/etc/terminfo", "/lib/terminfo"}));
    // A set-user-ID program takes no folder from its caller.
    all.trusted = false;
    EXPECT_EQ(terminfoFolders(all), builtIn);
}

TEST(TerminfoSearch, AnEntryIsUnderItsLetterThenItsHexDigits) {
    EXPECT_EQ(terminfoEntryPaths("/usr/share/terminfo", "xterm-256color"),
              (Folders{"/usr/share/terminfo/x/xterm-256color", "/usr/share/terminfo/78/xterm-256color"}));
    EXPECT_EQ(terminfoEntryPaths("/t", "Eterm"), (Folders{"/t/E/Eterm", "/t/45/Eterm"}));
}

TEST(TerminfoSearch, ANameIsNeverAPath) {
    for (const char* name : {"xterm", "rxvt-unicode-256color", "screen.xterm-256color", "9term", "a.b"})
        EXPECT_TRUE(isTerminfoEntryName(name)) << name;
    for (const char* name : {"", ".", "..", "../x", "x/..", "a..b", "/etc/passwd", "x/xterm", "xterm/"})
        EXPECT_FALSE(isTerminfoEntryName(name)) << name;
    EXPECT_FALSE(isTerminfoEntryName(std::string(256, 'x')));
    EXPECT_FALSE(isTerminfoEntryName(std::string("xt\0erm", 6)));
}

}  // namespace
}  // namespace veltrane
