/*
 * Decides whether the next key may be taken, letting a break key overtake held ones.
 */
#include "host/held_keys.hpp"

#include <algorithm>
#include <iterator>

#include "console/line_input_keys.hpp"

namespace veltrane {
namespace {

bool isBreakKey(const Key& key) { return lineKeyMeaning(key).action == LineAction::breakKey; }

}  // namespace

bool keyReadyToTake(std::deque<Key>& typeAhead, bool holding) {
    if (!holding) return !typeAhead.empty();
    const auto breakKey = std::find_if(typeAhead.begin(), typeAhead.end(), isBreakKey);
    if (breakKey == typeAhead.end()) return false;
    // With a, b, break, c waiting, the queue becomes break, a, b, c.
    std::rotate(typeAhead.begin(), breakKey, std::next(breakKey));
    return true;
}

}  // namespace veltrane
