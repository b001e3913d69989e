#pragma once
// The screens' fixed texts as the user reads them, written down once for
// every test that checks a screen or a transcript. They are kept apart from
// the program's own copy on purpose: a test compares against these.
#include <array>

namespace veltrane::screen_texts {

inline constexpr const char* programTitle = "VELTRANE";
inline constexpr std::array<const char*, 8> descriptionLines = {
    "If you've ever found that the resistor value you need is not a",
    "value you have on hand (or is not a standard value), then this",
    "program is for you!   You enter the value you need to have and",
    "a resistor value that you have on hand  (must be  greater than",
    "the value you need).   This program  will tell you the nearest",
    "standared 1 percent resistor to place in parallel with the one",
    "you  have  to  obtain a parallel resistance that is closest to",
    "the value you need to have.",
};
// The prompts with the "? " a line input writes after them.
inline constexpr const char* desiredPrompt = "Enter desired PARALLEL resistance IN OHMS (DO NOT USE K or Meg)? ";
inline constexpr const char* knownPrompt = "Enter  KNOWN  resistor  value IN OHMS (DO NOT USE K or Meg)? ";
inline constexpr const char* againPrompt = "Calculate (a)nother or any other key to end program? ";
inline constexpr const char* pressAnyKey = "PRESS ANY KEY TO START";
inline constexpr const char* hitAnyKey = "Hit any key to return to system";

}  // namespace veltrane::screen_texts
