// Terminal bytes to PC key events.
//
// One union table over the dialects that xterm-compatible terminals speak
// (xterm, VTE, tmux/screen, the Linux console, rxvt, st): every modern
// terminal sends some subset of these forms. Where the terminal has a
// description, the keys it names come first: a sequence is read to its end
// by the tables' rules, and if the description names that sequence, its key
// is taken instead of the tables'.
//
// Every reading of the bytes says two things: what they mean if nothing more
// arrives, and how long more bytes could still change that. decodeKey
// compares that wait with the time it is given, and reports it.
#include "terminal/key_decoder.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "terminal/glyphs.hpp"
#include "terminal/pc_key_forms.hpp"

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

// ---- The dialect tables -----------------------------------------------------
//
// One row per form some terminal sends; a new dialect is a new row. Where two
// terminals give one form different meanings, one row settles it and its
// comment says so: a form may appear only once in a table.

// Keys of the form CSI n ~ (and rxvt's n ^, n @, n $): the key number, the
// key, and the modifiers the number itself carries.
struct NumberedKeyRow {
    unsigned number;
    NamedKey named;
    Modifiers inherent = noModifiers;
};

constexpr NumberedKeyRow numberedKeys[] = {
    {1, NamedKey::home}, {4, NamedKey::end},  // tmux, screen, the Linux console (Find, Select)
    {7, NamedKey::home}, {8, NamedKey::end},  // rxvt
    {2, NamedKey::insert}, {3, NamedKey::del}, {5, NamedKey::pageUp}, {6, NamedKey::pageDown},  // every terminal
    // Old xterm (oldXtermFKeys, xterm-r5/r6) and rxvt send F1-F4 so.
    {11, NamedKey::f1}, {12, NamedKey::f2}, {13, NamedKey::f3}, {14, NamedKey::f4},
    {15, NamedKey::f5},  // all but the Linux console
    {17, NamedKey::f6}, {18, NamedKey::f7}, {19, NamedKey::f8}, {20, NamedKey::f9}, {21, NamedKey::f10},  // all
    // All; also Shift+F1/F2 on rxvt and the Linux console, where a real
    // F11/F12 sends the same: F11/F12 wins.
    {23, NamedKey::f11}, {24, NamedKey::f12},
    // Shift+F3 to Shift+F10: rxvt, the Linux console.
    {25, NamedKey::f3, shiftHeld}, {26, NamedKey::f4, shiftHeld}, {28, NamedKey::f5, shiftHeld},
    {29, NamedKey::f6, shiftHeld}, {31, NamedKey::f7, shiftHeld}, {32, NamedKey::f8, shiftHeld},
    {33, NamedKey::f9, shiftHeld}, {34, NamedKey::f10, shiftHeld},
};

// The final byte of a numbered key, and the modifiers it carries.
struct NumberedEndingRow {
    char final;
    Modifiers inherent;
};

constexpr NumberedEndingRow numberedEndings[] = {
    {'~', noModifiers},           // every terminal
    {'^', ctrlHeld},              // rxvt: Ctrl
    {'@', ctrlHeld | shiftHeld},  // rxvt: Ctrl+Shift
    {'$', shiftHeld},             // rxvt: Shift
};

// Keys told by their final letter: CSI [1;m] letter, SS3 letter, or the
// Linux console's ESC [ [ letter.
enum class Introducer : std::uint8_t { csi, ss3, linuxConsole };

struct LetterKeyRow {
    Introducer introducer;
    char final;
    NamedKey named;
    Modifiers inherent = noModifiers;
};

constexpr auto csi = Introducer::csi, ss3 = Introducer::ss3, linuxConsole = Introducer::linuxConsole;

