/*
 * Checks how the bytes a terminal sends become PC keys. Tables pair byte strings with keys,
 * grouped by the terminals or keys they come from, and the tests run the joined tables through
 * decodeKey both whole and cut short. decodeKey is given the waiting bytes and the time they have
 * waited, and answers with a key, with no match, or with a call for more bytes and the deadline
 * until which to wait. The caller drops the consumed bytes and calls again, as decodeAll does. No
 * clock runs here: the time is an argument.
 */
#include "terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace veltrane {

// Stands outside the unnamed namespace because gtest finds PrintTo through the namespace of Key.
// The names are picked by the value of kind, so their order must follow KeyKind's.
void PrintTo(const Key& key, std::ostream* out) {
    static const char* const kinds[] = {"character", "extended", "ctrlBreak"};
    *out << kinds[static_cast<int>(key.kind)] << " 0x" << std::hex << static_cast<int>(key.code);
}

namespace {

using std::chrono::milliseconds;
using namespace std::string_literals;

constexpr milliseconds atOnce{0};
constexpr milliseconds justBeforeLoneEscape = loneEscapeTimeout - milliseconds{1};

std::string printable(std::string_view bytes) {
    std::string shown;
    for (const char c : bytes) {
        // Without the cast a byte from 0x80 up would be negative where char is signed, and the
        // comparisons below would sort it wrongly.
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x1B) shown += "ESC ";
        else if (b < 0x20 || b >= 0x7F) shown += "\\x" + std::to_string(b) + " ";
        else shown += c;
    }
    return shown;
}

struct KeyCase {
    std::string bytes;
    Key key;
};

// F11 and F12 do not follow on F10's code, hence the two ranges: fn(10) is scan::f1 + 9, fn(11) is
// scan::f11.
Key fn(int number) { return extendedKey(static_cast<std::uint8_t>(number <= 10 ? scan::f1 + number - 1 : scan::f11 + number - 11)); }
// Good for numbers 1 to 10, as are ctrlFn and altFn: past F10 the sum would run into the codes of
// other keys, so the tables name scan::shiftF11 and the like.
Key shiftFn(int number) { return extendedKey(static_cast<std::uint8_t>(scan::shiftF1 + number - 1)); }
Key ctrlFn(int number) { return extendedKey(static_cast<std::uint8_t>(scan::ctrlF1 + number - 1)); }
Key altFn(int number) { return extendedKey(static_cast<std::uint8_t>(scan::altF1 + number - 1)); }
Key ext(std::uint8_t scanCode) { return extendedKey(scanCode); }
Key chr(std::uint8_t code) { return characterKey(code); }

// The cursor keys come in two forms, ESC [ and ESC O, as terminals send the second in application
// cursor mode. The numbers before ~ have gaps, 15 for F5 but 17 for F6, and 21 for F10 but 23 for
// F11, so they cannot be turned into keys by one subtraction.
const std::vector<KeyCase> xtermUnmodified = {
    {"\x1b[A", ext(scan::up)},      {"\x1b[B", ext(scan::down)},    {"\x1b[C", ext(scan::right)},
    {"\x1b[D", ext(scan::left)},    {"\x1b[H", ext(scan::home)},    {"\x1b[F", ext(scan::end)},
    {"\x1bOA", ext(scan::up)},      {"\x1bOB", ext(scan::down)},    {"\x1bOC", ext(scan::right)},
    {"\x1bOD", ext(scan::left)},    {"\x1bOH", ext(scan::home)},    {"\x1bOF", ext(scan::end)},
    {"\x1b[2~", ext(scan::insert)}, {"\x1b[3~", ext(scan::del)},    {"\x1b[5~", ext(scan::pageUp)},
    {"\x1b[6~", ext(scan::pageDown)},
    {"\x1bOP", fn(1)},   {"\x1bOQ", fn(2)},   {"\x1bOR", fn(3)},   {"\x1bOS", fn(4)},
    {"\x1b[15~", fn(5)}, {"\x1b[17~", fn(6)}, {"\x1b[18~", fn(7)}, {"\x1b[19~", fn(8)},
    {"\x1b[20~", fn(9)}, {"\x1b[21~", fn(10)}, {"\x1b[23~", fn(11)}, {"\x1b[24~", fn(12)},
    {"\x1b[Z", ext(scan::shiftTab)},
};

