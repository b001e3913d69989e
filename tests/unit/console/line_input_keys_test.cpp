/*
 * Checks two readings of the same keys: what a key does during a line input, and what text a key
 * poll returns for it. The meaning is an action with a flag, and both parts are compared.
 * Character codes are tested over their full range, extended keys by a table of scan codes. The
 * last test ties the two readings together, so a key added to one of them alone makes it fail.
 */
#include "console/line_input_keys.hpp"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using A = LineAction;

TEST(LineKeyMeaning, EveryControlCode) {
    struct Case {
        std::uint8_t code;
        LineKeyMeaning meaning;
    };
    // Several codes double an extended key and must have the same meaning: 11 is Home, 14 End, 28
    // and 29 Right and Left, 2 and 6 the word moves, 5 Ctrl+End and 18 Ins. Codes 21 and 27 both
    // clear the answer. Code 10 has no action but still has the flag set, which sets it apart from
    // a key that is simply ignored.
    const Case cases[] = {
        {1, {A::putCharacter, false}},  {2, {A::wordLeft, true}},        {3, {A::breakKey, true}},
        {4, {A::putCharacter, false}},  {5, {A::removeToEnd, true}},     {6, {A::wordRight, true}},
        {7, {A::bell, false}},          {8, {A::removeBefore, false}},   {9, {A::tab, false}},
        {10, {A::nothing, true}},       {11, {A::home, true}},           {12, {A::bell, false}},
        {13, {A::enter, true}},         {14, {A::end, true}},            {15, {A::putCharacter, false}},
        {16, {A::putCharacter, false}}, {17, {A::putCharacter, false}},  {18, {A::switchMode, false}},
        {19, {A::putCharacter, false}}, {20, {A::switchLabelLine, false}}, {21, {A::removeAll, true}},
        {22, {A::putCharacter, false}}, {23, {A::putCharacter, false}},  {24, {A::putCharacter, false}},
        {25, {A::putCharacter, false}}, {26, {A::putCharacter, false}},  {27, {A::removeAll, true}},
        {28, {A::right, true}},         {29, {A::left, true}},           {30, {A::bell, false}},
        {31, {A::bell, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(lineKeyMeaning(characterKey(c.code)), c.meaning) << int(c.code);
}

TEST(LineKeyMeaning, PrintableAndHighCodesGoInExcept253) {
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
    // end. Code 127 falls in this range, so it goes into the answer as a character and removes
    // nothing.
    for (int code = 32; code <= 255; ++code) {
        const LineAction expected = code == 253 ? A::nothing : A::putCharacter;
        EXPECT_EQ(lineKeyMeaning(characterKey(static_cast<std::uint8_t>(code))), (LineKeyMeaning{expected, false}))
            << code;
    }
}

TEST(LineKeyMeaning, PutsCharacterIsThePutCharacterAction) {
    // Runs over all 256 codes, including 0, which the tables above leave out, so the short test
    // and the full meaning can't drift apart.
    for (int code = 0; code <= 255; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        EXPECT_EQ(putsCharacter(byte), lineKeyMeaning(characterKey(byte)).action == A::putCharacter) << code;
    }
}

TEST(LineKeyMeaning, ExtendedKeys) {
    struct Case {
        const char* what;
        std::uint8_t scanCode;
        LineKeyMeaning meaning;
    };
    // Three outcomes need telling apart: keys that edit, keys that only ring the bell, and keys
    // that do nothing, among them the function keys F1 to F12 without a modifier. The last two
    // rows take codes from a gap between known keys and from just past the last one, where a range
    // check that is off by one would show.
    const Case cases[] = {
        {"Home", scan::home, {A::home, true}},
        {"End", scan::end, {A::end, true}},
        {"Left", scan::left, {A::left, true}},
        {"Right", scan::right, {A::right, true}},
        {"Ctrl+Left", scan::ctrlLeft, {A::wordLeft, true}},
        {"Ctrl+Right", scan::ctrlRight, {A::wordRight, true}},
        {"Ctrl+End", scan::ctrlEnd, {A::removeToEnd, true}},
        {"Ins", scan::insert, {A::switchMode, false}},
        {"Del", scan::del, {A::removeUnder, false}},
        {"F1", scan::f1, {A::nothing, false}},
        {"F10", scan::f10, {A::nothing, false}},
        {"F11", scan::f11, {A::nothing, false}},
        {"F12", scan::f12, {A::nothing, false}},
        {"Up", scan::up, {A::bell, false}},
        {"Down", scan::down, {A::bell, false}},
        {"PgUp", scan::pageUp, {A::bell, false}},
        {"PgDn", scan::pageDown, {A::bell, false}},
        {"Ctrl+Home", scan::ctrlHome, {A::bell, false}},
        {"Ctrl+PgUp", scan::ctrlPageUp, {A::bell, false}},
        {"Ctrl+PgDn", scan::ctrlPageDown, {A::bell, false}},
        {"Shift+Tab", scan::shiftTab, {A::bell, false}},
        {"Ctrl+PrtSc", scan::ctrlPrintScreen, {A::bell, false}},
        {"Ctrl+2", scan::ctrl2, {A::bell, false}},
        {"Alt+Q", scan::altQ, {A::bell, false}},
        {"Alt+L", scan::altL, {A::bell, false}},
        {"Alt+M", scan::altM, {A::bell, false}},
        {"Alt+1", scan::alt1, {A::bell, false}},
        {"Alt+=", scan::altEquals, {A::bell, false}},
        {"Shift+F1", scan::shiftF1, {A::bell, false}},
        {"Alt+F10", 0x71, {A::bell, false}},
        {"Shift+F11", scan::shiftF11, {A::bell, false}},
        {"Alt+F12", scan::altF12, {A::bell, false}},
        {"Ctrl+Up", scan::ctrlUp, {A::nothing, false}},
        {"Alt+Left", scan::altLeft, {A::nothing, false}},
        {"Ctrl+Del", scan::ctrlDelete, {A::nothing, false}},
        {"between Alt+P and Alt+A", 0x1A, {A::nothing, false}},
        {"past Alt+F12", 0x8D, {A::nothing, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(lineKeyMeaning(extendedKey(c.scanCode)), c.meaning) << c.what;
    // Ctrl+Break has the same meaning as code 3 in a line input, though the two differ when
    // polled.
    EXPECT_EQ(lineKeyMeaning(ctrlBreakKey()), (LineKeyMeaning{A::breakKey, true}));
}

TEST(PolledKeyText, CharacterKeysAreTheirCodeAndTableKeysAreZeroAndScanCode) {
    struct Case {
        const char* what;
        Key key;
        std::optional<Text> text;
    };
    // The explicit length 2 is needed because the text starts with a zero byte, which would
    // otherwise end the literal at once. The second byte is the scan code itself, so F1, 0x3B,
    // shows as a semicolon. The leading zero is what separates Ctrl+2, zero and 3, from Ctrl+C, a
    // plain 3. Code 253 and Ctrl+Break give no text at all.
    const Case cases[] = {
        {"a", characterKey('a'), "a"},
        {"Enter", characterKey(13), "\r"},
        {"Ctrl+C", characterKey(3), "\x03"},
        {"Ctrl+Backspace", characterKey(127), "\x7F"},
        {"254", characterKey(254), "\xFE"},
        {"253", characterKey(253), std::nullopt},
        {"F1", extendedKey(scan::f1), Text("\0;", 2)},
        {"Left", extendedKey(scan::left), Text("\0K", 2)},
        {"F12", extendedKey(scan::f12), Text("\0\x86", 2)},
        {"Shift+Tab", extendedKey(scan::shiftTab), Text("\0\x0F", 2)},
        {"Ctrl+2", extendedKey(scan::ctrl2), Text("\0\x03", 2)},
        {"Ctrl+PgUp", extendedKey(scan::ctrlPageUp), Text("\0\x84", 2)},
        {"Alt+=", extendedKey(scan::altEquals), Text("\0\x83", 2)},
        {"Alt+F12", extendedKey(scan::altF12), Text("\0\x8C", 2)},
        {"Ctrl+Up", extendedKey(scan::ctrlUp), std::nullopt},
        {"Alt+Home", extendedKey(scan::altHome), std::nullopt},
        {"unknown 0x01", extendedKey(0x01), std::nullopt},
        {"Ctrl+Break", ctrlBreakKey(), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(polledKeyText(c.key), c.text) << c.what;
}

// The poll knows exactly the keys that a line input acts on, rings for or
// ignores as function keys: every other extended key is unknown to both.
TEST(PolledKeyText, KnowsTheExtendedKeysALineInputGivesAMeaning) {
    for (int scanCode = 0; scanCode <= 255; ++scanCode) {
        const Key key = extendedKey(static_cast<std::uint8_t>(scanCode));
        const bool polled = polledKeyText(key).has_value();
        // An extended key counts as known to the line input unless it has no action and a clear
        // flag.
        const bool meaningful = lineKeyMeaning(key) != LineKeyMeaning{A::nothing, false};
        // Function keys have that same empty meaning, yet the poll returns them, so they are named
        // separately. F11 and F12 are compared one by one because their scan codes do not follow
        // on from F10.
        const bool functionKey = (scanCode >= scan::f1 && scanCode <= scan::f10) || scanCode == scan::f11 ||
                                 scanCode == scan::f12;
        // Ctrl+Up, for instance, is false on both sides and F1 true on both, the latter only
        // through the function key test.
        EXPECT_EQ(polled, meaningful || functionKey) << scanCode;
    }
}

}  // namespace
}  // namespace veltrane
