// The host's wait on descriptors, poll() or select() as the build chose
// (the sanitizer build takes select(), as macOS does): what each says of a
// pipe with bytes, an empty one, a full one, a closed writer and a
// descriptor that is not open.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <unistd.h>

#include "platform/posix/wait.hpp"

namespace veltrane {
namespace {

struct Pipe {
    int readEnd = -1, writeEnd = -1;
    Pipe() {
        int ends[2];
        if (::pipe(ends) == 0) {
            readEnd = ends[0];
            writeEnd = ends[1];
        }
    }
    ~Pipe() {
        if (readEnd >= 0) ::close(readEnd);
        if (writeEnd >= 0) ::close(writeEnd);
    }
};

TEST(WaitForDescriptors, SaysWhichIsReadyAndEndsAfterItsTime) {
    Pipe quiet, busy;
    ASSERT_GE(busy.writeEnd, 0);
    std::array<WaitEntry, 2> entries{WaitEntry{quiet.readEnd}, WaitEntry{busy.readEnd}};
    EXPECT_EQ(waitForDescriptors(entries, 0), 0) << "nothing to read yet";
    EXPECT_EQ(waitForDescriptors(entries, 20), 0) << "the time ran out";
    ASSERT_EQ(::write(busy.writeEnd, "k", 1), 1);
    EXPECT_EQ(waitForDescriptors(entries, -1), 1);
    EXPECT_FALSE(entries[0].ready);
    EXPECT_TRUE(entries[1].ready);
    EXPECT_FALSE(entries[0].gone || entries[1].gone);
    // A writer gone is an end for a read to find: ready too.
    ::close(quiet.writeEnd);
    quiet.writeEnd = -1;
    EXPECT_EQ(waitForDescriptors(entries, 0), 2);
    EXPECT_TRUE(entries[0].ready);
}

TEST(WaitForDescriptors, RoomToWriteIsWaitedForToo) {
    Pipe full;
    ::fcntl(full.writeEnd, F_SETFL, ::fcntl(full.writeEnd, F_GETFL) | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (::write(full.writeEnd, block.data(), block.size()) > 0) {
    }
    WaitEntry room{full.writeEnd, true};
    EXPECT_EQ(waitForDescriptors({&room, 1}, 10), 0) << "a full pipe has no room";
    std::array<char, 8192> bytes;
    ASSERT_GT(::read(full.readEnd, bytes.data(), bytes.size()), 0);  // room for a write again
    EXPECT_EQ(waitForDescriptors({&room, 1}, -1), 1);
    EXPECT_TRUE(room.ready);
}

TEST(WaitForDescriptors, ADescriptorNotOpenIsGoneNotAnErrorOrAWaitForEver) {
    Pipe open;
    Pipe closed;
    const int notOpen = closed.readEnd;
    ::close(closed.readEnd);
    closed.readEnd = -1;
    std::array<WaitEntry, 2> entries{WaitEntry{notOpen}, WaitEntry{open.readEnd}};
    EXPECT_EQ(waitForDescriptors(entries, -1), 1);
    EXPECT_TRUE(entries[0].gone);
    EXPECT_FALSE(entries[0].ready);
    EXPECT_FALSE(entries[1].gone || entries[1].ready);
}

// select() cannot hold a descriptor from FD_SETSIZE up (writing it there
// would write past the set): such a one is waited on by poll().
TEST(WaitForDescriptors, ADescriptorBeyondSelectsReachIsWaitedOnToo) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const int high = FD_SETSIZE + 10;
    if (limit.rlim_cur <= static_cast<rlim_t>(high)) {
        rlimit raised = limit;
        raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, high + 1);
        if (raised.rlim_cur <= static_cast<rlim_t>(high) || ::setrlimit(RLIMIT_NOFILE, &raised) != 0)
            GTEST_SKIP() << "no descriptor above " << FD_SETSIZE << " may be opened here";
    }
    Pipe pipe;
    ASSERT_EQ(::dup2(pipe.readEnd, high), high);
    ASSERT_EQ(::write(pipe.writeEnd, "k", 1), 1);
    WaitEntry entry{high};
    EXPECT_EQ(waitForDescriptors({&entry, 1}, -1), 1);
    EXPECT_TRUE(entry.ready);
    ::close(high);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace
}  // namespace veltrane