// The modifier parameter is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4, Meta 8. So 6 is Shift
// and Ctrl and gives the Ctrl key, 7 is Alt and Ctrl and gives the Alt key, and 9 is Meta alone.
// With Shift alone the arrows, Home and Delete are expected as their plain keys.
const std::vector<KeyCase> xtermModified = {
    {"\x1b[1;2P", shiftFn(1)},   {"\x1b[1;5Q", ctrlFn(2)},    {"\x1b[1;3R", altFn(3)},   {"\x1b[1;2S", shiftFn(4)},
    {"\x1b[15;2~", shiftFn(5)},  {"\x1b[17;5~", ctrlFn(6)},   {"\x1b[21;3~", altFn(10)},
    {"\x1b[23;2~", ext(scan::shiftF11)}, {"\x1b[24;2~", ext(scan::shiftF12)}, {"\x1b[23;5~", ext(scan::ctrlF11)},
    {"\x1b[24;5~", ext(scan::ctrlF12)},  {"\x1b[23;3~", ext(scan::altF11)},   {"\x1b[24;3~", ext(scan::altF12)},
    // Several modifiers: Alt before Ctrl before Shift; Meta counts as Alt.
    {"\x1b[15;6~", ctrlFn(5)}, {"\x1b[15;7~", altFn(5)}, {"\x1b[15;4~", altFn(5)}, {"\x1b[15;9~", altFn(5)},
    {"\x1b[1;6D", ext(scan::ctrlLeft)},
    {"\x1b[1;5D", ext(scan::ctrlLeft)},   {"\x1b[1;5C", ext(scan::ctrlRight)}, {"\x1b[1;5A", ext(scan::ctrlUp)},
    {"\x1b[1;5B", ext(scan::ctrlDown)},   {"\x1b[1;5H", ext(scan::ctrlHome)},  {"\x1b[1;5F", ext(scan::ctrlEnd)},
    {"\x1b[5;5~", ext(scan::ctrlPageUp)}, {"\x1b[6;5~", ext(scan::ctrlPageDown)},
    {"\x1b[2;5~", ext(scan::ctrlInsert)}, {"\x1b[3;5~", ext(scan::ctrlDelete)},
    {"\x1b[1;2A", ext(scan::up)},         {"\x1b[1;2D", ext(scan::left)},      {"\x1b[1;2H", ext(scan::home)},
    {"\x1b[3;2~", ext(scan::del)},
    {"\x1b[1;3A", ext(scan::altUp)},      {"\x1b[1;3B", ext(scan::altDown)},   {"\x1b[1;3C", ext(scan::altRight)},
    {"\x1b[1;3D", ext(scan::altLeft)},    {"\x1b[1;3H", ext(scan::altHome)},   {"\x1b[1;3F", ext(scan::altEnd)},
    {"\x1b[5;3~", ext(scan::altPageUp)},  {"\x1b[6;3~", ext(scan::altPageDown)},
    {"\x1b[2;3~", ext(scan::altInsert)},  {"\x1b[3;3~", ext(scan::altDelete)},
    {"\x1bO1;2P", shiftFn(1)},            // old VTE
    {"\x1b[5D", ext(scan::ctrlLeft)},     // old xterm: modifier as the only parameter
};

// tmux, screen and the Linux console.
const std::vector<KeyCase> tmuxAndLinux = {
    {"\x1b[1~", ext(scan::home)}, {"\x1b[4~", ext(scan::end)},
    {"\x1b[[A", fn(1)}, {"\x1b[[B", fn(2)}, {"\x1b[[C", fn(3)}, {"\x1b[[D", fn(4)}, {"\x1b[[E", fn(5)},
    {"\x1b[25~", shiftFn(3)}, {"\x1b[26~", shiftFn(4)}, {"\x1b[28~", shiftFn(5)}, {"\x1b[29~", shiftFn(6)},
    {"\x1b[31~", shiftFn(7)}, {"\x1b[34~", shiftFn(10)},
    {"\x1b\t", ext(scan::shiftTab)},
};

