// Keys held while the window is too small: none is taken, except the break
// key, which goes ahead; the order of the others stays.
#include "host/held_keys.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <vector>

namespace veltrane {
namespace {

const Key a = characterKey('a');
const Key x = characterKey('x');
const Key enter = characterKey(13);
const Key ctrlC = characterKey(3);
const Key left = extendedKey(scan::left);

// One row of the table: the keys typed, the two flags around the call, and the queue expected
// afterwards, so a case checks both the answer and the order left behind.
struct HeldCase {
    const char* name;
    std::vector<Key> typed;
    bool holding;
    bool ready;
    std::vector<Key> after;  // the type-ahead afterwards, front first
    // gtest finds this friend by argument-dependent lookup, so a failing case prints its name
    // instead of the raw bytes of the struct.
    friend void PrintTo(const HeldCase& item, std::ostream* out) { *out << item.name; }
};

class HeldKeys : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldKeys, TakesOnlyWhatMayBeTakenAndKeepsTheOrder) {
    const HeldCase& c = GetParam();
    std::deque<Key> typeAhead(c.typed.begin(), c.typed.end());
    // This call has to come before the comparison below, because it may move a break key to the
    // front of the deque it is given.
    EXPECT_EQ(keyReadyToTake(typeAhead, c.holding), c.ready);
    EXPECT_EQ(std::vector<Key>(typeAhead.begin(), typeAhead.end()), c.after);
}

// While holding, {a, x, Ctrl+C, Enter} becomes {Ctrl+C, a, x, Enter}: the break key jumps the
// queue and the rest close up. With two break keys, the later one stays where it was typed.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeldKeys,
    ::testing::Values(HeldCase{"nothingTyped", {}, false, false, {}},
                      HeldCase{"notHolding", {x, enter}, false, true, {x, enter}},
                      HeldCase{"holdingKeepsEveryOrdinaryKey", {x, enter, left}, true, false, {x, enter, left}},
                      HeldCase{"holdingNothingTyped", {}, true, false, {}},
                      HeldCase{"ctrlCGoesAhead", {a, x, ctrlC, enter}, true, true, {ctrlC, a, x, enter}},
                      HeldCase{"ctrlBreakGoesAhead", {a, ctrlBreakKey()}, true, true, {ctrlBreakKey(), a}},
                      HeldCase{"firstBreakKeyGoesAhead", {a, ctrlC, x, ctrlBreakKey()}, true, true,
                               {ctrlC, a, x, ctrlBreakKey()}},
                      HeldCase{"notHoldingBreakKeyKeepsItsPlace", {a, ctrlC}, false, true, {a, ctrlC}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veltrane
