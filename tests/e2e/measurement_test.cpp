// What the program costs a terminal: bytes written for the title, for the
// title drawn over itself and for one typed character, and the CPU used
// while the title waits. The figures are printed for doc/measurements.md; only the
// title drawn over itself has a rule (it writes nothing).
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "e2e_steps.hpp"

namespace veltrane::e2e {
namespace {

// A pause this long after the last byte counts as the end of a drawing; waitForQuiet starts the
// 300 ms again at each arrival.
constexpr milliseconds settled{300};

TEST(TerminalCost, TitleDrawnOverItselfWritesNothing) {
    PtySession session;
    ASSERT_TRUE(reachTitle(session));
    ASSERT_TRUE(session.waitForQuiet(settled, patience));
    // pump adds the same count to bytesReceived() and to received(), so this number is also the
    // offset of the first later byte.
    const auto before = session.bytesReceived();
    // pump returns as soon as something arrives, so the full second passes only if nothing is
    // written.
    session.pump(milliseconds{1000});
    session.waitForQuiet(milliseconds{1}, milliseconds{1});
    EXPECT_EQ(session.bytesReceived() - before, 0u)
        << "written while the title waits: " << visible(session.received().substr(before));
}

// The kernel's count of the times the process went to sleep.
std::optional<long> sleepsOf(pid_t pid) {
    // Without a readable status file the loop has no lines and the result is nullopt.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // The name must stand at the start, which leaves out nonvoluntary_ctxt_switches; with its
    // colon it is 24 characters long, and stol skips the blank before the number.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return std::nullopt;
}

TEST(TerminalCost, TitleWaitsInOneWaitThatNothingButAKeyEnds) {
    PtySession session;
    ASSERT_TRUE(reachTitle(session));
    ASSERT_TRUE(session.waitForQuiet(settled, patience));
    // A process that wakes and waits again adds a voluntary switch, so an unchanged count means it
    // stayed in the same wait.
    const auto before = sleepsOf(session.pid());
    session.pump(milliseconds{1500});
    const auto after = sleepsOf(session.pid());
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*after - *before, 0) << "the program woke while the title waited";
    // An answer to the key shows that the program was waiting for input and not hung.
    session.send("k");
    EXPECT_TRUE(promptWaits(session, 14, desiredPrompt));
}

TEST(TerminalCost, Measurements) {
    PtySession session;
    ASSERT_TRUE(reachTitle(session));
    ASSERT_TRUE(session.waitForQuiet(settled, patience));
    const auto titleBytes = session.bytesReceived();

    // CPU while the title waits.
    const auto ticksBefore = session.cpuTicks();
    // pump ends early when output arrives, so the clock, not the number of calls, makes up the
    // three seconds.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < milliseconds{3000}) session.pump(milliseconds{100});
    const auto ticksAfter = session.cpuTicks();
    const auto waited = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    const auto redrawBytes = session.bytesReceived() - titleBytes;
    ASSERT_TRUE(ticksBefore && ticksAfter);
    // At 100 ticks a second, for instance, 3 ticks make 30 ms.
    const double cpuMilliseconds =
        static_cast<double>(*ticksAfter - *ticksBefore) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));

    // One character at the end of an answer.
    session.send("k");
    ASSERT_TRUE(promptWaits(session, 14, desiredPrompt));
    session.send("1");
    // The cursor waits in column 66, so the first digit takes it to 67 and the second to 68; only
    // the second is measured.
    ASSERT_TRUE(session.waitUntil([&] { return session.cursorColumn() == 67; }, patience));
    ASSERT_TRUE(session.waitForQuiet(settled, patience));
    const auto beforeKey = session.bytesReceived();
    session.send("2");
    ASSERT_TRUE(session.waitUntil([&] { return session.cursorColumn() == 68; }, patience));
    ASSERT_TRUE(session.waitForQuiet(settled, patience));
    const auto keyBytes = session.bytesReceived() - beforeKey;
    const std::string keyOutput = session.received().substr(beforeKey);

    std::cout << "[ measure  ] first title screen: " << titleBytes << " bytes\n"
              << "[ measure  ] title drawn over itself for " << waited.count() << " ms: " << redrawBytes
              << " bytes\n"
              << "[ measure  ] one character typed at the end of an answer: " << keyBytes << " bytes ("
              << visible(keyOutput) << ")\n"
              << "[ measure  ] CPU while the title waits " << waited.count() << " ms: " << cpuMilliseconds
              << " ms (" << (*ticksAfter - *ticksBefore) << " clock ticks)\n";
    RecordProperty("first_title_bytes", std::to_string(titleBytes));
    RecordProperty("title_redraw_bytes", std::to_string(redrawBytes));
    RecordProperty("one_character_bytes", std::to_string(keyBytes));
    RecordProperty("title_wait_cpu_ms", std::to_string(cpuMilliseconds));
}

}  // namespace
}  // namespace veltrane::e2e