// rxvt tells the modifier by the last byte: ~ for none, $ for Shift, ^ for Ctrl, @ for both, where
// Ctrl wins. Its small letters mean Shift after ESC [ but Ctrl after ESC O. One more ESC in front
// means Alt, which is why two ESC bytes cannot be decided at once.
const std::vector<KeyCase> rxvt = {
    {"\x1b[7~", ext(scan::home)},     {"\x1b[8~", ext(scan::end)},
    {"\x1b[11~", fn(1)},              {"\x1b[14~", fn(4)},
    {"\x1b[a", ext(scan::up)},        {"\x1b[d", ext(scan::left)},
    {"\x1bOa", ext(scan::ctrlUp)},    {"\x1bOb", ext(scan::ctrlDown)},  {"\x1bOc", ext(scan::ctrlRight)},
    {"\x1bOd", ext(scan::ctrlLeft)},
    {"\x1b[7^", ext(scan::ctrlHome)}, {"\x1b[8^", ext(scan::ctrlEnd)},  {"\x1b[5^", ext(scan::ctrlPageUp)},
    {"\x1b[6^", ext(scan::ctrlPageDown)},
    {"\x1b[2$", ext(scan::insert)},   {"\x1b[7$", ext(scan::home)},     {"\x1b[7@", ext(scan::ctrlHome)},
    {"\x1b[11^", ctrlFn(1)},          {"\x1b[24^", ext(scan::ctrlF12)}, {"\x1b[23$", ext(scan::shiftF11)},
    {"\x1b[11@", ctrlFn(1)},
    {"\x1b\x1b[A", ext(scan::altUp)}, {"\x1b\x1b[D", ext(scan::altLeft)}, {"\x1b\x1bOD", ext(scan::altLeft)},
    {"\x1b\x1b[5~", ext(scan::altPageUp)}, {"\x1b\x1bOP", altFn(1)},
};

// Apart from X, the last byte less 0x40 is the character: p is 0x70 and gives 0x30, '0', and M is
// 0x4D and gives 13.
const std::vector<KeyCase> applicationKeypad = {
    {"\x1bOM", chr(13)}, {"\x1bOp", chr('0')}, {"\x1bOy", chr('9')}, {"\x1bOk", chr('+')},
    {"\x1bOm", chr('-')}, {"\x1bOn", chr('.')}, {"\x1bOX", chr('=')},
};

// Both 0x7F and 0x08 are Backspace, as terminals differ in which they send. The zero byte needs
// the s suffix: as a plain literal it would make an empty string.
const std::vector<KeyCase> singleBytes = {
    {"\x7f", chr(8)},  {"\x08", chr(8)},  {"\x03", chr(3)},  {"\r", chr(13)}, {"\t", chr(9)},
    {"\n", chr(10)},   {"\x1c", chr(28)}, {"\x1d", chr(29)}, {"\x01", chr(1)}, {"a", chr('a')},
    {"Z", chr('Z')},   {" ", chr(' ')},   {"~", chr('~')},   {"\0"s, ext(scan::ctrl2)},
};

// Small and capital letters give the same Alt key. Literals such as "\x1b" "a" are split because
// the hex escape would otherwise take the a as a digit.
const std::vector<KeyCase> altWithCharacters = {
    {"\x1bq", ext(scan::altQ)}, {"\x1bp", ext(scan::altP)}, {"\x1b" "a", ext(scan::altA)}, {"\x1bl", ext(scan::altL)},
    {"\x1bz", ext(scan::altZ)}, {"\x1bm", ext(scan::altM)}, {"\x1b" "A", ext(scan::altA)}, {"\x1bx", ext(0x2D)},
    {"\x1b" "1", ext(scan::alt1)}, {"\x1b" "9", ext(0x80)}, {"\x1b" "0", ext(0x81)}, {"\x1b-", ext(0x82)},
    {"\x1b=", ext(scan::altEquals)},
    {"\x1b\x7f", ext(0x0E)}, {"\x1b\r", ext(0x1C)},  // Alt+Backspace, Alt+Enter
};

// Characters typed on a UTF-8 terminal, by the code of their glyph.
const std::vector<KeyCase> utf8Characters = {
    {"\xc3\xa9", chr(0x82)},      // é
    {"\xc3\xbc", chr(0x81)},      // ü
    {"\xce\xa9", chr(0xEA)},      // Ω
    {"\xe2\x96\x91", chr(0xB0)},  // light shade
};

