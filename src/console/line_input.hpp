#pragma once
// The keyboard services: the key poll, the line input with its editing keys,
// and exact text equality.
#include <chrono>
#include <string_view>

#include "console/console.hpp"

namespace veltrane {

// The waiting key as 0, 1 or 2 characters (empty: none came). On the
// keyboard the host may wait for a key, with no deadline, before the answer
// is empty. Redirected input: one byte per call; at its end the program ends.
Text pollKey(Console& console);

// Writes the prompt and "? ", lets the user type and edit one answer, and
// returns its value. Asks again after "Redo from start". The break key stops
// the program; so does the end of redirected input ("Input past end of file").
Text readLine(Console& console, std::string_view prompt);

bool textEquals(std::string_view a, std::string_view b);

// Lets the user read the screen: waits up to `longest`, ending early when a
// key arrives, and takes no key (it stays in the type-ahead). Returns at
// once when input is redirected.
void pauseUnlessKey(Console& console, std::chrono::milliseconds longest);

}  // namespace veltrane
