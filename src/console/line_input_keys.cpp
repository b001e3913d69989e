/*
 * Turns a key's code into what a line input does with it and into the text the key poll returns.
 * One switch gives the meaning of character codes, and the table behind putsCharacter is built
 * from that same switch, so bytes taken in a run and keys taken one by one agree. Extended keys go
 * through a second switch, which falls back on the set of scan codes the poll accepts to choose
 * between the bell and silence.
 */
#include "console/line_input_keys.hpp"

#include <array>

namespace veltrane {

namespace {

constexpr std::uint8_t altF10 = scan::altF1 + 9;

bool within(std::uint8_t code, std::uint8_t first, std::uint8_t last) { return code >= first && code <= last; }

bool isFunctionKey(std::uint8_t scanCode) {
    return within(scanCode, scan::f1, scan::f10) || scanCode == scan::f11 || scanCode == scan::f12;
}

// Shift, Ctrl or Alt with a function key.
bool isModifiedFunctionKey(std::uint8_t scanCode) {
    // The Shift, Ctrl and Alt blocks of F1 to F10 lie end to end, 0x54 to 0x71, so one range
    // covers all thirty.
    return within(scanCode, scan::shiftF1, altF10) || within(scanCode, scan::shiftF11, scan::altF12);
}

// Separate ranges, because the codes between the letter rows are no Alt keys here: 0x1A, after
// altP (0x19) and before altA (0x1E), gives false.
bool isAltKey(std::uint8_t scanCode) {
    return within(scanCode, scan::altQ, scan::altP) || within(scanCode, scan::altA, scan::altL) ||
           within(scanCode, scan::altZ, scan::altM) || within(scanCode, scan::alt1, scan::altEquals);
}

bool isKnownToThePoll(std::uint8_t scanCode) {
    switch (scanCode) {
        case scan::home: case scan::up: case scan::pageUp: case scan::left: case scan::right: case scan::end:
        case scan::down: case scan::pageDown: case scan::insert: case scan::del:
        case scan::ctrlPrintScreen: case scan::ctrlLeft: case scan::ctrlRight: case scan::ctrlEnd:
        case scan::ctrlPageDown: case scan::ctrlHome: case scan::ctrlPageUp:
        case scan::shiftTab: case scan::ctrl2:
            return true;
        default:
            return isFunctionKey(scanCode) || isModifiedFunctionKey(scanCode) || isAltKey(scanCode);
    }
}

constexpr LineKeyMeaning acts(LineAction action) { return {action, false}; }
// editAnswer clears insert mode before it acts on the key, so the action already runs with the
// mode off.
constexpr LineKeyMeaning endsInsert(LineAction action) { return {action, true}; }

constexpr LineKeyMeaning characterMeaning(std::uint8_t code) {
    switch (code) {
        case 2: return endsInsert(LineAction::wordLeft);
        case 3: return endsInsert(LineAction::breakKey);
        case 5: return endsInsert(LineAction::removeToEnd);
        case 6: return endsInsert(LineAction::wordRight);
        case 7: case 12: case 30: case 31: return acts(LineAction::bell);
        case 8: return acts(LineAction::removeBefore);
        case 9: return acts(LineAction::tab);
        case 10: return endsInsert(LineAction::nothing);
        case 11: return endsInsert(LineAction::home);
        case 13: return endsInsert(LineAction::enter);
        case 14: return endsInsert(LineAction::end);
        // Must not end insert mode: the flag would be cleared just before actOnKey flips it, and
        // the key could never switch the mode off.
        case 18: return acts(LineAction::switchMode);
        case 20: return acts(LineAction::switchLabelLine);
        case 21: case 27: return endsInsert(LineAction::removeAll);
        case 28: return endsInsert(LineAction::right);
        case 29: return endsInsert(LineAction::left);
        case 0: case ignoredCharacter: return acts(LineAction::nothing);
        default: return acts(LineAction::putCharacter);  // 32 to 255 and the control codes shown as glyphs
    }
}

// Looked up once for every byte of a redirected answer.
constexpr std::array<bool, 256> putTable = [] {
    std::array<bool, 256> table{};
    // The counter is wider than a byte, since a std::uint8_t would wrap from 255 to 0 and never
    // reach 256.
    for (std::size_t code = 0; code < table.size(); ++code)
        table[code] = characterMeaning(static_cast<std::uint8_t>(code)).action == LineAction::putCharacter;
    return table;
}();

LineKeyMeaning extendedMeaning(std::uint8_t scanCode) {
    switch (scanCode) {
        case scan::home: return endsInsert(LineAction::home);
        case scan::end: return endsInsert(LineAction::end);
        case scan::left: return endsInsert(LineAction::left);
        case scan::right: return endsInsert(LineAction::right);
        case scan::ctrlLeft: return endsInsert(LineAction::wordLeft);
        case scan::ctrlRight: return endsInsert(LineAction::wordRight);
        case scan::ctrlEnd: return endsInsert(LineAction::removeToEnd);
        case scan::insert: return acts(LineAction::switchMode);
        case scan::del: return acts(LineAction::removeUnder);
        default:
            // Asked before the poll's set, which also holds the function keys and would make them
            // ring. So F1 is silent, Up (0x48) rings, and ctrlUp (0x8D), in neither set, is
            // silent.
            if (isFunctionKey(scanCode)) return acts(LineAction::nothing);
            // The rest of the poll's keys have no meaning while editing.
            if (isKnownToThePoll(scanCode)) return acts(LineAction::bell);
            return acts(LineAction::nothing);
    }
}

}  // namespace

LineKeyMeaning characterKeyMeaning(std::uint8_t code) { return characterMeaning(code); }

LineKeyMeaning extendedKeyMeaning(std::uint8_t scanCode) { return extendedMeaning(scanCode); }

constinit const std::array<bool, 256> characterPutTable = putTable;

std::optional<Text> polledKeyText(Key key) {
    switch (key.kind) {
        case KeyKind::character:
            // Code 0 is never returned alone, so a leading 0 in the text marks an extended key. On
            // no text, pollKey goes on to the next key.
            if (key.code == 0 || key.code == ignoredCharacter) return std::nullopt;
            return Text(1, static_cast<char>(key.code));
        case KeyKind::extended:
            if (!isKnownToThePoll(key.code)) return std::nullopt;
            return Text{'\0', static_cast<char>(key.code)};
        case KeyKind::ctrlBreak: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace veltrane