// The tests of whole sequences and of their prefixes both draw on this list, so a new table is
// tested there only once it is named here.
std::vector<KeyCase> everyDialect() {
    std::vector<KeyCase> all;
    for (const auto* table : {&xtermUnmodified, &xtermModified, &tmuxAndLinux, &rxvt, &applicationKeypad,
                              &singleBytes, &altWithCharacters, &utf8Characters})
        all.insert(all.end(), table->begin(), table->end());
    return all;
}

// Decodes a whole buffer as the host does: one key at a time, dropping what
// was consumed.
std::vector<KeyDecoding> decodeAll(std::string_view bytes) {
    std::vector<KeyDecoding> decoded;
    while (!bytes.empty()) {
        // With the full sequence timeout there has to be a decision for whatever is left, so the
        // loop does not handle needMoreBytes; an unfinished end is given up at once.
        const KeyDecoding got = decodeKey(bytes, escapeSequenceTimeout);
        // Zero bytes consumed would loop for ever, and more than there are would take
        // remove_prefix past the end, so both stop the loop with a failure.
        if (got.consumed == 0 || got.consumed > bytes.size()) {
            ADD_FAILURE() << "consumed " << got.consumed << " of " << printable(bytes);
            break;
        }
        decoded.push_back(got);
        bytes.remove_prefix(got.consumed);
    }
    return decoded;
}

std::vector<Key> keysOf(const std::vector<KeyDecoding>& decoded) {
    std::vector<Key> keys;
    for (const KeyDecoding& d : decoded)
        if (d.outcome == DecodeOutcome::key) keys.push_back(d.key);
    return keys;
}

// The bytes the key assembly takes without decoding are the keys decodeKey
// makes of them, whatever follows and whenever they came.
TEST(SingleByteKey, IsWhatDecodeKeyGivesTheByte) {
    for (int code = 0; code <= 255; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        const std::optional<Key> key = singleByteKey(byte);
        if (!key) continue;
        // The bytes behind include an ESC, the tail of an arrow key and the byte itself, which
        // would show up a decoder that joins a finished key to what follows.
        for (const std::string& after : {""s, "\x1b"s, "[A"s, "\xC3\xA9"s, std::string(1, static_cast<char>(byte))}) {
            for (const milliseconds since : {atOnce, justBeforeLoneEscape, escapeSequenceTimeout}) {
                const KeyDecoding decoding = decodeKey(std::string(1, static_cast<char>(byte)) + after, since);
                EXPECT_EQ(decoding.outcome, DecodeOutcome::key) << code;
                EXPECT_EQ(decoding.key, *key) << code;
                EXPECT_EQ(decoding.consumed, 1u) << code;
            }
        }
    }
    EXPECT_FALSE(singleByteKey(0x1B));  // may begin a sequence
    // Without this a singleByteKey that gave no key for any byte would pass, as the loop would
    // skip them all.
    EXPECT_TRUE(singleByteKey('a'));
}

TEST(DecodeKey, EachDialectsSequencesGiveTheirPcKeyAndAreUsedUpWhole) {
    for (const KeyCase& c : everyDialect()) {
        const KeyDecoding got = decodeKey(c.bytes, atOnce);
        ASSERT_EQ(got.outcome, DecodeOutcome::key) << printable(c.bytes);
        EXPECT_EQ(got.key, c.key) << printable(c.bytes);
        EXPECT_EQ(got.consumed, c.bytes.size()) << printable(c.bytes);
        EXPECT_EQ(got.deadline, milliseconds{0}) << printable(c.bytes);
    }
}

