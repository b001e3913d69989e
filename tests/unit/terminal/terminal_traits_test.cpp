// What the host concludes about a terminal from its environment.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "terminal/terminal_traits.hpp"

namespace veltrane {
namespace {

// One row of the table below: an environment and the three conclusions expected from it. The label
// serves twice, as the printed value of the parameter and, with its punctuation replaced, as part
// of the test's name.
struct TraitCase {
    const char* what;
    // Filled by position in the rows: COLORTERM, LC_ALL, LC_CTYPE, LANG, TERM. All are plain
    // strings, so a changed field order in TraitSources would still compile and quietly test the
    // wrong variables.
    TraitSources sources;
    bool trueColour;
    bool utf8;
    CursorShapeControl shapes;
    // GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw
    // bytes of the struct.
    friend void PrintTo(const TraitCase& item, std::ostream* out) { *out << item.what; }
};

class TerminalTraitsFromEnvironment : public ::testing::TestWithParam<TraitCase> {};

TEST_P(TerminalTraitsFromEnvironment, Decides) {
    const TraitCase& c = GetParam();
    // No description is passed, so these conclusions rest on the environment alone.
    const TerminalTraits traits = traitsFrom(c.sources);
    EXPECT_EQ(traits.trueColour, c.trueColour);
    EXPECT_EQ(traits.utf8, c.utf8);
    EXPECT_EQ(traits.cursorShapes, c.shapes);
}

// Shortens the rows. It stands for DECSCUSR support in general, so the tmux, screen and foot rows
// use it too.
constexpr auto xterm = CursorShapeControl::decscusr;

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalTraitsFromEnvironment,
    ::testing::Values(
        TraitCase{"nothing set", {}, false, false, CursorShapeControl::none},
        TraitCase{"truecolor", {"truecolor", nullptr, nullptr, "en_US.UTF-8", "xterm-256color"}, true, true, xterm},
        TraitCase{"24bit", {"24bit", nullptr, nullptr, nullptr, "xterm"}, true, false, xterm},
        TraitCase{"other COLORTERM", {"yes", nullptr, nullptr, nullptr, "xterm"}, false, false, xterm},
        // The first non-empty of LC_ALL, LC_CTYPE, LANG decides, in any case.
        TraitCase{"LC_ALL over LANG", {nullptr, "C", nullptr, "en_US.UTF-8", "xterm"}, false, false, xterm},
        TraitCase{"empty LC_ALL skipped", {nullptr, "", "de_DE.utf8", "C", "xterm"}, false, true, xterm},
        TraitCase{"lower-case utf-8", {nullptr, nullptr, nullptr, "C.utf-8", "xterm"}, false, true, xterm},
        TraitCase{"Latin-1", {nullptr, nullptr, nullptr, "de_DE.ISO-8859-1", "xterm"}, false, false, xterm},
        // Cursor shapes by terminal family.
        TraitCase{"Linux console", {nullptr, nullptr, nullptr, nullptr, "linux"}, false, false,
                  CursorShapeControl::linux},
        TraitCase{"tmux", {nullptr, nullptr, nullptr, nullptr, "tmux-256color"}, false, false, xterm},
        TraitCase{"screen", {nullptr, nullptr, nullptr, nullptr, "screen"}, false, false, xterm},
        TraitCase{"kitty", {nullptr, nullptr, nullptr, nullptr, "xterm-kitty"}, false, false, xterm},
        TraitCase{"foot", {nullptr, nullptr, nullptr, nullptr, "foot"}, false, false, xterm},
        TraitCase{"dumb", {nullptr, nullptr, nullptr, nullptr, "dumb"}, false, false, CursorShapeControl::none},
        TraitCase{"vt100", {nullptr, nullptr, nullptr, nullptr, "vt100"}, false, false, CursorShapeControl::none}),
    [](const ::testing::TestParamInfo<TraitCase>& info) {
        std::string name;
        // GoogleTest allows just letters, digits and underscores in these names, so "LC_ALL over
        // LANG" becomes LC_ALL_over_LANG. Names must also be unique: two labels that differ in
        // punctuation alone would collide. The cast is needed because std::isalnum is undefined
        // for negative char values.
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Only terminals known to erase in the current background get one erase for
// a black screen; GNU screen and anything unknown get every blank painted.
TEST(TerminalTraitsErasing, OneEraseOnlyWhereItFillsWithTheBackground) {
    // The last row has a null TERM, which must be handled and counts as unknown.
    const struct {
        const char* term;
        bool erasesInBackground;
    } cases[] = {
        {"xterm-256color", true}, {"xterm", true},          {"xterm-kitty", true},  {"vte-256color", true},
        {"linux", true},          {"rxvt-unicode-256color", true}, {"tmux-256color", true}, {"alacritty", true},
        {"foot", true},           {"screen", false},        {"screen-256color", false}, {"dumb", false},
        {"vt100", false},         {nullptr, false},
    };
    for (const auto& item : cases) {
        // LANG is filled in and the rest left null, so TERM is the one thing that varies between
        // rows.
        const TerminalTraits traits = traitsFrom({nullptr, nullptr, nullptr, "C.UTF-8", item.term});
        EXPECT_EQ(traits.erasesInBackground, item.erasesInBackground) << (item.term ? item.term : "(no TERM)");
    }
}

// The convention: present and not empty, whatever the value.
TEST(TerminalTraitsColours, OffOnlyWithANonEmptyNoColor) {
    // The first pair spells out its type because the list's element type is deduced from it; the
    // other rows can then be bare braces.
    for (const auto& [noColor, colours] :
         {std::pair<const char*, bool>{nullptr, true}, {"", true}, {"1", false}, {"0", false}, {"no", false}}) {
        TraitSources sources{"truecolor", nullptr, nullptr, "C.UTF-8", "xterm-256color"};
        sources.noColor = noColor;
        EXPECT_EQ(traitsFrom(sources).colours, colours) << (noColor ? noColor : "(unset)");
        // Colour depth is judged apart from NO_COLOR: trueColour stays true even where colours is
        // false, so code that paints has to look at both.
        EXPECT_TRUE(traitsFrom(sources).trueColour);
    }
}

TEST(TerminalTraitsScreen, TermUnsetEmptyOrDumbCannotPlaceTheCursor) {
    // Just the exact name dumb is refused, along with null and the empty string. The dumber row
    // guards against a prefix match, and vt100 shows that a terminal without cursor shapes can
    // still place its cursor.
    for (const auto& [term, places] :
         {std::pair<const char*, bool>{nullptr, false}, {"", false}, {"dumb", false}, {"xterm-256color", true},
          {"linux", true}, {"vt100", true}, {"screen", true}, {"dumber", true}}) {
        EXPECT_EQ(terminalPlacesCursor(term), places) << (term ? term : "(unset)");
    }
}

}  // namespace
}  // namespace veltrane
