#pragma once
// Keys held back while the window is too small for the screen: the user
// cannot see what a key would do, so none is taken until the window is large
// enough again; only the break key goes ahead of the others.
#include <deque>

#include "console/key.hpp"

namespace veltrane {

// Whether a key may be taken from the front of `typeAhead` now. While
// `holding`, only a break key (Ctrl+C or Ctrl+Break) may, and it is moved to
// the front; the keys typed before it keep their order behind it.
bool keyReadyToTake(std::deque<Key>& typeAhead, bool holding);

}  // namespace veltrane
