// Console key events to PC keys. The virtual-key code names the key, the
// control-key state its modifiers; the character is used only for keys that
// type one, so that the named keys never depend on the keyboard layout.
#include "platform/windows/key_events.hpp"

#include <optional>

#include "terminal/glyphs.hpp"
#include "terminal/pc_key_forms.hpp"

namespace veltrane {
namespace {

constexpr std::uint8_t backspaceCode = 8, tabCode = 9, lineFeedCode = 10, enterCode = 13, escapeCode = 27,
                       ctrlBackspaceCode = 127;

Modifiers modifiersOf(std::uint32_t state) {
    Modifiers held = noModifiers;
    if (state & keystate::shift) held |= shiftHeld;
    if (state & (keystate::leftCtrl | keystate::rightCtrl)) held |= ctrlHeld;
    if (state & (keystate::leftAlt | keystate::rightAlt)) held |= altHeld;
    return held;
}

// Shift, Ctrl, Alt, the locks and the Windows keys make no key of their own.
bool isModifierOnly(std::uint16_t key) {
    return key == vk::shift || key == vk::control || key == vk::menu || key == vk::capital ||
           key == vk::numLock || key == vk::scrollLock || key == vk::leftWindows || key == vk::rightWindows ||
           (key >= vk::leftShift && key <= vk::rightMenu);
}

std::optional<NamedKey> namedKeyOf(std::uint16_t key) {
    switch (key) {
        case vk::home: return NamedKey::home;
        case vk::end: return NamedKey::end;
        case vk::left: return NamedKey::left;
        case vk::right: return NamedKey::right;
        case vk::up: return NamedKey::up;
        case vk::down: return NamedKey::down;
        case vk::prior: return NamedKey::pageUp;
        case vk::next: return NamedKey::pageDown;
        case vk::insert: return NamedKey::insert;
        case vk::del: return NamedKey::del;
        default: break;
    }
    if (key >= vk::f1 && key <= vk::f12) return functionKey(key - vk::f1 + 1);
    return std::nullopt;
}

// The keys whose PC codes do not follow from the character they type.
std::optional<Key> controlKeyOf(std::uint16_t key, Modifiers held) {
    const bool alt = held & altHeld, ctrl = held & ctrlHeld, shift = held & shiftHeld;
    switch (key) {
        case vk::escape:
            if (alt) return extendedKey(scan::altEscape);
            return characterKey(escapeCode);
        case vk::back:
            if (alt) return extendedKey(scan::altBackspace);
            return characterKey(ctrl ? ctrlBackspaceCode : backspaceCode);
        case vk::enter:
            if (alt) return extendedKey(scan::altEnter);
            return characterKey(ctrl ? lineFeedCode : enterCode);
        case vk::tab:
            if (shift) return extendedKey(scan::shiftTab);
            if (alt || ctrl) return std::nullopt;
            return characterKey(tabCode);
        case vk::snapshot:
            if (ctrl && !alt) return extendedKey(scan::ctrlPrintScreen);
            return std::nullopt;
        default: return std::nullopt;
    }
}

// Alt with a letter, a digit, minus or equals, by the key's own name.
std::optional<Key> altKeyOf(std::uint16_t key) {
    if ((key >= vk::letterA && key <= vk::letterZ) || (key >= vk::digit0 && key <= vk::digit0 + 9))
        return withAlt(characterKey(static_cast<std::uint8_t>(key)));
    if (key == vk::oemMinus) return withAlt(characterKey('-'));
    if (key == vk::oemPlus) return withAlt(characterKey('='));
    return std::nullopt;
}

void addTimes(KeyRecordReader& keyboard, Key key, std::uint16_t times) {
    for (std::uint16_t i = 0; i < times; ++i) keyboard.typeAhead.push_back(key);
}

// A typed character: control codes as they are, the rest through the glyph table.
void addCharacter(KeyRecordReader& keyboard, char16_t unit, std::uint16_t times) {
    char32_t point = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        keyboard.highSurrogate = unit;
        return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (keyboard.highSurrogate == 0) return;
        point = 0x10000 + ((static_cast<char32_t>(keyboard.highSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
    }
    keyboard.highSurrogate = 0;
    std::optional<std::uint8_t> code;
    if (point < 32 || point == ctrlBackspaceCode) {
        code = static_cast<std::uint8_t>(point);
    } else {
        code = codeOfGlyph(point);
    }
    if (!code || *code == 0) {
        keyboard.bellsDue += times;
        return;
    }
    addTimes(keyboard, characterKey(*code), times);
}

}  // namespace

void addKeyRecord(KeyRecordReader& keyboard, const KeyRecord& event) {
    const std::uint16_t times = event.repeatCount == 0 ? 1 : event.repeatCount;
    // A character made with Alt and the number pad arrives as Alt is let go.
    if (!event.keyDown) {
        if (event.virtualKey == vk::menu && event.character != 0) addCharacter(keyboard, event.character, 1);
        return;
    }
    // Ctrl+Break reaches the program as the control handler's break.
    if (isModifierOnly(event.virtualKey) || event.virtualKey == vk::cancel) return;

    Modifiers held = modifiersOf(event.controlKeyState);
    // AltGr reports Ctrl and Alt together and types a character: the
    // character is the key.
    const bool altGraph = event.character != 0 && (held & altHeld) && (held & ctrlHeld);
    if (altGraph) held = noModifiers;

    if (const auto named = namedKeyOf(event.virtualKey)) {
        addTimes(keyboard, namedKeyWith(*named, held), times);
        return;
    }
    if (const auto control = controlKeyOf(event.virtualKey, held)) {
        addTimes(keyboard, *control, times);
        return;
    }
    if (held & altHeld) {
        if (const auto alted = altKeyOf(event.virtualKey)) addTimes(keyboard, *alted, times);
        return;  // Alt with a key the PC has no Alt code for makes nothing
    }
    // Ctrl+2 and Ctrl+Space: the PC's character code 0, an extended key.
    if ((held & ctrlHeld) && (event.virtualKey == vk::digit2 || event.virtualKey == vk::space) &&
        (event.character == 0 || event.character == u' ')) {
        addTimes(keyboard, extendedKey(scan::ctrl2), times);
        return;
    }
    if (event.character != 0) addCharacter(keyboard, event.character, times);
}

}  // namespace veltrane
