// Where a terminal's entry is looked for: the folders in ncurses' order, a
// file's two places in a folder, and TERM values that must pick no path.
#include "platform/posix/terminfo_search.hpp"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using Folders = std::vector<std::string>;

TEST(TerminfoSearch, FoldersInOrderEachOnce) {
    const Folders builtIn = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
    EXPECT_EQ(terminfoFolders({}), builtIn);
    TerminfoEnvironment all;
    all.terminfo = "/opt/ti";
    all.home = "/home/u";
    all.terminfoDirs = "/a::/b:";  // the empty ones are the system's folder
    EXPECT_EQ(terminfoFolders(all), (Folders{"/opt/ti", "/home/u/.terminfo", "/a", "/usr/share/terminfo", "/b",
                                             "/etc/terminfo", "/lib/terminfo"}));
    TerminfoEnvironment empty;
    empty.terminfo = "";
    empty.home = "";
    empty.terminfoDirs = "";
    EXPECT_EQ(terminfoFolders(empty), (Folders{"/usr/share/terminfo", "/etc/terminfo", "/lib/terminfo"}));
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
