#pragma once
// Text that comes from outside the program (an argument, an environment
// value), made fit to be written where a terminal may read it.
#include <cstddef>
#include <string>
#include <string_view>

namespace veltrane {

// The text with its control bytes shown as \xHH: C0 and DEL, the C1 bytes
// 0x80 to 0x9F, and UTF-8's C1 characters (C2 80 to C2 9F, both bytes), so
// that it cannot act on the terminal. Other text, UTF-8 included, stays.
std::string withControlsShown(std::string_view text);

// The first `limit` bytes of the text or a little less, so as not to cut a
// UTF-8 character; all of it when it is not longer.
std::string_view leadingPart(std::string_view text, std::size_t limit);

}  // namespace veltrane
