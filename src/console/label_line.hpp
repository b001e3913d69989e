#pragma once
// Row 25 as the label line switch leaves it: ten labels "1" to "10", eight
// columns each, while the switch is on; blank while it is off.
#include "console/console.hpp"

namespace veltrane {

// Draws row 25 in the current attribute; the cursor does not move.
void drawLabelLine(Console& console);

}  // namespace veltrane