constexpr LetterKeyRow letterKeys[] = {
    // xterm, VTE, Windows Terminal, xterm.js, tmux, the Linux console, rxvt.
    {csi, 'A', NamedKey::up}, {csi, 'B', NamedKey::down}, {csi, 'C', NamedKey::right}, {csi, 'D', NamedKey::left},
    // The same terminals in cursor-key mode (DECCKM); the screen terminfo's forms.
    {ss3, 'A', NamedKey::up}, {ss3, 'B', NamedKey::down}, {ss3, 'C', NamedKey::right}, {ss3, 'D', NamedKey::left},
    {csi, 'H', NamedKey::home}, {csi, 'F', NamedKey::end},  // xterm, VTE, Windows Terminal, xterm.js
    {ss3, 'H', NamedKey::home}, {ss3, 'F', NamedKey::end},  // the same in cursor-key mode
    // xterm, VTE, tmux, screen; xterm alters SS3 to CSI when a modifier is held.
    {ss3, 'P', NamedKey::f1}, {ss3, 'Q', NamedKey::f2}, {ss3, 'R', NamedKey::f3}, {ss3, 'S', NamedKey::f4},
    {csi, 'P', NamedKey::f1}, {csi, 'Q', NamedKey::f2}, {csi, 'R', NamedKey::f3}, {csi, 'S', NamedKey::f4},
    // rxvt: Shift+arrow.
    {csi, 'a', NamedKey::up, shiftHeld}, {csi, 'b', NamedKey::down, shiftHeld},
    {csi, 'c', NamedKey::right, shiftHeld}, {csi, 'd', NamedKey::left, shiftHeld},
    // rxvt: Ctrl+arrow.
    {ss3, 'a', NamedKey::up, ctrlHeld}, {ss3, 'b', NamedKey::down, ctrlHeld},
    {ss3, 'c', NamedKey::right, ctrlHeld}, {ss3, 'd', NamedKey::left, ctrlHeld},
    // Shift+Tab: xterm, VTE, tmux, screen, rxvt, the Linux console with kbd 1.14 and later.
    {csi, 'Z', NamedKey::shiftTab},
    // The Linux console's F1-F5.
    {linuxConsole, 'A', NamedKey::f1}, {linuxConsole, 'B', NamedKey::f2}, {linuxConsole, 'C', NamedKey::f3},
    {linuxConsole, 'D', NamedKey::f4}, {linuxConsole, 'E', NamedKey::f5},
};

// The application keypad (SS3 with no parameters) of xterm and rxvt, and
// what each key prints. VTE has no such mode.
struct KeypadRow {
    char final;
    std::uint8_t printed;
};

