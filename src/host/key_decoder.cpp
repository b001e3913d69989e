// Terminal bytes to PC key events.
//
// One union table over the dialects that xterm-compatible terminals speak
// (xterm, VTE, tmux/screen, the Linux console, rxvt), instead of terminfo:
// every modern terminal sends some subset of these forms.
//
// Every reading of the bytes says two things: what they mean if nothing more
// arrives, and how long more bytes could still change that. decodeKey
// compares that wait with the time it is given; decodeDeadline reports it.
#include "host/key_decoder.hpp"

#include <array>
#include <cstdint>
#include <optional>

#include "host/glyphs.hpp"
#include "host/pc_key_forms.hpp"

namespace veltrane {
namespace {

using std::chrono::milliseconds;

constexpr char escapeByte = 0x1B;
constexpr std::uint8_t escapeCode = 27;
constexpr std::uint8_t backspaceCode = 8;
constexpr std::uint8_t enterCode = 13;
constexpr std::uint8_t altO = scan::altQ + 8;

// A control sequence that has not ended after this many bytes is garbage;
// it is swallowed rather than waited on.
constexpr std::size_t longestControlSequence = 128;

struct Reading {
    KeyDecoding decided;         // what the bytes mean if no more arrive
    milliseconds waitFor{0};     // until then, more bytes could change that
};

KeyDecoding keyOf(Key key, std::size_t consumed) { return {DecodeOutcome::key, key, consumed}; }
KeyDecoding swallowed(std::size_t consumed) { return {DecodeOutcome::noMatch, Key{}, consumed}; }
Reading decided(KeyDecoding decoding) { return {decoding, milliseconds{0}}; }
Reading unfinished(std::size_t consumed) { return {swallowed(consumed), escapeSequenceTimeout}; }

std::uint8_t byteAt(std::string_view bytes, std::size_t index) { return static_cast<std::uint8_t>(bytes[index]); }

// ---- Modifiers ---------------------------------------------------------------

// The modifier parameter of a sequence (1 = none); nullopt for values no
// keyboard sends, so that e.g. a cursor position report is not taken for a key.
std::optional<Modifiers> modifiersOfParameter(unsigned parameter) {
    if (parameter <= 1) return noModifiers;
    if (parameter > 16) return std::nullopt;
    return parameter - 1;
}

// ---- Single bytes and UTF-8 --------------------------------------------------

// A typed non-ASCII character in UTF-8: the code whose glyph it is.
Reading readUtf8(std::string_view bytes) {
    const std::uint8_t lead = byteAt(bytes, 0);
    std::size_t length = 0;
    std::uint8_t secondLow = 0x80, secondHigh = 0xBF;  // excludes overlongs and surrogates
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) secondLow = 0xA0;
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;
    }
    // A byte that cannot start UTF-8 is taken as the character of its code.
    const KeyDecoding stray = keyOf(characterKey(lead), 1);
    if (length == 0) return decided(stray);

    char32_t codePoint = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return unfinished(bytes.size());
        const std::uint8_t next = byteAt(bytes, i);
        const std::uint8_t low = i == 1 ? secondLow : 0x80, high = i == 1 ? secondHigh : 0xBF;
        if (next < low || next > high) return decided(stray);
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    const std::optional<std::uint8_t> code = codeOfGlyph(codePoint);
    if (!code || *code == 0) return decided(swallowed(length));
    return decided(keyOf(characterKey(*code), length));
}

// The first key of bytes that do not start with ESC.
Reading readPlain(std::string_view bytes) {
    const std::uint8_t first = byteAt(bytes, 0);
    if (first == 0) return decided(keyOf(extendedKey(scan::ctrl2), 1));           // Ctrl+Space, Ctrl+2
    if (first == 0x7F) return decided(keyOf(characterKey(backspaceCode), 1));     // Backspace
    if (first < 0x80) return decided(keyOf(characterKey(first), 1));
    return readUtf8(bytes);
}

// ---- Control sequences (CSI and SS3) ----------------------------------------

