// Terminal bytes gathered into keys, with the clock's readings injected.
#include <gtest/gtest.h>

#include <vector>

#include "host/key_assembly.hpp"
#include "terminal/key_decoder.hpp"

namespace veltrane {
namespace {

using namespace std::chrono_literals;

// A fixed origin for all times in these tests. No test reads the real clock, so the timeouts are
// exact to the millisecond and nothing sleeps.
const HostClock::time_point start{};

// Empties the type-ahead as it reads it, so a second call in the same test sees only keys decoded
// since the first.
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

// By 300 ms a lone Esc would long have been typed as a key, but the '[' makes it an unfinished
// sequence with a longer limit. The 'A' at 400 ms still completes it as the up arrow.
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
    // One millisecond short of the pause the Esc is still pending; at exactly the pause it becomes
    // a key, so the limit itself counts as passed.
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
            // decodePending may already have given up on the bytes at this moment. A next time
            // must exist exactly when some are still pending, or the host would sleep past them or
            // wake for nothing.
            EXPECT_EQ(next.has_value(), !assembly.pending.empty());
            if (next) {
                EXPECT_GT(*next, now) << "pending " << assembly.pending.size() << " bytes at " << after.count();
            }
        }
    }
}

// If the discard left ESC [ behind, the 'A' typed next would complete it as an up arrow instead of
// arriving as a letter.
TEST(KeyAssembly, DiscardDropsKeysAndHalfSequences) {
    KeyAssembly assembly;
    addBytes(assembly, "ab\x1b[", start);
    decodePending(assembly, start);
    discardKeys(assembly);
    addBytes(assembly, "A", start + 1ms);
    decodePending(assembly, start + 1ms);
    EXPECT_EQ(taken(assembly), std::vector<Key>{characterKey('A')}) << "the old half sequence swallowed the new key";
}

// The answer to the foreground query, which the start asks mlterm and
// rxvt-unicode, is never typed: whole, late, split across the start's wait
// or over a slow link, malformed or overlong.
std::vector<Key> keysFromPieces(const std::vector<std::pair<std::string, std::chrono::milliseconds>>& pieces) {
    KeyAssembly assembly;
    for (const auto& [bytes, at] : pieces) {
        addBytes(assembly, bytes, start + at);
        decodePending(assembly, start + at);
    }
    // Long after: whatever waits is decided.
    decodePending(assembly, start + 10s);
    return taken(assembly);
}

TEST(KeyAssembly, NothingOfAForegroundAnswerBecomesAKey) {
    using Pieces = std::vector<std::pair<std::string, std::chrono::milliseconds>>;
    const std::string answer = "\x1b]10;rgb:ffff/ffff/ffff\x07";
    const std::vector<Key> one{characterKey('1')};
    // Split at every place, the rest late (the start stopped waiting at 500 ms).
    for (std::size_t cut = 1; cut < answer.size(); ++cut) {
        EXPECT_EQ(keysFromPieces(Pieces{{answer.substr(0, cut), 450ms}, {answer.substr(cut) + "1", 700ms}}), one) << cut;
        EXPECT_EQ(keysFromPieces(Pieces{{"1" + answer.substr(0, cut), 450ms}, {answer.substr(cut), 1400ms}}), one) << cut;
    }
    const std::string st = "\x1b]10;rgb:0000/0000/0000\x1b\\";
    EXPECT_EQ(keysFromPieces(Pieces{{st.substr(0, 13), 0ms}, {st.substr(13, 10), 300ms}, {st.substr(23) + "1", 600ms}}), one);
    // Malformed, an ESC inside, or longer than any real answer: dropped whole, to its end.
    EXPECT_EQ(keysFromPieces(Pieces{{"\x1b]10;rgb:0/0/0;\x1b[2J\x1b[A\x07" "1", 0ms}}), one);
    EXPECT_EQ(keysFromPieces(Pieces{{"\x1b]10;rgb:" + std::string(100, 'f'), 0ms}, {"/ff/ff\x07" "1", 200ms}}), one);
    // One that never ends stops being swallowed at the bound, or after a pause.
    const std::vector<Key> keys = keysFromPieces(Pieces{{"\x1b]10;" + std::string(longestForegroundAnswer - foregroundAnswerStart.size(), 'f') + "1", 0ms}});
    EXPECT_EQ(keys, one);
    EXPECT_EQ(keysFromPieces(Pieces{{"\x1b]10;rgb:ff", 0ms}, {"1", answerPieceGap + 1ms}}), one);
    // The status report's answer after it, in the wait or later, is no key either.
    EXPECT_EQ(keysFromPieces(Pieces{{answer + std::string(statusAnswer) + "1", 0ms}}), one);
    EXPECT_EQ(keysFromPieces(Pieces{{std::string(statusAnswer), 0ms}, {"1", 700ms}}), one);
    // Keys typed with it stay, in order.
    EXPECT_EQ(keysFromPieces(Pieces{{"12" + answer + "3\x1b[A", 0ms}}),
              (std::vector<Key>{characterKey('1'), characterKey('2'), characterKey('3'), extendedKey(scan::up)}));
    // Alt+] (which the PC has no code for) and a key typed after it: the key stays.
    EXPECT_EQ(keysFromPieces(Pieces{{"\x1b]1", 0ms}}), one);
    EXPECT_EQ(keysFromPieces(Pieces{{"\x1b]", 0ms}, {"1", 20ms}}), one);
}

TEST(KeyAssembly, TheBeginningOfAnAnswersStartWaitsForMore) {
    KeyAssembly assembly;
    addBytes(assembly, "\x1b]1", start);
    decodePending(assembly, start);
    EXPECT_EQ(assembly.pending, "\x1b]1");
    ASSERT_TRUE(nextDecodeTime(assembly, start));
    EXPECT_EQ(*nextDecodeTime(assembly, start), start + escapeSequenceTimeout);
    addBytes(assembly, "0;rgb:1/2/3\x07", start + 100ms);
    decodePending(assembly, start + 100ms);
    EXPECT_TRUE(assembly.pending.empty());
    EXPECT_TRUE(assembly.typeAhead.empty());
}

}  // namespace
}  // namespace veltrane
