/*
 * Turns a key plus its held modifiers into the extended key a PC keyboard would report. Named keys
 * go through a table of four scan codes, one per modifier form, from which one is picked by
 * precedence. Character keys with Alt are instead found by their position in a keyboard row, since
 * the PC numbers Alt codes by where a key sits, not by its letter. Nothing here keeps state.
 */
#include "terminal/pc_key_forms.hpp"

#include <string_view>

namespace veltrane {
namespace {

constexpr std::uint8_t backspaceCode = 8;
constexpr std::uint8_t tabCode = 9;
constexpr std::uint8_t enterCode = 13;

struct ScanForms {
    std::uint8_t plain, shift, ctrl, alt;
};

ScanForms scanFormsOf(NamedKey named) {
    using namespace scan;
    switch (named) {
        case NamedKey::up: return {up, up, ctrlUp, altUp};
        case NamedKey::down: return {down, down, ctrlDown, altDown};
        case NamedKey::right: return {right, right, ctrlRight, altRight};
        case NamedKey::left: return {left, left, ctrlLeft, altLeft};
        case NamedKey::home: return {home, home, ctrlHome, altHome};
        case NamedKey::end: return {end, end, ctrlEnd, altEnd};
        case NamedKey::insert: return {insert, insert, ctrlInsert, altInsert};
        case NamedKey::del: return {del, del, ctrlDelete, altDelete};
        case NamedKey::pageUp: return {pageUp, pageUp, ctrlPageUp, altPageUp};
        case NamedKey::pageDown: return {pageDown, pageDown, ctrlPageDown, altPageDown};
        // One code in all four forms, so modifiers never change this key.
        case NamedKey::shiftTab: return {shiftTab, shiftTab, shiftTab, shiftTab};
        case NamedKey::f11: return {f11, shiftF11, ctrlF11, altF11};
        case NamedKey::f12: return {f12, shiftF12, ctrlF12, altF12};
        // F1 to F10 have consecutive codes in each form, so an offset is enough: F3 gives index 2,
        // hence shiftF1 + 2 with Shift. F11 and F12 lie outside those runs and need their own
        // cases.
        default: {
            const auto index = static_cast<std::uint8_t>(static_cast<int>(named) - static_cast<int>(NamedKey::f1));
            return {static_cast<std::uint8_t>(f1 + index), static_cast<std::uint8_t>(shiftF1 + index),
                    static_cast<std::uint8_t>(ctrlF1 + index), static_cast<std::uint8_t>(altF1 + index)};
        }
    }
}

}  // namespace

// Relies on f1 to f12 being consecutive in NamedKey; the number is not checked, so it must be 1 to
// 12.
NamedKey functionKey(int number) { return static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + number - 1); }

Key namedKeyWith(NamedKey named, Modifiers modifiers) {
    const ScanForms forms = scanFormsOf(named);
    // Meta counts as Alt. The order of these tests is the precedence: Shift and Ctrl together (5)
    // give the Ctrl form.
    if (modifiers & (altHeld | metaHeld)) return extendedKey(forms.alt);
    if (modifiers & ctrlHeld) return extendedKey(forms.ctrl);
    if (modifiers & shiftHeld) return extendedKey(forms.shift);
    return extendedKey(forms.plain);
}

std::optional<Key> withAlt(Key key) {
    if (key.kind != KeyKind::character) return std::nullopt;
    static constexpr std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    // The code of each row's leftmost letter; must stay in step with rows. For 'd', the second row
    // matches at 2, giving altA + 2.
    static constexpr std::uint8_t rowStarts[] = {scan::altQ, scan::altA, scan::altZ};
    // In keyboard order, so '0' comes after '9', at offset 9 from alt1.
    static constexpr std::string_view digitRow = "1234567890-=";
    char c = static_cast<char>(key.code);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (std::size_t row = 0; row < 3; ++row)
        if (const auto at = rows[row].find(c); at != std::string_view::npos)
            return extendedKey(static_cast<std::uint8_t>(rowStarts[row] + at));
    if (const auto at = digitRow.find(c); at != std::string_view::npos)
        return extendedKey(static_cast<std::uint8_t>(scan::alt1 + at));
    switch (key.code) {
        case backspaceCode: return extendedKey(scan::altBackspace);
        case enterCode: return extendedKey(scan::altEnter);
        case tabCode: return extendedKey(scan::shiftTab);  // the Linux console's Shift+Tab is ESC Tab
        default: return std::nullopt;
    }
}

}  // namespace veltrane
