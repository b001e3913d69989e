// The rows of the known terminals: one rule finds a TERM's row, and every
// row can be found.
#include "terminal/known_terminals.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veltrane {
namespace {

// The cases pin down where a family name may end: at the end of TERM, or before a dash, a dot or a
// digit. So "st-256color" and "linux2.6" find their rows, while the letters that follow in
// "stterm-256color" keep it from passing for st. An unset or empty TERM has no row.
TEST(KnownTerminals, OneRuleMatchesTheFamily) {
    const struct {
        const char* term;
        const char* family;  // null: no row
    } cases[] = {
        {"xterm", "xterm"},           {"xterm-256color", "xterm"},  {"xterm-kitty", "xterm"},
        {"st", "st"},                 {"st-256color", "st"},        {"stterm-256color", nullptr},
        {"sun", nullptr},             {"screen", "screen"},         {"screen.xterm-256color", "screen"},
        {"screen-256color", "screen"}, {"tmux-256color", "tmux"},   {"linux", "linux"},
        {"linux2.6", "linux"},        {"linux-16color", "linux"},   {"rxvt-unicode-256color", "rxvt"},
        {"mlterm", "mlterm"},         {"alacritty-direct", "alacritty"}, {"vte-256color", "vte"},
        {"vt100", nullptr},           {"dumb", nullptr},            {"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& item : cases) {
        const KnownTerminal* row = knownTerminalOf(item.term);
        // A std::string must not be built from a null pointer, so the unset case gets a text of
        // its own.
        const std::string shown = item.term ? item.term : "(unset)";
        if (item.family == nullptr) {
            EXPECT_EQ(row, nullptr) << shown << " has the row " << (row ? row->family : "");
        } else {
            // ASSERT_NE leaves the test on a null row, so the next line can dereference it.
            ASSERT_NE(row, nullptr) << shown;
            EXPECT_EQ(row->family, item.family) << shown;
        }
    }
}

TEST(KnownTerminals, EveryRowIsItsOwnFamilysFirstMatch) {
    for (const KnownTerminal& row : knownTerminals()) {
        const std::string term(row.family);
        // Addresses are compared, not names: of two rows with the same family, the one that the
        // lookup does not return would fail here.
        EXPECT_EQ(knownTerminalOf(term.c_str()), &row) << term << " is shadowed by an earlier row";
        EXPECT_EQ(knownTerminalOf((term + "-256color").c_str()), &row) << term;
        EXPECT_TRUE(row.keypadEnter == '\r' || row.keypadEnter == '\n') << term;
        EXPECT_GE(row.ownCursorStyle, 0);
        EXPECT_LE(row.ownCursorStyle, 6);
    }
}

TEST(KnownTerminals, AMarkedTerminalIsFoundWhateverTermSays) {
    TraitSources sources;
    sources.term = "tmux-256color";
    EXPECT_EQ(markedTerminal(sources), nullptr);
    sources.vteVersion = "";
    EXPECT_EQ(markedTerminal(sources), nullptr) << "an empty entry marks nothing";
    sources.vteVersion = "7006";
    ASSERT_NE(markedTerminal(sources), nullptr);
    EXPECT_EQ(markedTerminal(sources)->family, "vte");
    // Cleared so that the Konsole marker is the only one set for the next lookup.
    sources.vteVersion = nullptr;
    sources.konsoleVersion = "221203";
    ASSERT_NE(markedTerminal(sources), nullptr);
    EXPECT_EQ(markedTerminal(sources)->family, "konsole");
    // Inside tmux in VTE: tmux's keys, VTE's cursor.
    sources.vteVersion = "7006";
    const TerminalTraits traits = traitsFrom(sources);
    // This takes TERM alone, so the markers have no say in it, while traitsFrom is given all the
    // sources.
    EXPECT_TRUE(lineFeedIsEnter(sources.term));
    EXPECT_EQ(traits.defaultCursorStyle, 0);
    EXPECT_EQ(traits.cursorColours, CursorColourControl::none);
}

}  // namespace
}  // namespace veltrane