// A sequence split across reads must never be taken for another key, not
// even when the first part has waited past the lone-Esc pause.
TEST(DecodeKey, EveryProperPrefixAsksForMoreBytesUntilItsDeadline) {
    for (const KeyCase& c : everyDialect()) {
        for (std::size_t length = 1; length < c.bytes.size(); ++length) {
            const std::string_view prefix = std::string_view(c.bytes).substr(0, length);
            // The deadline is asked of the decoder because it depends on the prefix: ESC alone has
            // the shorter pause, ESC [ the longer one. Up to a millisecond before it the prefix
            // must wait, and at the deadline itself it must be decided.
            const milliseconds deadline = decodeKey(prefix, atOnce).deadline;
            ASSERT_GT(deadline, milliseconds{0}) << printable(prefix);
            for (const milliseconds since : {atOnce, justBeforeLoneEscape, deadline - milliseconds{1}})
                EXPECT_EQ(decodeKey(prefix, since).outcome, DecodeOutcome::needMoreBytes)
                    << printable(prefix) << " at " << since.count() << " ms";
            EXPECT_NE(decodeKey(prefix, deadline).outcome, DecodeOutcome::needMoreBytes) << printable(prefix);
        }
    }
}

TEST(LoneEscape, IsEscOnlyOnceTheLoneEscapePauseHasPassed) {
    EXPECT_EQ(decodeKey("\x1b", justBeforeLoneEscape).outcome, DecodeOutcome::needMoreBytes);
    const KeyDecoding esc = decodeKey("\x1b", loneEscapeTimeout);
    ASSERT_EQ(esc.outcome, DecodeOutcome::key);
    EXPECT_EQ(esc.key, chr(27));
    EXPECT_EQ(esc.consumed, 1u);
    EXPECT_EQ(decodeKey("\x1b", atOnce).deadline, loneEscapeTimeout);
}

TEST(LoneEscape, EscThenAnotherKeyAlreadyWaitingIsTakenAsAltOnlyWhenThePcHasSuchAKey) {
    // Esc Esc: Alt+Esc after the lone-Esc pause (rxvt's Alt+arrow is ESC ESC [ A).
    EXPECT_EQ(decodeKey("\x1b\x1b", justBeforeLoneEscape).outcome, DecodeOutcome::needMoreBytes);
    EXPECT_EQ(decodeKey("\x1b\x1b", atOnce).deadline, loneEscapeTimeout);
    const KeyDecoding altEsc = decodeKey("\x1b\x1b", loneEscapeTimeout);
    EXPECT_EQ(altEsc.outcome, DecodeOutcome::key);
    EXPECT_EQ(altEsc.key, ext(0x01));
    EXPECT_EQ(altEsc.consumed, 2u);
    // A third ESC starts a key of its own.
    EXPECT_EQ(decodeKey("\x1b\x1b\x1b", atOnce).consumed, 2u);

    // Alt with a character the PC has no Alt code for is dropped...
    for (const std::string& bytes : {"\x1b;"s, "\x1b\xc3\xa9"s}) {
        const KeyDecoding got = decodeKey(bytes, atOnce);
        EXPECT_EQ(got.outcome, DecodeOutcome::noMatch) << printable(bytes);
        EXPECT_EQ(got.consumed, bytes.size()) << printable(bytes);
    }
    // ...but with such a control key it is Esc, then the control key.
    EXPECT_EQ(keysOf(decodeAll("\x1b\x03")), (std::vector<Key>{chr(27), chr(3)}));
    // The zero byte is itself a key, ctrl2, so it is kept and the ESC before it becomes Esc; the s
    // suffix keeps the zero in the string.
    EXPECT_EQ(keysOf(decodeAll("\x1b\0"s)), (std::vector<Key>{chr(27), ext(scan::ctrl2)}));
}

TEST(UnfinishedSequence, WaitsTheSequenceTimeoutAndIsThenSwallowedNotTyped) {
    struct Case {
        std::string bytes;
        DecodeOutcome givenUp;
        Key key;
    };
    const Case cases[] = {
        {"\x1b[", DecodeOutcome::noMatch, {}},     {"\x1b[1;5", DecodeOutcome::noMatch, {}},
        {"\x1b[[", DecodeOutcome::noMatch, {}},    {"\x1b\x1b[1", DecodeOutcome::noMatch, {}},
        {"\xe2\x96", DecodeOutcome::noMatch, {}},  {"\x1b\xc3", DecodeOutcome::noMatch, {}},
        // VTE and tmux send Alt+Shift+O as just ESC O.
        {"\x1bO", DecodeOutcome::key, ext(0x18)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeKey(c.bytes, atOnce).deadline, escapeSequenceTimeout) << printable(c.bytes);
        // Past the lone-Esc pause these must still wait: the short pause is for bare ESC bytes,
        // and using it here would tear a sequence that arrives slowly.
        EXPECT_EQ(decodeKey(c.bytes, loneEscapeTimeout).outcome, DecodeOutcome::needMoreBytes) << printable(c.bytes);
        EXPECT_EQ(decodeKey(c.bytes, escapeSequenceTimeout - milliseconds{1}).outcome, DecodeOutcome::needMoreBytes)
            << printable(c.bytes);
        const KeyDecoding got = decodeKey(c.bytes, escapeSequenceTimeout);
        EXPECT_EQ(got.outcome, c.givenUp) << printable(c.bytes);
        EXPECT_EQ(got.key, c.key) << printable(c.bytes);
        EXPECT_EQ(got.consumed, c.bytes.size()) << printable(c.bytes);
    }
}