bool isParameterByte(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediateByte(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool isFinalByte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// Numeric parameters separated by ';' (an empty one is 0); nullopt for
// private markers and sub-parameters, which no key uses.
std::optional<std::array<unsigned, 3>> numericParameters(std::string_view text, std::size_t& count) {
    std::array<unsigned, 3> values{};
    count = 0;
    if (text.empty()) return values;
    count = 1;
    for (const char c : text) {
        if (c == ';') {
            if (++count > values.size()) return std::nullopt;
        } else if (c >= '0' && c <= '9') {
            unsigned& value = values[count - 1];
            value = value >= 10000 ? value : value * 10 + static_cast<unsigned>(c - '0');
        } else {
            return std::nullopt;
        }
    }
    return values;
}

// Keys of the form CSI n ~ (and rxvt's n ^, n @, n $), with the modifiers
// the key number itself carries.
struct NumberedKey {
    NamedKey named;
    Modifiers inherent;
};

std::optional<NumberedKey> numberedKey(unsigned number) {
    switch (number) {
        case 1: case 7: return NumberedKey{NamedKey::home, noModifiers};  // 7: rxvt
        case 4: case 8: return NumberedKey{NamedKey::end, noModifiers};   // 8: rxvt
        case 2: return NumberedKey{NamedKey::insert, noModifiers};
        case 3: return NumberedKey{NamedKey::del, noModifiers};
        case 5: return NumberedKey{NamedKey::pageUp, noModifiers};
        case 6: return NumberedKey{NamedKey::pageDown, noModifiers};
        case 11: case 12: case 13: case 14: case 15:  // F1-F4 here: old xterm, rxvt
            return NumberedKey{functionKey(static_cast<int>(number) - 10), noModifiers};
        case 17: case 18: case 19: case 20: case 21:
            return NumberedKey{functionKey(static_cast<int>(number) - 11), noModifiers};
        // 23 and 24 are also Shift+F1/F2 on rxvt and the Linux console, where
        // a real F11/F12 sends the same: F11/F12 wins.
        case 23: return NumberedKey{NamedKey::f11, noModifiers};
        case 24: return NumberedKey{NamedKey::f12, noModifiers};
        // Shift+F3 to Shift+F10 on rxvt and the Linux console.
        case 25: case 26: return NumberedKey{functionKey(static_cast<int>(number) - 22), shiftHeld};
        case 28: case 29: return NumberedKey{functionKey(static_cast<int>(number) - 23), shiftHeld};
        case 31: case 32: case 33: case 34: return NumberedKey{functionKey(static_cast<int>(number) - 24), shiftHeld};
        default: return std::nullopt;
    }
}

std::optional<Key> keyOfNumberedSequence(const std::array<unsigned, 3>& p, std::size_t count, char final,
                                         Modifiers extra) {
    if (count < 1 || count > 2) return std::nullopt;
    const std::optional<NumberedKey> numbered = numberedKey(p[0]);
    const std::optional<Modifiers> given = modifiersOfParameter(count == 2 ? p[1] : 1);
    if (!numbered || !given) return std::nullopt;
    Modifiers modifiers = numbered->inherent | *given | extra;
    if (final == '^') modifiers |= ctrlHeld;               // rxvt
    if (final == '@') modifiers |= ctrlHeld | shiftHeld;   // rxvt
    if (final == '$') modifiers |= shiftHeld;              // rxvt
    return namedKeyWith(numbered->named, modifiers);
}

std::optional<NamedKey> cursorOrFunctionLetter(char final) {
    switch (final) {
        case 'A': return NamedKey::up;
        case 'B': return NamedKey::down;
        case 'C': return NamedKey::right;
        case 'D': return NamedKey::left;
        case 'H': return NamedKey::home;
        case 'F': return NamedKey::end;
        case 'P': return NamedKey::f1;
        case 'Q': return NamedKey::f2;
        case 'R': return NamedKey::f3;
        case 'S': return NamedKey::f4;
        default: return std::nullopt;
    }
}

// The application keypad's keys (SS3 M, SS3 j to y, SS3 X): what they print.
std::optional<std::uint8_t> keypadCharacter(char final) {
    if (final == 'M') return enterCode;
    if (final == 'X') return std::uint8_t{'='};
    static constexpr std::string_view keypad = "*+,-./0123456789";  // SS3 j to SS3 y
    if (final >= 'j' && final <= 'y') return static_cast<std::uint8_t>(keypad[static_cast<std::size_t>(final - 'j')]);
    return std::nullopt;
}

std::optional<Key> keyOfLetterSequence(char introducer, const std::array<unsigned, 3>& p, std::size_t count,
                                       char final, Modifiers extra) {
    // Modifiers come as "1;m" (xterm), as a lone "m" (old xterm), or not at all.
    std::optional<Modifiers> given = noModifiers;
    if (count == 1) given = modifiersOfParameter(p[0]);
    if (count == 2) given = p[0] <= 1 && p[1] >= 2 ? modifiersOfParameter(p[1]) : std::nullopt;
    if (count > 2 || !given) return std::nullopt;
    const Modifiers modifiers = *given | extra;

    if (const std::optional<NamedKey> named = cursorOrFunctionLetter(final)) return namedKeyWith(*named, modifiers);
    if (final >= 'a' && final <= 'd') {  // rxvt: Shift+arrow as CSI a-d, Ctrl+arrow as SS3 a-d
        const NamedKey arrow = *cursorOrFunctionLetter(static_cast<char>(final - 'a' + 'A'));
        return namedKeyWith(arrow, modifiers | (introducer == '[' ? shiftHeld : ctrlHeld));
    }
    if (introducer == '[' && final == 'Z') return namedKeyWith(NamedKey::shiftTab, modifiers);
    if (introducer == 'O' && count == 0) {
        if (const std::optional<std::uint8_t> printed = keypadCharacter(final)) {
            const Key key = characterKey(*printed);
            return extra ? withAlt(key) : key;
        }
    }
    return std::nullopt;
}

// ESC [ or ESC O with nothing usable after it: Alt+[ (no PC key) or
// Alt+Shift+O, which VTE and tmux send as exactly these two bytes.
KeyDecoding bareIntroducer(char introducer) {
    if (introducer == 'O') return keyOf(extendedKey(altO), 2);
    return swallowed(2);
}

// bytes start with ESC [ or ESC O; `extra` holds Alt when an ESC came before.
Reading readControlSequence(std::string_view bytes, Modifiers extra) {
    const char introducer = bytes[1];
    if (bytes.size() == 2) return {bareIntroducer(introducer), escapeSequenceTimeout};

    // The Linux console's F1-F5: ESC [ [ A to E.
    if (introducer == '[' && bytes[2] == '[') {
        if (bytes.size() == 3) return unfinished(3);
        const char letter = bytes[3];
        if (letter >= 'A' && letter <= 'E') return decided(keyOf(namedKeyWith(functionKey(letter - 'A' + 1), extra), 4));
        return decided(swallowed(isFinalByte(byteAt(bytes, 3)) ? 4 : 3));
    }

    const std::string_view scanned = bytes.substr(0, longestControlSequence);
    std::size_t at = 2;
    while (at < scanned.size() && isParameterByte(byteAt(scanned, at))) ++at;
    const std::string_view parameters = scanned.substr(2, at - 2);
    // rxvt ends Shift+Ins and the like with '$', which is otherwise an
    // intermediate byte; only its plain "n$" form is taken as ending.
    const bool rxvtDollar = introducer == '[' && at < scanned.size() && scanned[at] == '$' && !parameters.empty() &&
                            parameters.find_first_not_of("0123456789") == std::string_view::npos;
    if (!rxvtDollar)
        while (at < scanned.size() && isIntermediateByte(byteAt(scanned, at))) ++at;
    const bool hasIntermediates = !rxvtDollar && at > 2 + parameters.size();

    if (at == scanned.size()) {
        if (scanned.size() == longestControlSequence) return decided(swallowed(scanned.size()));
        return unfinished(scanned.size());
    }
    if (!rxvtDollar && !isFinalByte(byteAt(scanned, at))) {
        // A byte that cannot be in a sequence: what came before it is dropped
        // and the byte starts the next key.
        return decided(at == 2 ? bareIntroducer(introducer) : swallowed(at));
    }
    const char final = scanned[at];
    const std::size_t consumed = at + 1;

    std::size_t count = 0;
    const auto numbers = numericParameters(parameters, count);
    std::optional<Key> key;
    if (numbers && !hasIntermediates) {
        if (introducer == '[' && (final == '~' || final == '^' || final == '@' || final == '$'))
            key = keyOfNumberedSequence(*numbers, count, final, extra);
        else
            key = keyOfLetterSequence(introducer, *numbers, count, final, extra);
    }
    return decided(key ? keyOf(*key, consumed) : swallowed(consumed));
}

// ---- ESC ---------------------------------------------------------------------

Reading shiftedByOne(Reading reading) {
    reading.decided.consumed += 1;
    return reading;
}

Reading readEscape(std::string_view bytes) {
    if (bytes.size() == 1) return {keyOf(characterKey(escapeCode), 1), loneEscapeTimeout};
    const char second = bytes[1];
    if (second == '[' || second == 'O') return readControlSequence(bytes, noModifiers);

    if (second == escapeByte) {
        // ESC ESC: Alt+Esc, or ESC before a sequence (rxvt's Alt+arrow).
        if (bytes.size() == 2) return {keyOf(extendedKey(scan::altEscape), 2), loneEscapeTimeout};
        if (bytes[2] == '[' || bytes[2] == 'O') return shiftedByOne(readControlSequence(bytes.substr(1), altHeld));
        return decided(keyOf(extendedKey(scan::altEscape), 2));
    }

    // ESC and a control byte the PC has no Alt code for: a lone Esc, so
    // that e.g. a Ctrl+C right after Esc is never lost.
    const std::uint8_t next = byteAt(bytes, 1);
    if ((next < 0x20 || next == 0x7F) && !withAlt(readPlain(bytes.substr(1)).decided.key))
        return decided(keyOf(characterKey(escapeCode), 1));

    // ESC and another key: that key with Alt; Alt with a key the PC has no
    // Alt code for is dropped.
    Reading reading = shiftedByOne(readPlain(bytes.substr(1)));
    KeyDecoding& decoding = reading.decided;
    if (decoding.outcome == DecodeOutcome::key) {
        const std::optional<Key> alted = withAlt(decoding.key);
        decoding = alted ? keyOf(*alted, decoding.consumed) : swallowed(decoding.consumed);
    }
    return reading;
}

Reading readFirstKey(std::string_view pending) {
    return pending[0] == escapeByte ? readEscape(pending) : readPlain(pending);
}

}  // namespace

KeyDecoding decodeKey(std::string_view pending, milliseconds sinceFirstByte) {
    if (pending.empty()) return {};
    const Reading reading = readFirstKey(pending);
    if (sinceFirstByte < reading.waitFor) return {DecodeOutcome::needMoreBytes, Key{}, 0};
    return reading.decided;
}

milliseconds decodeDeadline(std::string_view pending) {
    if (pending.empty()) return milliseconds{0};
    return readFirstKey(pending).waitFor;
}

}  // namespace veltrane
