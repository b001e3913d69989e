// What the host makes of a terminal's description: key rows that win over
// the built-in ones, and traits decided by the description where it speaks
// (cursor style, bce, cursor colour) and by the TERM name where it does not.
#include "terminal/terminal_description.hpp"

#include <gtest/gtest.h>

#include <string>

#include "host/key_assembly.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/known_terminals.hpp"
#include "terminal/terminal_traits.hpp"

namespace veltrane {
namespace {

using std::chrono::milliseconds;

// Marks the description as found even with no strings, which the tests rely on: describedAs({}) is
// an entry that was read and says nothing, while a default TerminalDescription{} is no entry at
// all, and traitsFrom can answer differently for the two. The strings keep the order given, which
// matters when two names carry the same bytes.
TerminalDescription describedAs(std::vector<DescribedString> strings, bool bce = false) {
    TerminalDescription description;
    description.found = true;
    description.strings = std::move(strings);
    description.erasesInBackground = bce;
    return description;
}

// Decodes one whole sequence and expects a key that uses up every byte of it. Passing the full
// escapeSequenceTimeout keeps the decoder from asking for more bytes, unlike the split-sequence
// test, which passes zero. The checks are EXPECTs, so a key comes back even after a failure. The
// messages drop the first byte, usually ESC, to stay printable, so bytes must hold at least one.
Key decoded(std::string_view bytes, const DescribedKeys& described = {}) {
    const KeyDecoding decoding = decodeKey(bytes, escapeSequenceTimeout, described);
    EXPECT_EQ(decoding.outcome, DecodeOutcome::key) << "no key for " << bytes.substr(1);
    EXPECT_EQ(decoding.consumed, bytes.size()) << bytes.substr(1);
    return decoding.key;
}

TEST(DescribedKeys, PlainShiftedAndExtendedNamesGiveTheirKeys) {
    // The names cover three spellings: plain ones such as kich1, shifted ones in capitals such as
    // kHOM, and extended ones whose last digit is the modifier, 5 for Ctrl (kLFT5) and 3 for Alt
    // (kDC3).
    const TerminalDescription description = describedAs({
        {"kich1", "\x1b[4h"}, {"kdch1", "\x1b[P"}, {"khome", "\x1b[1~"}, {"kf12", "\x1b[24~"},
        {"kLFT5", "\x1bOd"}, {"kEND5", "\x1b[8^"}, {"kDC3", "\x1b[3;3~"}, {"kHOM", "\x1b[7$"}, {"kcbt", "\x1b[Z"},
    });
    const DescribedKeys keys = describedKeys(description);
    // Nine strings go in and nine rows must come out. khome and kHOM both survive because their
    // bytes differ, though both stand for Home.
    ASSERT_EQ(keys.size(), 9u);
    EXPECT_EQ(decoded("\x1b[4h", keys), extendedKey(scan::insert));
    EXPECT_EQ(decoded("\x1b[P", keys), extendedKey(scan::del));
    EXPECT_EQ(decoded("\x1bOd", keys), extendedKey(scan::ctrlLeft));
    EXPECT_EQ(decoded("\x1b[8^", keys), extendedKey(scan::ctrlEnd));
    EXPECT_EQ(decoded("\x1b[3;3~", keys), extendedKey(scan::altDelete));
    // Shifted Home has no key of its own here: kHOM gives the same scan::home as the unshifted
    // name.
    EXPECT_EQ(decoded("\x1b[7$", keys), extendedKey(scan::home));
    EXPECT_EQ(decoded("\x1b[Z", keys), extendedKey(scan::shiftTab));
    // ESC before a described sequence is Alt with its key.
    EXPECT_EQ(decoded("\x1b\x1b[4h", keys), extendedKey(scan::altInsert));
}

TEST(DescribedKeys, TheDescriptionWinsOverABuiltInRowReadingTheSameBytes) {
    // Built in, CSI 1 ~ is Home (tmux, the Linux console) and CSI 15 ~ is F5.
    EXPECT_EQ(decoded("\x1b[1~"), extendedKey(scan::home));
    // Both sequences are given a meaning that differs from the built-in one, so a decoder that
    // looked at its own table first would answer Home and F5 here and fail.
    const DescribedKeys keys = describedKeys(describedAs({{"kf1", "\x1b[1~"}, {"kich1", "\x1b[15~"}}));
    EXPECT_EQ(decoded("\x1b[1~", keys), extendedKey(scan::f1));
    EXPECT_EQ(decoded("\x1b[15~", keys), extendedKey(scan::insert));
    // What the description does not name keeps its built-in meaning.
    EXPECT_EQ(decoded("\x1b[3~", keys), extendedKey(scan::del));
}

TEST(DescribedKeys, OnlyEscapeSequencesAndTheFirstNameOfASequenceAreTaken) {
    // Four of the five strings must be dropped or merged. The bytes 7f and 08 do not start with
    // ESC, a lone ESC is no sequence, and khome and kHOM carry the same bytes, so just the earlier
    // one leaves a row.
    const DescribedKeys keys = describedKeys(describedAs({
        {"kbs", "\x7f"}, {"kich1", "\x08"}, {"kdch1", "\x1b"}, {"khome", "\x1b[H"}, {"kHOM", "\x1b[H"},
    }));
    // An ASSERT, because the next line indexes keys[0] and must not run on an empty list.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].bytes, "\x1b[H");
    EXPECT_EQ(decoded("\x1b[H", keys), extendedKey(scan::home));
    // A single byte keeps its meaning on every terminal.
    EXPECT_EQ(decoded("\x08", keys), characterKey(8));
    // A description that was never found yields no rows, so decoding falls back to the built-in
    // table alone.
    EXPECT_TRUE(describedKeys(TerminalDescription{}).empty());
}

TEST(DescribedKeys, EveryNameAskedForIsDistinct) {
    const std::vector<std::string>& names = describedStringNames();
    // Compares each pair once by starting j after i. The count of names is small enough for that,
    // and a failure prints the two equal names.
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i], names[j]);
    // One list serves both uses of a description: the key names that describedKeys turns into
    // rows, and Ss, Cs and Cr, which traitsFrom reads. A name missing from it would never be
    // looked up in an entry.
    for (const char* name : {"kich1", "kdch1", "khome", "kend", "kf1", "kf12", "kLFT5", "kEND5", "kUP8", "Ss", "Cs", "Cr"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_EQ(std::find(names.begin(), names.end(), "kf13"), names.end()) << "kf13 means different keys on different terminals";
}

TEST(StKeys, WithoutADescriptionStsOwnFormsStillDecode) {
    // st without keypad-transmit mode; xterm sends CSI P only with modifiers.
    EXPECT_EQ(decoded("\x1b[4h"), extendedKey(scan::insert));
    // The parameters decide what the final P means. Bare CSI P is Delete, while CSI 1;2P and CSI
    // 1;5P further down are Shift+F1 and Ctrl+F1, so the bare form must not be folded into the F1
    // family.
    EXPECT_EQ(decoded("\x1b[P"), extendedKey(scan::del));
    EXPECT_EQ(decoded("\x1b[J"), extendedKey(scan::ctrlEnd));
    EXPECT_EQ(decoded("\x1b[M"), extendedKey(scan::ctrlDelete));
    EXPECT_EQ(decoded("\x1b[L"), extendedKey(scan::ctrlInsert));
    // The parameter matters for J as well: CSI J is Ctrl+End, but CSI 2J is Home.
    EXPECT_EQ(decoded("\x1b[2J"), extendedKey(scan::home));
    EXPECT_EQ(decoded("\x1b[1;2P"), extendedKey(scan::shiftF1));
    EXPECT_EQ(decoded("\x1b[1;5P"), extendedKey(scan::ctrlF1));
    // rxvt's own forms are untouched.
    EXPECT_EQ(decoded("\x1bOd"), extendedKey(scan::ctrlLeft));
    EXPECT_EQ(decoded("\x1b[8^"), extendedKey(scan::ctrlEnd));
}

TEST(StKeys, ASplitStFormWaitsForItsEnd) {
    const std::string insert = "\x1b[4h";
    // Tries the prefixes of one, two and three bytes: ESC, ESC [ and ESC [ 4. With no time elapsed
    // each must ask for more bytes; a key given early would leave the rest of the sequence to be
    // read as typed characters.
    for (std::size_t length = 1; length < insert.size(); ++length)
        EXPECT_EQ(decodeKey(insert.substr(0, length), milliseconds{0}).outcome, DecodeOutcome::needMoreBytes) << length;
}

// ---- Traits ----

TraitSources termOnly(const char* term) {
    // Leaves the other sources at their defaults, so a test sees the effect of TERM alone and then
    // sets the one extra variable it is about.
    TraitSources sources;
    sources.term = term;
    sources.lang = "C.UTF-8";
    return sources;
}

TEST(DescribedTraits, CursorStyleFromTheDescriptionAndAWiderBuiltInList) {
    EXPECT_EQ(traitsFrom(termOnly("unknown-term"), describedAs({{"Ss", "\x1b[%p1%d q"}})).cursorShapes,
              CursorShapeControl::decscusr);
    // The counterpart of the check above: the same unknown name with a found but silent entry gets
    // no cursor style, so it was Ss that decided.
    EXPECT_EQ(traitsFrom(termOnly("unknown-term"), describedAs({})).cursorShapes, CursorShapeControl::none);
    // Entries without Ss for terminals that take DECSCUSR all the same.
    for (const char* term : {"st", "st-256color", "mlterm", "mlterm-256color", "rxvt-unicode-256color", "xterm-kitty"})
        EXPECT_EQ(traitsFrom(termOnly(term), describedAs({})).cursorShapes, CursorShapeControl::decscusr) << term;
    // stterm-like begins with "st" and must still be refused: a built-in name counts whole or
    // followed by a dash, as in st-256color, not as a bare prefix.
    for (const char* term : {"stterm-like", "sun", "dumb", "vt100"})
        EXPECT_EQ(traitsFrom(termOnly(term), describedAs({})).cursorShapes, CursorShapeControl::none) << term;
    // Here the name outranks the description. Even with an Ss, linux keeps its own way of setting
    // the shape.
    EXPECT_EQ(traitsFrom(termOnly("linux"), describedAs({{"Ss", "\x1b[%p1%d q"}})).cursorShapes,
              CursorShapeControl::linux);
}

TEST(DescribedTraits, TheCursorStyleGivenBackAtExit) {
    const TerminalDescription steady = describedAs({{"Ss", "\x1b[%p1%d q"}, {"Se", "\x1b[2 q"}});
    const TerminalDescription zero = describedAs({{"Ss", "\x1b[%p1%d q"}, {"Se", "\x1b[0 q"}});
    const TerminalDescription none = describedAs({});
    // Each row gives a TERM, an entry and the version variables, and the style number expected
    // back. konsoleVersion comes last with a default so that the other rows can leave it out.
    const struct {
        const char* term;
        // Null means that no entry was read, while &none is an entry without Se. Both occur in the
        // table because the fallback has to hold in either case.
        const TerminalDescription* description;
        const char* vteVersion;
        int style;
        const char* konsoleVersion = nullptr;
    } cases[] = {
        {"xterm", &steady, nullptr, 2},             // its own Se: a steady block
        {"alacritty", &zero, nullptr, 0},
        {"st-256color", &steady, nullptr, 2},
        {"xterm-256color", &steady, "7006", 0},     // VTE reads 0 as its user's setting
        {"rxvt-unicode-256color", &none, nullptr, 2},  // no Se: measured steady block
        {"rxvt-unicode", nullptr, nullptr, 2},
        {"mlterm", &none, nullptr, 2},
        {"mlterm-256color", nullptr, nullptr, 2},
        {"xterm-kitty", &none, nullptr, 0},
        {"tmux-256color", &none, nullptr, 0},
        {"xterm", nullptr, nullptr, 0},  // no entry read: the standard default
        {"xterm-256color", &steady, "", 2},  // an empty VTE_VERSION is none
        {"xterm-256color", &steady, nullptr, 0, "221203"},  // Konsole reads 0 as its profile's shape
    };
    for (const auto& item : cases) {
        TraitSources sources = termOnly(item.term);
        sources.vteVersion = item.vteVersion;
        sources.konsoleVersion = item.konsoleVersion;
        // Turns a null pointer into a default description, whose found flag describedAs has not
        // set.
        const TerminalDescription description = item.description ? *item.description : TerminalDescription{};
        EXPECT_EQ(traitsFrom(sources, description).defaultCursorStyle, item.style)
            << item.term << (item.vteVersion ? " under VTE" : "") << (item.konsoleVersion ? " in Konsole" : "");
    }
    // An Se that is not a plain DECSCUSR is not taken on trust.
    for (const char* odd : {"\x1b[2 q\x1b[?25h", "\x1b[7 q", "\x1b[ q", "\x1b]12;red\x07", "\x1b[12 q"})
        EXPECT_EQ(traitsFrom(termOnly("xterm"), describedAs({{"Se", odd}})).defaultCursorStyle, 0) << odd + 1;
}

// The entry offers both Cs and Cr, which is enough for cursor colours elsewhere, as the last check
// shows. A set VTE_VERSION overrides that, whether TERM is xterm-256color or vte-256color.
TEST(DescribedTraits, NoCursorColourUnderVte) {
    const TerminalDescription both = describedAs({{"Cs", "\x1b]12;%p1%s\x07"}, {"Cr", "\x1b]112\x07"}});
    TraitSources vte = termOnly("xterm-256color");
    vte.vteVersion = "7006";
    EXPECT_EQ(traitsFrom(vte, both).cursorColours, CursorColourControl::none);
    vte.term = "vte-256color";
    EXPECT_EQ(traitsFrom(vte, both).cursorColours, CursorColourControl::none);
    EXPECT_EQ(traitsFrom(termOnly("xterm-256color"), both).cursorColours, CursorColourControl::xterm)
        << "xterm, Konsole: as before";
}

TEST(TerminalKeys, LineFeedIsEnterOnlyWhereKeypadEnterSendsIt) {
    // The accepted names may stand alone or go on after a dash or a dot, as in
    // screen.xterm-256color. The refused list holds screenplay and tmuxx to show that a longer
    // word with the same start does not count.
    for (const char* term : {"alacritty", "alacritty-direct", "tmux", "tmux-256color", "screen", "screen-256color",
                             "screen.xterm-256color"})
        EXPECT_TRUE(lineFeedIsEnter(term)) << term;
    for (const char* term : {"xterm", "xterm-256color", "st-256color", "rxvt-unicode-256color", "xterm-kitty", "mlterm",
                             "linux", "screenplay", "tmuxx", "dumb", ""})
        EXPECT_FALSE(lineFeedIsEnter(term)) << term;
    // An unset TERM arrives as a null pointer and has to be accepted, with the answer no.
    EXPECT_FALSE(lineFeedIsEnter(nullptr));
    // LF is Enter there, Ctrl+J (byte 10) elsewhere; CR is Enter everywhere.
    for (const bool alacritty : {false, true}) {
        // The last argument is what lineFeedIsEnter would say for the terminal. No time has
        // elapsed, so a line feed must be decided at once, without waiting for further bytes.
        const KeyDecoding lineFeed = decodeKey("\n", milliseconds{0}, {}, alacritty);
        EXPECT_EQ(lineFeed.outcome, DecodeOutcome::key);
        EXPECT_EQ(lineFeed.consumed, 1u);
        EXPECT_EQ(lineFeed.key, characterKey(alacritty ? 13 : 10)) << alacritty;
        EXPECT_EQ(decodeKey("\r", milliseconds{0}, {}, alacritty).key, characterKey(13));
        // Typed after an answer in one read: the digits, then Enter.
        KeyDecoding first = decodeKey("7\n", milliseconds{0}, {}, alacritty);
        EXPECT_EQ(first.key, characterKey('7'));
        // Continues where the first call stopped. If consumed were anything but 1, the rest would
        // not be the lone line feed and the key would be wrong.
        EXPECT_EQ(decodeKey(std::string_view("7\n").substr(first.consumed), milliseconds{0}, {}, alacritty).key,
                  characterKey(alacritty ? 13 : 10));
    }
    // The same through the key assembly, whose single bytes skip the decoder.
    EXPECT_EQ(singleByteKey('\n', true), characterKey(13));
    EXPECT_EQ(singleByteKey('\n'), characterKey(10));
    for (const bool alacritty : {false, true}) {
        KeyAssembly keys;
        // Set before any bytes are added, so that both line feeds in the input are read under the
        // same rule.
        keys.lineFeedIsEnter = alacritty;
        const HostClock::time_point now = HostClock::now();
        // The input has one line feed after plain digits and one after an escape sequence. Five
        // keys must come out in the order typed: 1, 2, the line feed, Up, and the line feed again.
        addBytes(keys, "12\n\x1b[A\n", now);
        decodePending(keys, now);
        const Key lineFeed = characterKey(alacritty ? 13 : 10);
        EXPECT_EQ(std::vector<Key>(keys.typeAhead.begin(), keys.typeAhead.end()),
                  (std::vector<Key>{characterKey('1'), characterKey('2'), lineFeed, extendedKey(scan::up), lineFeed}))
            << alacritty;
    }
    // Alt+LF stays what it was.
    EXPECT_EQ(decodeKey("\x1b\n", escapeSequenceTimeout, {}, true).key, decodeKey("\x1b\n", escapeSequenceTimeout).key);
}

// Three things can decide: bce in the entry, as for mlterm; a built-in name without any entry; and
// a built-in name that stands although the entry lacks bce, as for xterm-kitty.
TEST(DescribedTraits, EraseInBackgroundFromBceOrAMeasuredName) {
    EXPECT_TRUE(traitsFrom(termOnly("mlterm"), describedAs({}, true)).erasesInBackground);
    EXPECT_FALSE(traitsFrom(termOnly("mlterm")).erasesInBackground) << "not a built-in name";
    EXPECT_FALSE(traitsFrom(termOnly("screen"), describedAs({}, false)).erasesInBackground);
    EXPECT_TRUE(traitsFrom(termOnly("xterm-kitty"), describedAs({}, false)).erasesInBackground)
        << "kitty erases in the background though its entry leaves bce out";
    EXPECT_TRUE(traitsFrom(termOnly("xterm-kitty")).erasesInBackground) << "built in, by its xterm name";
}

TEST(DescribedTraits, CursorColourWhereItCanBeGivenBack) {
    const TerminalDescription both = describedAs({{"Cs", "\x1b]12;%p1%s\x07"}, {"Cr", "\x1b]112\x07"}});
    EXPECT_EQ(traitsFrom(termOnly("xterm-256color"), both).cursorColours, CursorColourControl::xterm);
    // Cs alone is not enough: without Cr the colour could be set but not put back, so the feature
    // stays off.
    EXPECT_EQ(traitsFrom(termOnly("st-256color"), describedAs({{"Cs", "\x1b]12;%p1%s\x07"}})).cursorColours,
              CursorColourControl::none)
        << "set without a reset would stay after the run";
    TraitSources rxvt = termOnly("rxvt-unicode-256color");
    EXPECT_EQ(traitsFrom(rxvt, describedAs({})).cursorColours, CursorColourControl::none) << "no COLORFGBG";
    // The foreground is the first field of COLORFGBG: "0;default;15" gives 0, "15;0" gives 15, and
    // "7" with no separator gives 7. Knowing that palette index is what turns rxvtPalette on.
    for (const auto& [value, foreground] : {std::pair{"0;default;15", 0}, std::pair{"15;0", 15}, std::pair{"7", 7}}) {
        rxvt.colorFgBg = value;
        const TerminalTraits traits = traitsFrom(rxvt, describedAs({}));
        EXPECT_EQ(traits.cursorColours, CursorColourControl::rxvtPalette) << value;
        EXPECT_EQ(traits.defaultForeground, foreground) << value;
    }
    // Each value fails in the first field: a word, a number above 15, nothing at all, and a
    // letter. Without a usable index the control falls back to none.
    for (const char* value : {"default;default", "16;0", "", "x;0"}) {
        rxvt.colorFgBg = value;
        EXPECT_EQ(traitsFrom(rxvt, describedAs({})).cursorColours, CursorColourControl::none) << value;
    }
    // The entry has both Cs and Cr and the name is the one accepted above, so NO_COLOR alone
    // accounts for the answer.
    TraitSources noColour = termOnly("xterm-256color");
    noColour.noColor = "1";
    EXPECT_EQ(traitsFrom(noColour, both).cursorColours, CursorColourControl::none) << "the terminal's own colours";
}

}  // namespace
}  // namespace veltrane
