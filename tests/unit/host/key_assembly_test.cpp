// Terminal bytes gathered into keys, with the clock's readings injected.
#include <gtest/gtest.h>

#include <vector>

#include "host/key_assembly.hpp"
#include "terminal/key_decoder.hpp"

namespace veltrane {
namespace {

using namespace std::chrono_literals;

const HostClock::time_point start{};

std::vector<Key> taken(KeyAssembly& assembly) {
    std::vector<Key> keys(assembly.typeAhead.begin(), assembly.typeAhead.end());
    assembly.typeAhead.clear();
    return keys;
}

TEST(KeyAssembly, PastedKeysAllArriveInOrder) {
    KeyAssembly assembly;
    addBytes(assembly, "12\x1b[A3", start);
    decodePending(assembly, start);
    EXPECT_EQ(taken(assembly),
              (std::vector<Key>{characterKey('1'), characterKey('2'), extendedKey(scan::up), characterKey('3')}));
    EXPECT_TRUE(assembly.pending.empty());
}

TEST(KeyAssembly, SequenceSplitAcrossReadsIsOneKey) {
    KeyAssembly assembly;
    addBytes(assembly, "\x1b", start);
    decodePending(assembly, start + 10ms);
    addBytes(assembly, "[", start + 30ms);
    decodePending(assembly, start + 300ms);  // long past the lone-Esc pause
    EXPECT_TRUE(assembly.typeAhead.empty());
    addBytes(assembly, "A", start + 400ms);
    decodePending(assembly, start + 400ms);
    EXPECT_EQ(taken(assembly), std::vector<Key>{extendedKey(scan::up)});
}

TEST(KeyAssembly, LoneEscapeWaitsItsPauseFromItsOwnArrival) {
    KeyAssembly assembly;
    addBytes(assembly, "a", start);
    decodePending(assembly, start);
    EXPECT_EQ(taken(assembly), std::vector<Key>{characterKey('a')});
    // The pause counts from when the Esc came, not from the first byte ever.
    const auto escAt = start + 500ms;
    addBytes(assembly, "\x1b", escAt);
    decodePending(assembly, escAt + loneEscapeTimeout - 1ms);
    EXPECT_TRUE(assembly.typeAhead.empty());
    decodePending(assembly, escAt + loneEscapeTimeout);
    EXPECT_EQ(taken(assembly), std::vector<Key>{characterKey(27)});
}

// Whatever is pending, the next look is in the future: a wait loop built on
// it never spins with a zero timeout.
TEST(KeyAssembly, NextDecodeTimeIsAlwaysLaterThanNowWhileBytesArePending) {
    for (const char* bytes : {"\x1b", "\x1b[", "\x1b[1;", "\x1bO"}) {
        for (auto after : {0ms, 49ms, 50ms, 51ms, 999ms, 1000ms, 1001ms, 1300ms, 5000ms}) {
            KeyAssembly assembly;
            addBytes(assembly, bytes, start);
            const auto now = start + after;
            decodePending(assembly, now);
            const auto next = nextDecodeTime(assembly, now);
            EXPECT_EQ(next.has_value(), !assembly.pending.empty());
            if (next) {
                EXPECT_GT(*next, now) << "pending " << assembly.pending.size() << " bytes at " << after.count();
            }
        }
    }
}

TEST(KeyAssembly, DiscardDropsKeysAndHalfSequences) {
    KeyAssembly assembly;
    addBytes(assembly, "ab\x1b[", start);
    decodePending(assembly, start);
    discardKeys(assembly);
    addBytes(assembly, "A", start + 1ms);
    decodePending(assembly, start + 1ms);
    EXPECT_EQ(taken(assembly), std::vector<Key>{characterKey('A')}) << "the old half sequence swallowed the new key";
}

}  // namespace
}  // namespace veltrane