TEST(UnknownSequence, IsSwallowedWholeAndTheNextKeyIsKept) {
    const std::string unknown[] = {
        "\x1b[<0;10;20M", "\x1b[<0;10;20m", "\x1b[I",       "\x1b[O",       // mouse, focus
        "\x1b[200~",      "\x1b[201~",      "\x1b[12;40R",  "\x1b[1;1R",    // paste, cursor reports
        "\x1b[?62;22c",   "\x1b[27;5;13~",  "\x1b[13;5u",   "\x1b[99~",
        "\x1b[E",         "\x1bOE",         "\x1b[1;99A",   "\x1b[ q",      "\x1b[[Z",
    };
    for (const std::string& sequence : unknown) {
        // The x behind shows where the swallowing stops: a byte too many would lose a typed key,
        // one too few would leave the rest of the sequence to be typed.
        const std::string pending = sequence + "x";
        const KeyDecoding got = decodeKey(pending, atOnce);
        EXPECT_EQ(got.outcome, DecodeOutcome::noMatch) << printable(sequence);
        EXPECT_EQ(got.consumed, sequence.size()) << printable(sequence);
        for (std::size_t length = 1; length < sequence.size(); ++length)
            EXPECT_EQ(decodeKey(sequence.substr(0, length), atOnce).outcome, DecodeOutcome::needMoreBytes)
                << printable(sequence.substr(0, length));
    }
}

TEST(UnknownSequence, AnEndlessOneIsSwallowedInsteadOfWaitedOn) {
    const std::string endless = "\x1b[" + std::string(1000, '1');
    const KeyDecoding got = decodeKey(endless, atOnce);
    EXPECT_EQ(got.outcome, DecodeOutcome::noMatch);
    // A limit on length has to end it without waiting: more than the two bytes ESC [ are used up,
    // and fewer than the 1002 there are.
    EXPECT_GT(got.consumed, 2u);
    EXPECT_LT(got.consumed, endless.size());
}

TEST(SeveralKeysInOneRead, AreDecodedOneAtATimeInOrder) {
    // The paste markers ESC [200~ and ESC [201~ vanish and the x between them stays, so this input
    // makes eleven keys.
    const std::string typed = "1\x1b[A\x1b[1;5D\x7f\xc3\xa9\x1bOP\x1b[200~x\x1b[201~\x1bx\x1b\x1b[Bq\r";
    const std::vector<Key> expected = {chr('1'), ext(scan::up),   ext(scan::ctrlLeft), chr(8),  chr(0x82),
                                       fn(1),    chr('x'),        ext(0x2D),           ext(scan::altDown),
                                       chr('q'), chr(13)};
    EXPECT_EQ(keysOf(decodeAll(typed)), expected);
}

TEST(BrokenSequence, DropsOnlyWhatCameBeforeTheByteThatCannotBelongToIt) {
    struct Case {
        std::string bytes;
        std::vector<Key> keys;
    };
    // The byte that breaks a sequence is not consumed with it, as it may start a key: in the first
    // case ESC [ 1 is dropped and ESC [ A is still Up. ESC O differs in being complete as Alt+O,
    // so it gives a key of its own.
    const Case cases[] = {
        {"\x1b[1\x1b[A", {ext(scan::up)}},
        {"\x1b[\x03", {chr(3)}},  // a Ctrl+C after a torn introducer still breaks
        {"\x1b[1;\r", {chr(13)}},
        {"\x1bO\x1b[B", {ext(0x18), ext(scan::down)}},
        {"\x1b[[\x1b[C", {ext(scan::right)}},
    };
    for (const Case& c : cases) EXPECT_EQ(keysOf(decodeAll(c.bytes)), c.keys) << printable(c.bytes);
}

