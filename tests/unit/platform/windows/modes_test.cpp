// The console's modes while the program runs, from the modes found at start.
#include "platform/windows/modes.hpp"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// What a console usually starts with: line editing, echo, Ctrl+C as a
// signal, mouse and quick-edit selection, insert mode.
constexpr std::uint32_t usualInput = inputmode::processed | inputmode::line | inputmode::echo | inputmode::mouse |
                                     inputmode::insert | inputmode::quickEdit | inputmode::extendedFlags;

TEST(ConsoleModes, KeyboardModeTakesEveryKeyAsAnEventAndCtrlCAsAKey) {
    const std::uint32_t mode = keyboardInputMode(usualInput);
    for (const std::uint32_t off : {inputmode::processed, inputmode::line, inputmode::echo, inputmode::mouse,
                                    inputmode::quickEdit, inputmode::virtualTerminalInput})
        EXPECT_EQ(mode & off, 0U) << "bit " << off << " left on";
    EXPECT_NE(mode & inputmode::window, 0U);
    EXPECT_NE(mode & inputmode::extendedFlags, 0U) << "without it the quick-edit bit is not taken";
    EXPECT_NE(mode & inputmode::insert, 0U) << "a bit the program has no say in is kept";
}

TEST(ConsoleModes, KeyboardModeTurnsEscapeSequenceInputOff) {
    EXPECT_EQ(keyboardInputMode(usualInput | inputmode::virtualTerminalInput) & inputmode::virtualTerminalInput, 0U);
}

TEST(ConsoleModes, OutputModeAddsVirtualTerminalAndTheDelayedWrapToWhatWasThere) {
    constexpr std::uint32_t usualOutput = outputmode::processed | outputmode::wrapAtEnd;
    constexpr std::uint32_t gridBit = 0x0010;  // a bit of the console's own, kept
    EXPECT_EQ(virtualTerminalOutputMode(usualOutput | gridBit),
              usualOutput | outputmode::virtualTerminal | outputmode::noAutoReturn | gridBit);
    EXPECT_EQ(virtualTerminalOutputMode(0), usualOutput | outputmode::virtualTerminal | outputmode::noAutoReturn);
}

// A console may report success and keep some of the old bits: the run
// needs the keys one by one, and escape sequences acted on.
TEST(ConsoleModes, AModeReadBackIsTakenOnlyWithWhatTheRunNeeds) {
    EXPECT_TRUE(keyboardModeTaken(keyboardInputMode(usualInput)));
    EXPECT_TRUE(keyboardModeTaken(keyboardInputMode(usualInput) | inputmode::mouse)) << "a bit the run can live with";
    for (const std::uint32_t kept : {inputmode::processed, inputmode::line, inputmode::echo})
        EXPECT_FALSE(keyboardModeTaken(keyboardInputMode(usualInput) | kept)) << "bit " << kept << " kept";
    EXPECT_TRUE(outputModeTaken(virtualTerminalOutputMode(0)));
    EXPECT_FALSE(outputModeTaken(outputmode::processed | outputmode::wrapAtEnd));
}

}  // namespace
}  // namespace veltrane
