// The Windows console's key events as PC keys: the virtual-key code and the
// control-key state decide the named keys, the typed character the rest.
#include "platform/windows/key_events.hpp"

#include "terminal/pc_key_forms.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace veltrane {
namespace {

// altGraph sets the right Alt and left Ctrl bits together, as Windows reports AltGr, while alt is
// the left Alt bit alone. The cases below keep the two mixtures apart: with ctrl | alt the E key
// gives its Alt code, with altGraph the Q key types '@'.
constexpr std::uint32_t ctrl = keystate::leftCtrl, rightCtrl = keystate::rightCtrl, alt = keystate::leftAlt,
                        shift = keystate::shift, altGraph = keystate::rightAlt | keystate::leftCtrl;

// Leaves keyDown and repeatCount as KeyRecord has them. The one-key cases rest on those defaults
// being a press that counts once; a test of a release or a held key changes the field afterwards.
KeyRecord down(std::uint16_t virtualKey, char16_t character = 0, std::uint32_t state = 0) {
    KeyRecord event;
    event.virtualKey = virtualKey;
    event.character = character;
    event.controlKeyState = state;
    return event;
}

// Writes a key list for a failure message: F1 and then Enter become "ext 0x3b char 0xd ". The cast
// to int prints the code as a number, where an eight-bit type would come out as a character.
std::string described(const std::vector<Key>& keys) {
    std::ostringstream out;
    for (const Key& key : keys)
        out << (key.kind == KeyKind::character ? "char " : key.kind == KeyKind::extended ? "ext " : "break ") << "0x"
            << std::hex << static_cast<int>(key.code) << ' ';
    return out.str();
}

struct Typed {
    std::vector<Key> keys;
    int bells = 0;
};

// Feeds the events to one new reader in order, so what it must remember between records, such as
// the first half of a surrogate pair, lasts for the whole call and does not reach the next call.
Typed typed(const std::vector<KeyRecord>& events) {
    KeyRecordReader keyboard;
    for (const KeyRecord& event : events) addKeyRecord(keyboard, event);
    return {{keyboard.typeAhead.begin(), keyboard.typeAhead.end()}, keyboard.bellsDue};
}

// The name serves twice, as the text gtest prints for a failed case and as the end of the test's
// name, so it must be letters and digits and unlike the others in its instantiation. Without
// PrintTo gtest would show the raw bytes of the struct.
struct EventCase {
    const char* name;
    KeyRecord event;
    std::vector<Key> keys;
    friend void PrintTo(const EventCase& item, std::ostream* out) { *out << item.name; }
};

class OneEvent : public ::testing::TestWithParam<EventCase> {};

// A bell count of 0 is part of each case: a record that gives no key here has to be passed over in
// silence, not refused like a character without a code.
TEST_P(OneEvent, GivesThePcKey) {
    const EventCase& c = GetParam();
    const Typed result = typed({c.event});
    EXPECT_EQ(result.keys, c.keys) << "got " << described(result.keys) << ", wanted " << described(c.keys);
    EXPECT_EQ(result.bells, 0);
}

// End comes with the enhanced bit and Home without it, and the bit must not change the key. Shift
// leaves Home as it is, while Ctrl picks another scan code. For Enter the modifier decides even
// the kind: Ctrl+Enter is character 10, Alt+Enter an extended key.
INSTANTIATE_TEST_SUITE_P(
    EditingKeys, OneEvent,
    ::testing::Values(
        EventCase{"home", down(vk::home), {extendedKey(scan::home)}},
        EventCase{"end", down(vk::end, 0, keystate::enhanced), {extendedKey(scan::end)}},
        EventCase{"left", down(vk::left), {extendedKey(scan::left)}},
        EventCase{"right", down(vk::right), {extendedKey(scan::right)}},
        EventCase{"ctrlLeft", down(vk::left, 0, ctrl), {extendedKey(scan::ctrlLeft)}},
        EventCase{"ctrlRightWithTheRightCtrl", down(vk::right, 0, rightCtrl), {extendedKey(scan::ctrlRight)}},
        EventCase{"insert", down(vk::insert), {extendedKey(scan::insert)}},
        EventCase{"del", down(vk::del), {extendedKey(scan::del)}},
        EventCase{"ctrlEnd", down(vk::end, 0, ctrl), {extendedKey(scan::ctrlEnd)}},
        EventCase{"ctrlHome", down(vk::home, 0, ctrl), {extendedKey(scan::ctrlHome)}},
        EventCase{"shiftHomeIsHome", down(vk::home, 0, shift), {extendedKey(scan::home)}},
        EventCase{"up", down(vk::up), {extendedKey(scan::up)}},
        EventCase{"ctrlPageUp", down(vk::prior, 0, ctrl), {extendedKey(scan::ctrlPageUp)}},
        EventCase{"ctrlPageDown", down(vk::next, 0, ctrl), {extendedKey(scan::ctrlPageDown)}},
        EventCase{"backspace", down(vk::back, u'\b'), {characterKey(8)}},
        EventCase{"ctrlBackspace", down(vk::back, u'\x7f', ctrl), {characterKey(127)}},
        EventCase{"altBackspace", down(vk::back, u'\b', alt), {extendedKey(scan::altBackspace)}},
        EventCase{"tab", down(vk::tab, u'\t'), {characterKey(9)}},
        EventCase{"shiftTab", down(vk::tab, u'\t', shift), {extendedKey(scan::shiftTab)}},
        // Windows gives Esc its character, wine none: the key decides.
        EventCase{"escape", down(vk::escape, u'\x1b'), {characterKey(27)}},
        EventCase{"escapeWithoutItsCharacter", down(vk::escape), {characterKey(27)}},
        EventCase{"altEscape", down(vk::escape, 0, alt), {extendedKey(scan::altEscape)}},
        EventCase{"enter", down(vk::enter, u'\r'), {characterKey(13)}},
        EventCase{"ctrlEnter", down(vk::enter, u'\n', ctrl), {characterKey(10)}},
        EventCase{"altEnter", down(vk::enter, u'\r', alt), {extendedKey(scan::altEnter)}},
        EventCase{"ctrlPrintScreen", down(vk::snapshot, 0, ctrl), {extendedKey(scan::ctrlPrintScreen)}}),
    [](const auto& info) { return std::string(info.param.name); });

// F1 to F10 lie in a row in each state, so F10 is 0x3B + 9 = 0x44 and Alt+F10 is 0x68 + 9 = 0x71.
// F11 and F12 stand apart, from 0x85 on, so there are cases on both sides of that step.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, OneEvent,
    ::testing::Values(EventCase{"f1", down(vk::f1), {extendedKey(0x3B)}},
                      EventCase{"f10", down(vk::f1 + 9), {extendedKey(0x44)}},
                      EventCase{"f11", down(vk::f1 + 10), {extendedKey(0x85)}},
                      EventCase{"f12", down(vk::f12), {extendedKey(0x86)}},
                      EventCase{"shiftF1", down(vk::f1, 0, shift), {extendedKey(0x54)}},
                      EventCase{"ctrlF1", down(vk::f1, 0, ctrl), {extendedKey(0x5E)}},
                      EventCase{"altF10", down(vk::f1 + 9, 0, alt), {extendedKey(0x71)}},
                      EventCase{"shiftF12", down(vk::f12, 0, shift), {extendedKey(0x88)}},
                      EventCase{"altF12", down(vk::f12, 0, alt), {extendedKey(0x8C)}},
                      // Alt wins over Ctrl, and Ctrl over Shift, as on the PC.
                      EventCase{"ctrlAltF1", down(vk::f1, 0, ctrl | alt), {extendedKey(0x68)}},
                      EventCase{"ctrlShiftF1", down(vk::f1, 0, ctrl | shift), {extendedKey(0x5E)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Virtual key 0 leaves the character as the sole clue, so those cases test the glyph lookup alone.
// Ctrl+Space must give ctrl2 though its record carries a blank. altQ + 2 is Alt+E, as the codes
// follow the keyboard row Q, W, E.
INSTANTIATE_TEST_SUITE_P(
    CharactersAndAltKeys, OneEvent,
    ::testing::Values(
        EventCase{"letter", down(vk::letterA, u'a'), {characterKey('a')}},
        EventCase{"shiftedLetter", down(vk::letterA, u'A', shift), {characterKey('A')}},
        EventCase{"ctrlCIsCode3", down('C', u'\x03', ctrl), {characterKey(3)}},
        EventCase{"ctrlAIsCode1", down(vk::letterA, u'\x01', ctrl), {characterKey(1)}},
        EventCase{"ctrlRightBracketIsCode29", down(0xDD, u'\x1d', ctrl), {characterKey(29)}},
        EventCase{"ctrl2", down(vk::digit2, 0, ctrl), {extendedKey(scan::ctrl2)}},
        EventCase{"ctrlSpace", down(vk::space, u' ', ctrl), {extendedKey(scan::ctrl2)}},
        EventCase{"altQ", down('Q', u'q', alt), {extendedKey(scan::altQ)}},
        EventCase{"altM", down('M', u'm', alt), {extendedKey(scan::altM)}},
        EventCase{"alt1", down('1', u'1', alt), {extendedKey(scan::alt1)}},
        EventCase{"alt0", down(vk::digit0, u'0', alt), {extendedKey(0x81)}},
        EventCase{"altMinus", down(vk::oemMinus, u'-', alt), {extendedKey(0x82)}},
        EventCase{"altEquals", down(vk::oemPlus, u'=', alt), {extendedKey(scan::altEquals)}},
        EventCase{"ctrlAltLetterIsTheAltKey", down('E', 0, ctrl | alt), {extendedKey(scan::altQ + 2)}},
        // AltGr reports Ctrl and Alt, and types the character.
        EventCase{"altGraphTypesItsCharacter", down('Q', u'@', altGraph), {characterKey('@')}},
        EventCase{"accentedLetterByGlyph", down(0, u'\u00e9'), {characterKey(0x82)}},
        EventCase{"omegaByGlyph", down(0, u'\u03a9'), {characterKey(0xEA)}},
        EventCase{"ohmSignAsOmega", down(0, u'\u2126'), {characterKey(0xEA)}},
        EventCase{"boxCornerByGlyph", down(0, u'\u2554'), {characterKey(0xC9)}}),
    [](const auto& info) { return std::string(info.param.name); });

// Alt with the comma key still carries ',' in its record, and that must not fall through to plain
// typing. Ctrl+5 carries character 0, which must become neither code 0 nor a bell.
INSTANTIATE_TEST_SUITE_P(
    NoKeyAtAll, OneEvent,
    ::testing::Values(EventCase{"shiftAlone", down(vk::shift, 0, shift), {}},
                      EventCase{"ctrlAlone", down(vk::control, 0, ctrl), {}},
                      EventCase{"altAlone", down(vk::menu, 0, alt), {}},
                      EventCase{"leftShiftByItsOwnCode", down(vk::leftShift, 0, shift), {}},
                      EventCase{"capsLock", down(vk::capital), {}},
                      EventCase{"windowsKey", down(vk::leftWindows), {}},
                      // Ctrl+Break comes through the control handler, not as a key.
                      EventCase{"ctrlBreakAsAKeyEvent", down(vk::cancel, 0, ctrl), {}},
                      EventCase{"altWithAKeyThePcHasNoAltCodeFor", down(0xBC, u',', alt), {}},
                      EventCase{"ctrlWithADigitThatTypesNothing", down('5', 0, ctrl), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleKeyEvents, KeyUpMakesNothingButTheCharacterOfAnAltNumberPadEntry) {
    // The release carries the same 'a' as the press; were it not dropped, a stroke would type the
    // letter twice.
    KeyRecord letterUp = down(vk::letterA, u'a');
    letterUp.keyDown = false;
    EXPECT_TRUE(typed({letterUp}).keys.empty());
    // Windows puts the character composed on the number pad into the release of Alt itself, so a
    // key-up of vk::menu with a character is the exception: é comes out as 0x82.
    KeyRecord altUp = down(vk::menu, u'\u00e9');
    altUp.keyDown = false;
    EXPECT_EQ(typed({altUp}).keys, std::vector<Key>{characterKey(0x82)});
}

// One record may stand for several repeats. A character and an arrow are both tried, as the count
// has to hold for typed and for extended keys.
TEST(ConsoleKeyEvents, AHeldKeyGivesOneKeyPerRepeat) {
    KeyRecord held = down('7', u'7');
    held.repeatCount = 3;
    EXPECT_EQ(typed({held}).keys, std::vector<Key>(3, characterKey('7')));
    KeyRecord heldLeft = down(vk::left);
    heldLeft.repeatCount = 2;
    EXPECT_EQ(typed({heldLeft}).keys, std::vector<Key>(2, extendedKey(scan::left)));
}

TEST(ConsoleKeyEvents, ACharacterWithoutACodeSoundsTheBellAndIsNotTyped) {
    const Typed euro = typed({down(0, u'\u20ac'), down('1', u'1')});
    EXPECT_EQ(euro.keys, std::vector<Key>{characterKey('1')});
    EXPECT_EQ(euro.bells, 1);
    // A character beyond the basic plane comes as two halves: one bell.
    const Typed emoji = typed({down(0, u'\xd83d'), down(0, u'\xde00')});
    // The halves D83D and DE00 are records of their own, so the reader has to keep the first until
    // the second comes; a bell for each half would make bells 2.
    EXPECT_TRUE(emoji.keys.empty());
    EXPECT_EQ(emoji.bells, 1);
}

}  // namespace
}  // namespace veltrane
