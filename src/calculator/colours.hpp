#pragma once
// The colour numbers of the 16-colour PC text palette; 16 more than a colour
// is the same colour blinking.

namespace veltrane::colour {

constexpr int black = 0, blue = 1, green = 2, cyan = 3, red = 4, magenta = 5, brown = 6, lightGrey = 7;
constexpr int darkGrey = 8, lightBlue = 9, lightGreen = 10, lightCyan = 11, lightRed = 12, lightMagenta = 13,
              yellow = 14, white = 15;

constexpr int blinking(int colour) { return colour + 16; }

}  // namespace veltrane::colour
