#include "host/held_keys.hpp"

#include <algorithm>
#include <iterator>

namespace veltrane {
namespace {

constexpr Key ctrlC = characterKey(3);

bool isBreakKey(const Key& key) { return key.kind == KeyKind::ctrlBreak || key == ctrlC; }

}  // namespace

bool keyReadyToTake(std::deque<Key>& typeAhead, bool holding) {
    if (!holding) return !typeAhead.empty();
    const auto breakKey = std::find_if(typeAhead.begin(), typeAhead.end(), isBreakKey);
    if (breakKey == typeAhead.end()) return false;
    std::rotate(typeAhead.begin(), breakKey, std::next(breakKey));
    return true;
}

}  // namespace veltrane
