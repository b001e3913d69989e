// What twelve real emulators send, as recorded from each at 80x25 in its
// default profile with keys typed through the X server (and tmux and screen,
// with keys sent through tmux), decoded under the
// TERM each sets with that terminal's real terminfo entry, as the program
// reads it at start. A missing entry skips that emulator, saying so.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "terminal/key_decoder.hpp"
#include "terminal/known_terminals.hpp"
#include "platform/posix/terminal_description_reader.hpp"
#include "terminal/terminal_traits.hpp"

namespace veltrane {
namespace {

// The name does more than label a failure: keysOf matches an emulator's own keys against the
// common ones by it, so the spelling must be the same in both places.
struct SentKey {
    const char* name;
    std::string bytes;
    Key key;
};

Key ext(std::uint8_t code) { return extendedKey(code); }

// Sent by every emulator not named otherwise.
std::vector<SentKey> commonSet() {
    // F5 is written as f1 + 4, which relies on the scan codes from F1 to F5 being consecutive.
    return {
        {"Home", "\x1b[H", ext(scan::home)},
        {"End", "\x1b[F", ext(scan::end)},
        {"Insert", "\x1b[2~", ext(scan::insert)},
        {"Delete", "\x1b[3~", ext(scan::del)},
        {"Backspace", "\x7f", characterKey(8)},
        {"F1", "\x1bOP", ext(scan::f1)},
        {"F5", "\x1b[15~", ext(scan::f1 + 4)},
        {"F12", "\x1b[24~", ext(scan::f12)},
        {"Ctrl+Left", "\x1b[1;5D", ext(scan::ctrlLeft)},
        {"Ctrl+End", "\x1b[1;5F", ext(scan::ctrlEnd)},
        {"Shift+Tab", "\x1b[Z", ext(scan::shiftTab)},
        {"keypad 1", "1", characterKey('1')},
        {"keypad 7", "7", characterKey('7')},
        {"keypad Enter", "\r", characterKey(13)},
    };
}

// One emulator, described by how it departs from commonSet. The term picks the terminfo entry and
// also decides whether a line feed counts as Enter, so emulators that share a TERM are decoded
// under the same rules.
struct Emulator {
    const char* name;
    const char* term;
    std::vector<SentKey> differing;     // the keys it sends otherwise
    // Must be spelled as in commonSet; a name that matches nothing there removes nothing.
    std::vector<std::string> notSent;  // keys it keeps for itself
    // GoogleTest finds this by argument-dependent lookup and prints the name in its reports, not
    // the raw bytes of the struct.
    friend void PrintTo(const Emulator& item, std::ostream* out) { *out << item.name; }
};

// Builds the full list for one emulator: the common keys it neither sends otherwise nor keeps,
// then its own. For st, 4 of the 14 common keys are replaced, giving 10 + 4 = 14; for
// xfce4Terminal, F1 is dropped and 13 remain.
std::vector<SentKey> keysOf(const Emulator& emulator) {
    std::vector<SentKey> keys;
    for (const SentKey& common : commonSet()) {
        bool replaced = false;
        // One side is made a std::string so that the text is compared and not the two pointers.
        for (const SentKey& own : emulator.differing) replaced = replaced || std::string(own.name) == common.name;
        for (const std::string& kept : emulator.notSent) replaced = replaced || kept == common.name;
        if (!replaced) keys.push_back(common);
    }
    // The differing keys are added whether or not they replaced a common one, so a key that
    // commonSet lacks can be listed there too.
    keys.insert(keys.end(), emulator.differing.begin(), emulator.differing.end());
    return keys;
}

// Each name becomes part of a test's name, so it must be unique and hold only letters, digits and
// underscores: hence rxvtUnicode and not rxvt-unicode.
const std::vector<Emulator> emulators = {
    {"xterm", "xterm", {}, {}},
    {"rxvtUnicode", "rxvt-unicode-256color",
     {{"Home", "\x1b[7~", ext(scan::home)},
      {"End", "\x1b[8~", ext(scan::end)},
      {"F1", "\x1b[11~", ext(scan::f1)},
      {"Ctrl+Left", "\x1bOd", ext(scan::ctrlLeft)},
      {"Ctrl+End", "\x1b[8^", ext(scan::ctrlEnd)}},
     {}},
    {"st", "st-256color",
     {{"Insert", "\x1b[4h", ext(scan::insert)},
      {"Delete", "\x1b[P", ext(scan::del)},
      {"End", "\x1b[4~", ext(scan::end)},
      {"Ctrl+End", "\x1b[J", ext(scan::ctrlEnd)}},
     {}},
    {"mlterm", "mlterm", {}, {}},
    {"lxterminal", "xterm-256color", {}, {}},
    {"xfce4Terminal", "xterm-256color", {}, {"F1"}},
    {"gnomeTerminal", "xterm-256color", {}, {}},
    {"sakura", "xterm-256color", {}, {}},
    {"terminator", "xterm-256color", {}, {"F1"}},
    {"konsole", "xterm-256color", {}, {}},
    {"kitty", "xterm-kitty", {}, {}},
    // Alacritty 0.11 sends LF for keypad Enter.
    {"alacritty", "alacritty", {{"keypad Enter", "\n", characterKey(13)}}, {}},
    // The multiplexers, with keys sent by tmux 3.3a (send-keys) into a raw
    // reader in its pane, and into one in GNU screen 4.9 in that pane.
    {"tmux", "tmux-256color",
     {{"Home", "\x1b[1~", ext(scan::home)}, {"End", "\x1b[4~", ext(scan::end)}, {"keypad Enter", "\n", characterKey(13)}},
     {}},
    {"screen", "screen",
     {{"Home", "\x1b[1~", ext(scan::home)},
      {"End", "\x1b[4~", ext(scan::end)},
      {"keypad 1", "\x1bOq", characterKey('1')},
      {"keypad 7", "\x1bOw", characterKey('7')},
      {"keypad Enter", "\x1bOM", characterKey(13)}},
     {}},
};

// Makes a key's bytes readable in a failure message, where a raw escape could act on the terminal
// showing the report.
std::string printable(std::string_view bytes) {
    std::string shown;
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control codes
        // below 0x20.
        const auto b = static_cast<unsigned char>(c);
        shown += b == 0x1B ? std::string("ESC ") : b < 0x20 || b >= 0x7F ? "\\x" + std::to_string(b) + " " : std::string(1, c);
    }
    return shown;
}

class EmulatorKeys : public ::testing::TestWithParam<Emulator> {};

TEST_P(EmulatorKeys, EveryRecordedKeyDecodesUnderItsOwnDescription) {
    const Emulator& emulator = GetParam();
    const TerminalDescription description = readTerminalDescription(emulator.term);
    // The skip returns from the test, so what follows can rely on a description that was found.
    if (!description.found) GTEST_SKIP() << "skipped: no terminfo entry for " << emulator.term << " on this machine";
    const DescribedKeys described = describedKeys(description);
    // Alacritty and tmux send a line feed for keypad Enter, and their rows expect character 13 for
    // it, so this must be handed to every decodeKey call.
    const bool lineFeedEnters = lineFeedIsEnter(emulator.term);
    for (const SentKey& sent : keysOf(emulator)) {
        // At once, and byte by byte as a slow link delivers it.
        const KeyDecoding whole = decodeKey(sent.bytes, escapeSequenceTimeout, described, lineFeedEnters);
        EXPECT_EQ(whole.outcome, DecodeOutcome::key) << sent.name << ": " << printable(sent.bytes);
        EXPECT_EQ(whole.key, sent.key) << sent.name << ": " << printable(sent.bytes);
        // Bytes left over would be taken for the start of the next key, even if the key itself
        // came out right.
        EXPECT_EQ(whole.consumed, sent.bytes.size()) << sent.name;
        // Tries each proper prefix with no time passed. For F5, ESC [ 1 5 ~, these are the lengths
        // 1 to 4, and the first is a lone ESC, which must not be settled as a key yet. Keys of one
        // byte have no prefix and skip the loop.
        for (std::size_t length = 1; length < sent.bytes.size(); ++length)
            EXPECT_EQ(decodeKey(sent.bytes.substr(0, length), std::chrono::milliseconds{0}, described, lineFeedEnters).outcome,
                      DecodeOutcome::needMoreBytes)
                << sent.name << " cut after " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(Recorded, EmulatorKeys, ::testing::ValuesIn(emulators),
                         [](const auto& info) { return std::string(info.param.name); });

// What each emulator's entry decides besides its keys.
struct DescribedLook {
    const char* term;
    CursorShapeControl shapes;
    bool erasesInBackground;
    CursorColourControl cursorColours;
    // Left null where a row does not give it; only the rxvt-unicode row does.
    const char* colorFgBg = nullptr;
    friend void PrintTo(const DescribedLook& item, std::ostream* out) { *out << item.term; }
};

// The plain TEST of the same suite name further down does not use this fixture. The two stay apart
// because the parameterized suite is registered with the prefix Entries.
class EmulatorTraits : public ::testing::TestWithParam<DescribedLook> {};

TEST_P(EmulatorTraits, FollowTheRealDescription) {
    const DescribedLook& look = GetParam();
    const TerminalDescription description = readTerminalDescription(look.term);
    if (!description.found) GTEST_SKIP() << "skipped: no terminfo entry for " << look.term << " on this machine";
    // Only the row's values are filled in and the other sources keep their defaults, so a row's
    // outcome rests on its term, its colorFgBg and the terminfo entry.
    TraitSources sources;
    sources.term = look.term;
    sources.colorFgBg = look.colorFgBg;
    const TerminalTraits traits = traitsFrom(sources, description);
    EXPECT_EQ(traits.cursorShapes, look.shapes);
    EXPECT_EQ(traits.erasesInBackground, look.erasesInBackground);
    EXPECT_EQ(traits.cursorColours, look.cursorColours);
}

constexpr auto decscusr = CursorShapeControl::decscusr;
INSTANTIATE_TEST_SUITE_P(
    Entries, EmulatorTraits,
    ::testing::Values(DescribedLook{"xterm", decscusr, true, CursorColourControl::xterm},
                      DescribedLook{"xterm-256color", decscusr, true, CursorColourControl::xterm},
                      DescribedLook{"rxvt-unicode-256color", decscusr, true, CursorColourControl::rxvtPalette,
                                    "0;default;15"},
                      DescribedLook{"st-256color", decscusr, true, CursorColourControl::none},
                      DescribedLook{"mlterm", decscusr, true, CursorColourControl::none},
                      DescribedLook{"xterm-kitty", decscusr, true, CursorColourControl::none},
                      DescribedLook{"alacritty", decscusr, true, CursorColourControl::xterm},
                      DescribedLook{"linux", CursorShapeControl::linux, true, CursorColourControl::none},
                      DescribedLook{"tmux-256color", decscusr, true, CursorColourControl::xterm},
                      DescribedLook{"vt100", CursorShapeControl::none, false, CursorColourControl::none}),
    [](const auto& info) {
        // TERM values hold hyphens, which a test name may not: rxvt-unicode-256color becomes
        // rxvt_unicode_256color. Two terms that differ only in such characters would collide.
        std::string name;
        for (const char c : std::string(info.param.term)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// The cursor style each gives back at exit, measured as its own default:
// steady blocks in xterm, rxvt-unicode, mlterm and st, and 0 (the user's own
// setting) under VTE, whose TERM is xterm-256color, and Alacritty and kitty.
TEST(EmulatorTraits, TheCursorStyleGivenBackIsTheEmulatorsOwn) {
    // The vteVersion is what marks VTE here, since its TERM, xterm-256color, is also set by others
    // such as konsole.
    const struct {
        const char* term;
        const char* vteVersion;
        int style;
    } cases[] = {
        {"xterm", nullptr, 2},        {"rxvt-unicode-256color", nullptr, 2}, {"mlterm", nullptr, 2},
        {"st-256color", nullptr, 2},  {"xterm-256color", "7006", 0},         {"alacritty", nullptr, 0},
        {"xterm-kitty", nullptr, 0},
    };
    // Missing entries are gathered and reported after the loop, because GTEST_SKIP returns at once
    // and would leave the remaining terminals unchecked.
    std::string missing;
    for (const auto& item : cases) {
        const TerminalDescription description = readTerminalDescription(item.term);
        if (!description.found) {
            missing += std::string(" ") + item.term;
            continue;
        }
        TraitSources sources;
        sources.term = item.term;
        sources.vteVersion = item.vteVersion;
        EXPECT_EQ(traitsFrom(sources, description).defaultCursorStyle, item.style) << item.term;
    }
    // A mismatch found in the loop still counts: GoogleTest reports a test that both failed and
    // skipped as failed.
    if (!missing.empty()) GTEST_SKIP() << "skipped: no terminfo entry on this machine for" << missing;
}

TEST(TerminalDescriptionReader, NoEntryNoNameAndAPathAreNotFound) {
    EXPECT_FALSE(readTerminalDescription(nullptr).found);
    EXPECT_FALSE(readTerminalDescription("").found);
    EXPECT_FALSE(readTerminalDescription("no-such-terminal-anywhere").found);
    // A name is never a path to some other file.
    EXPECT_FALSE(readTerminalDescription("/etc/passwd").found);
    EXPECT_FALSE(readTerminalDescription("../../../etc/passwd").found);
    // This spells the place of xterm's entry inside a terminfo folder, so joining it to the folder
    // could reach a real file; it must be refused all the same.
    EXPECT_FALSE(readTerminalDescription("x/xterm").found);
    // Shows that the refusals above come from the names and not from a reader that finds nothing.
    // Unlike the tests above, this one fails instead of skipping on a machine without an xterm
    // entry.
    EXPECT_TRUE(readTerminalDescription("xterm").found);
}

}  // namespace
}  // namespace veltrane
