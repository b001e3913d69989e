#pragma once
// Steps that many end-to-end tests share: getting the program to a screen,
// answering, leaving, and checking what the terminal was left with.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "expected_screens.hpp"
#include "pty_session.hpp"

namespace veltrane::e2e {

// Long enough for a slow, sanitised build; a passing step returns at once.
constexpr milliseconds patience{4000};

// Key bytes as xterm sends them.
namespace keys {
constexpr const char* enter = "\r";
constexpr const char* left = "\x1b[D";
constexpr const char* right = "\x1b[C";
constexpr const char* home = "\x1b[H";
constexpr const char* homeTilde = "\x1b[1~";
constexpr const char* end = "\x1b[F";
constexpr const char* endTilde = "\x1b[4~";
constexpr const char* insert = "\x1b[2~";
constexpr const char* del = "\x1b[3~";
constexpr const char* backspace = "\x7f";
constexpr const char* ctrlLeft = "\x1b[1;5D";
constexpr const char* ctrlRight = "\x1b[1;5C";
constexpr const char* escape = "\x1b";
constexpr const char* f1 = "\x1bOP";
constexpr const char* ctrlC = "\x03";
}  // namespace keys

// The row from `column` to its end, blanks as spaces.
std::string rowFrom(const PtySession& session, int row, int column);

::testing::AssertionResult reachTitle(PtySession& session);
// Title, one key, and the first prompt waiting at row 14, column 66.
::testing::AssertionResult reachFirstPrompt(PtySession& session);
// A prompt on `row` from column 1 with the cursor waiting after it.
::testing::AssertionResult promptWaits(PtySession& session, int row, std::string_view prompt);
// Both answers typed, each ended by Enter, waiting for the again-prompt.
::testing::AssertionResult reachAgainPrompt(PtySession& session, std::string_view desired, std::string_view known);

::testing::AssertionResult cursorAt(const PtySession& session, int row, int column);
::testing::AssertionResult cursorShown(const PtySession& session, int shape);
::testing::AssertionResult modesRestored(const PtySession& session);
// Waits until the terminal is in raw mode: the keyboard is being read. Wine's
// console takes it only after the program has started writing, and a mode
// change that flushes the input would lose keys typed before it.
bool waitForKeyboardTaken(PtySession& session, milliseconds timeout = patience);
::testing::AssertionResult exitedWithStatus(const std::optional<ExitInfo>& info, int status);

// Presses a key now and then (a pause may swallow the first ones) until
// the program ends.
std::optional<ExitInfo> pressKeysUntilExit(PtySession& session, milliseconds timeout = patience);

// The report lines that input can reach, each with the fixed address of
// its place in the program.
namespace report {
inline const std::string overflowAtDesired = "Overflow in module VELTRANE at address 1036:0047";
inline const std::string overflowAtKnown = "Overflow in module VELTRANE at address 1036:005E";
inline const std::string mismatchAtDesired = "Type mismatch in module VELTRANE at address 1036:0047";
inline const std::string mismatchAtKnown = "Type mismatch in module VELTRANE at address 1036:005E";
inline const std::string inputPastEnd = "Input past end of file in module VELTRANE at address 1162:03D4";
}  // namespace report

// The row holds `reportLine` and blanks after it.
::testing::AssertionResult isFailureReportLine(const std::string& rowText, std::string_view reportLine);

// Byte-exact comparison. Passes when any of the variants matches.
::testing::AssertionResult bytesMatch(const std::string& actual, const std::vector<std::string>& variants);

// Both accepted centrings of the title screen's odd-length lines.
constexpr Centring centrings[] = {Centring::extraSpaceAfter, Centring::extraSpaceBefore};

}  // namespace veltrane::e2e
