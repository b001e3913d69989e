#pragma once
// The three screens of a run and the prompts of its three questions: their
// texts, colours and rows, drawn through the text screen.
#include <string>
#include <string_view>

#include "console/console.hpp"

namespace veltrane {

namespace prompt {
inline constexpr std::string_view desired = "Enter desired PARALLEL resistance IN OHMS (DO NOT USE K or Meg)";
inline constexpr std::string_view known = "Enter  KNOWN  resistor  value IN OHMS (DO NOT USE K or Meg)";
inline constexpr std::string_view again = "Calculate (a)nother or any other key to end program";
}  // namespace prompt

// The text preceded by as many spaces as centre it on the 80 columns.
std::string centred(std::string_view text);

// The title screen, drawn over whatever is there (the wait for its key draws
// it again and again without clearing). Leaves the cursor at row 21.
void drawTitleScreen(Console& console);

// The entry screen up to its first question: cleared, the title, the
// diagram and the exit hint. Leaves the cursor at row 14, column 1.
void drawEntryScreen(Console& console);

// The closing screen on a cleared screen.
void drawClosingScreen(Console& console);

}  // namespace veltrane