TEST(Utf8, UnmappableCharactersAreSwallowedWhole) {
    for (const std::string& bytes : {"\xe4\xb8\xad"s /* CJK */, "\xf0\x9f\x98\x80"s /* emoji */}) {
        const KeyDecoding got = decodeKey(bytes, atOnce);
        EXPECT_EQ(got.outcome, DecodeOutcome::noMatch) << printable(bytes);
        EXPECT_EQ(got.consumed, bytes.size()) << printable(bytes);
    }
}

TEST(Utf8, BytesThatAreNotUtf8AreTakenOneByOneAsTheirCodes) {
    struct Case {
        std::string bytes;
        std::vector<Key> keys;
    };
    // Unlike valid UTF-8 without a code, which is swallowed, invalid bytes are kept by their
    // value. "\xc3" "A" shows that the A after a broken lead is not lost with it.
    const Case cases[] = {
        {"\x80", {chr(0x80)}},
        {"\xff", {chr(0xFF)}},
        {"\xc3" "A", {chr(0xC3), chr('A')}},         // lead without its continuation
        {"\xc0\x80", {chr(0xC0), chr(0x80)}},        // overlong
        {"\xed\xa0\x80", {chr(0xED), chr(0xA0), chr(0x80)}},  // surrogate
        {"\xf5\x80\x80\x80", {chr(0xF5), chr(0x80), chr(0x80), chr(0x80)}},  // beyond U+10FFFF
    };
    for (const Case& c : cases) EXPECT_EQ(keysOf(decodeAll(c.bytes)), c.keys) << printable(c.bytes);
}

TEST(DecodeDeadline, IsZeroOnceTheFirstKeyIsDecided) {
    // What comes after the first key has no say: with an ESC behind it the a is still decided,
    // though that ESC alone would have to wait.
    for (const std::string& bytes : {"a"s, "\x1b[A"s, "\x1bx"s, "\x1b[A\x1b"s, "a\x1b"s, "\xc3\xa9\x1b["s})
        EXPECT_EQ(decodeKey(bytes, atOnce).deadline, milliseconds{0}) << printable(bytes);
}

// Whatever the bytes, a decision uses up at least one byte and never more
// than there are, and past the sequence timeout there is always a decision.
TEST(AnyBytes, AreAlwaysUsedUpAtLeastOneAndAtMostAllAtATime) {
    std::mt19937 random(2024);
    // These are bytes that open, fill and end sequences, with pieces of UTF-8 among them, so that
    // short random strings come near real input.
    const std::string alphabet = "\x1b[O;~0123456789ABCDPQRSZadz$^@<?\x7f\x03\r\x80\xbf\xc3\xe2\xf0\xff"s + '\0';
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(1, 12);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        for (std::size_t n = length(random); n > 0; --n) bytes += alphabet[pick(random)];
        const KeyDecoding waiting = decodeKey(bytes, atOnce);
        if (waiting.outcome == DecodeOutcome::needMoreBytes) {
            EXPECT_EQ(waiting.consumed, 0u) << printable(bytes);
            EXPECT_GT(waiting.deadline, atOnce) << printable(bytes);
        } else {
            EXPECT_EQ(waiting.deadline, milliseconds{0}) << printable(bytes);
        }
        const KeyDecoding late = decodeKey(bytes, escapeSequenceTimeout);
        // Were the deadline to move with the time waited, a caller waiting for it could be put off
        // again and again.
        EXPECT_EQ(late.deadline, waiting.deadline) << "the deadline depends on the bytes alone: " << printable(bytes);
        ASSERT_NE(late.outcome, DecodeOutcome::needMoreBytes) << printable(bytes);
        // The two bounds on consumed are what lets a loop like decodeAll come to its end and stay
        // within its bytes.
        ASSERT_GE(late.consumed, 1u) << printable(bytes);
        ASSERT_LE(late.consumed, bytes.size()) << printable(bytes);
    }
}

}  // namespace
}  // namespace veltrane