constexpr KeypadRow keypadKeys[] = {
    {'M', enterCode}, {'X', '='}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'}, {'o', '/'},
    {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'}, {'v', '6'}, {'w', '7'},
    {'x', '8'}, {'y', '9'},
};

// The row whose `formOf` is `form`; nullptr when no terminal sends it.
template <typename Row, std::size_t count, typename FormOf, typename Form>
constexpr const Row* rowOf(const Row (&rows)[count], FormOf formOf, const Form& form) {
    for (const Row& row : rows)
        if (formOf(row) == form) return &row;
    return nullptr;
}

template <typename Row, std::size_t count, typename FormOf>
constexpr bool formsAreUnique(const Row (&rows)[count], FormOf formOf) {
    for (std::size_t i = 0; i < count; ++i)
        if (rowOf(rows, formOf, formOf(rows[i])) != &rows[i]) return false;
    return true;
}

constexpr auto numberOf = [](const NumberedKeyRow& row) { return row.number; };
constexpr auto endingOf = [](const NumberedEndingRow& row) { return row.final; };
constexpr auto letterOf = [](const LetterKeyRow& row) { return std::pair{row.introducer, row.final}; };
constexpr auto keypadFinalOf = [](const KeypadRow& row) { return row.final; };
static_assert(formsAreUnique(numberedKeys, numberOf) && formsAreUnique(numberedEndings, endingOf) &&
              formsAreUnique(letterKeys, letterOf) && formsAreUnique(keypadKeys, keypadFinalOf));

// Whole sequences that st sends outside keypad-transmit mode, as its own
// key table has them (terminfo entries for st name the keypad-mode forms,
// CSI 2 ~ and CSI 3 ~, instead). No other terminal sends these as keys;
// xterm sends CSI P only with a modifier parameter, as Shift+F1 and the like.
struct WholeFormRow {
    std::string_view bytes;
    NamedKey named;
    Modifiers inherent = noModifiers;
};

constexpr WholeFormRow wholeForms[] = {
    {"\x1b[4h", NamedKey::insert}, {"\x1b[4l", NamedKey::insert, shiftHeld}, {"\x1b[L", NamedKey::insert, ctrlHeld},
    {"\x1b[P", NamedKey::del},     {"\x1b[2K", NamedKey::del, shiftHeld},    {"\x1b[M", NamedKey::del, ctrlHeld},
    {"\x1b[J", NamedKey::end, ctrlHeld}, {"\x1b[K", NamedKey::end, shiftHeld}, {"\x1b[2J", NamedKey::home, shiftHeld},
};

constexpr auto wholeBytesOf = [](const WholeFormRow& row) { return row.bytes; };
static_assert(formsAreUnique(wholeForms, wholeBytesOf));

// The key a whole sequence is by the description, or else by the rows of
// whole forms; `extra` adds the Alt of an ESC before it.
std::optional<Key> keyOfWholeForm(std::string_view form, const DescribedKeys& described, Modifiers extra) {
    for (const DescribedKey& row : described)
        if (row.bytes == form) return namedKeyWith(row.named, row.modifiers | extra);
    if (const WholeFormRow* row = rowOf(wholeForms, wholeBytesOf, form))
        return namedKeyWith(row->named, row->inherent | extra);
    return std::nullopt;
}

std::optional<Key> keyOfWholeForm(std::string_view form, const DescribedKeys& described) {
    if (form.size() < 2 || form[0] != escapeByte) return std::nullopt;
    if (const std::optional<Key> key = keyOfWholeForm(form, described, noModifiers)) return key;
    if (form.size() > 2 && form[1] == escapeByte) return keyOfWholeForm(form.substr(1), described, altHeld);
    return std::nullopt;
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

// CSI n ~ or CSI n;m ~ (or another ending); `extra` holds the ending's
// modifiers and an Alt from an ESC before.
std::optional<Key> keyOfNumberedSequence(const std::array<unsigned, 3>& p, std::size_t count, Modifiers extra) {
    if (count < 1 || count > 2) return std::nullopt;
    const NumberedKeyRow* numbered = rowOf(numberedKeys, numberOf, p[0]);
    const std::optional<Modifiers> given = modifiersOfParameter(count == 2 ? p[1] : 1);
    if (!numbered || !given) return std::nullopt;
    return namedKeyWith(numbered->named, numbered->inherent | *given | extra);
}

std::optional<Key> keyOfLetterSequence(Introducer introducer, const std::array<unsigned, 3>& p, std::size_t count,
                                       char final, Modifiers extra) {
    // Modifiers come as "1;m" (xterm), as a lone "m" (old xterm), or not at all.
    std::optional<Modifiers> given = noModifiers;
    if (count == 1) given = modifiersOfParameter(p[0]);
    if (count == 2) given = p[0] <= 1 && p[1] >= 2 ? modifiersOfParameter(p[1]) : std::nullopt;
    if (count > 2 || !given) return std::nullopt;
    const Modifiers modifiers = *given | extra;

    if (const LetterKeyRow* letter = rowOf(letterKeys, letterOf, std::pair{introducer, final}))
        return namedKeyWith(letter->named, letter->inherent | modifiers);
    if (introducer == ss3 && count == 0) {
        if (const KeypadRow* keypad = rowOf(keypadKeys, keypadFinalOf, final)) {
            const Key key = characterKey(keypad->printed);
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
        if (const LetterKeyRow* letter = rowOf(letterKeys, letterOf, std::pair{linuxConsole, bytes[3]}))
            return decided(keyOf(namedKeyWith(letter->named, letter->inherent | extra), 4));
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
        const NumberedEndingRow* ending = introducer == '[' ? rowOf(numberedEndings, endingOf, final) : nullptr;
        if (ending)
            key = keyOfNumberedSequence(*numbers, count, ending->inherent | extra);
        else
            key = keyOfLetterSequence(introducer == '[' ? csi : ss3, *numbers, count, final, extra);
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

KeyDecoding decodeKey(std::string_view pending, milliseconds sinceFirstByte, const DescribedKeys& described,
                      bool lineFeedIsEnter) {
    if (pending.empty()) return {};
    if (lineFeedIsEnter && pending[0] == '\n') return keyOf(*singleByteKey('\n', true), 1);
    const Reading reading = readFirstKey(pending);
    if (sinceFirstByte < reading.waitFor) return {DecodeOutcome::needMoreBytes, Key{}, 0, reading.waitFor};
    KeyDecoding decoding = reading.decided;
    decoding.deadline = reading.waitFor;
    if (const std::optional<Key> whole = keyOfWholeForm(pending.substr(0, decoding.consumed), described)) {
        decoding.outcome = DecodeOutcome::key;
        decoding.key = *whole;
    }
    return decoding;
}

}  // namespace veltrane
