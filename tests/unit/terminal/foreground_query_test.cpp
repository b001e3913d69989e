// The foreground query's answer: its colour, which terminals are asked, and
// the answer's bytes read whole or in pieces.
#include "terminal/foreground_query.hpp"

#include <gtest/gtest.h>

#include <string>

#include "terminal/terminal_description.hpp"

namespace veltrane {
namespace {

// Leaves the other sources at their defaults, so a test adds just the variable it is about. A null
// term stands for TERM unset.
TraitSources termOnly(const char* term) {
    TraitSources sources;
    sources.term = term;
    return sources;
}

// The end and the colour are judged apart: an answer can be over and still give no colour. A part
// may have one to four hex digits, so f/8/0 and 0000 pass and 00000 does not. The literal "\x07"
// "3" is split because the hex escape would otherwise take the 3 as its own digit.
TEST(ForegroundAnswer, TheColourOfAWholeWellFormedAnswer) {
    const struct {
        std::string_view bytes;
        std::string_view colour;
        bool ended;
    } cases[] = {
        {"\x1b]10;rgb:0000/0000/0000\x1b\\", "rgb:0000/0000/0000", true},  // mlterm 3.9, ended by ST
        {"\x1b]10;rgb:ff/ff/ff\x07", "rgb:ff/ff/ff", true},                // ended by BEL
        {"12\x1b]10;rgb:f/8/0\x07" "3\x1b[A", "rgb:f/8/0", true},           // keys typed around it
        {"\x1b]10;rgb:0000/0000", "", false},                               // not ended yet
        {"\x1b]10;rgb:0000/0000/0000\x1b", "", false},
        {"ab", "", false},                                                  // no answer
        {"\x1b]10;black\x07", "", true},                                   // ended, but not taken
        {"\x1b]10;rgb:00000/0/0\x07", "", true},
        {"\x1b]10;rgb:0/0/0;\x1b[2J\x07", "", true},  // an ESC inside: malformed, to its end
        {"\x1b]10;rgb:0/0\x07", "", true},
        {"\x1b]10;rgb:0/0/g\x07", "", true},
    };
    for (const auto& item : cases) {
        const ForegroundAnswer answer = foregroundAnswerIn(item.bytes);
        // substr(1) keeps a leading ESC out of the message; it throws on an empty string, so a
        // case needs at least one byte.
        EXPECT_EQ(answer.colour, item.colour) << item.bytes.substr(1);
        EXPECT_EQ(answer.ended, item.ended) << item.bytes.substr(1);
    }
    // One that never ends is over at the bound, without a colour.
    const ForegroundAnswer endless = foregroundAnswerIn("\x1b]10;rgb:" + std::string(1000, 'f'));
    // Ending at a bound keeps a caller that waits for ended from waiting on an answer that is not
    // closed.
    EXPECT_TRUE(endless.ended);
    EXPECT_EQ(endless.colour, "");
}

TEST(ForegroundAnswer, TakenToItsEndInAnyPieces) {
    const std::string answer = "\x1b]10;rgb:ffff/ffff/ffff\x1b\\";
    for (std::size_t cut = 1; cut < answer.size(); ++cut) {
        AnswerReading reading;
        const std::string first = answer.substr(0, cut) + "";
        const AnswerTake head = takeAnswerBytes(reading, first);
        if (cut < foregroundAnswerStart.size()) {
            // Only the beginning of the start: more bytes must tell (a lone ESC is a key at once).
            EXPECT_EQ(head.part, cut == 1 ? AnswerPart::none : AnswerPart::maybeStart) << cut;
            continue;
        }
        EXPECT_EQ(head.part, AnswerPart::taken) << cut;
        EXPECT_EQ(head.consumed, cut);
        // This flag carries the reading over to the next call; the second piece has no start of
        // its own to be known by.
        EXPECT_TRUE(reading.inside) << cut;
        const AnswerTake tail = takeAnswerBytes(reading, answer.substr(cut) + "7");
        EXPECT_EQ(tail.part, AnswerPart::taken) << cut;
        EXPECT_EQ(tail.consumed, answer.size() - cut) << cut << ": the key after it stays";
        EXPECT_TRUE(tail.ended);
        EXPECT_FALSE(reading.inside);
    }
    AnswerReading reading;
    // Here an answer must stand at the very front, as the 7 is a key to be taken first;
    // foregroundAnswerIn, in contrast, finds an answer among keys. ESC ]11 parts from the start at
    // its fourth byte, so it is none and not maybeStart.
    EXPECT_EQ(takeAnswerBytes(reading, "7\x1b]10;").part, AnswerPart::none);
    EXPECT_EQ(takeAnswerBytes(reading, "\x1b[A").part, AnswerPart::none);
    EXPECT_EQ(takeAnswerBytes(reading, "\x1b]11;rgb:0/0/0\x07").part, AnswerPart::none);
}

TEST(ForegroundAnswer, AskedWhereTheRowSaysAndNothingElseTells) {
    const struct {
        const char* term;
        const char* colorFgBg;
        CursorColourControl byAnswer;
    } cases[] = {
        {"mlterm", nullptr, CursorColourControl::mltermForeground},
        {"mlterm-256color", nullptr, CursorColourControl::mltermForeground},
        {"rxvt-unicode-256color", nullptr, CursorColourControl::rxvtForeground},  // over ssh, under su, in screen
        {"rxvt-unicode-256color", "default;default", CursorColourControl::rxvtForeground},
        {"rxvt-unicode-256color", "0;default;15", CursorColourControl::none},  // COLORFGBG tells
        {"xterm", nullptr, CursorColourControl::none},
        {"st-256color", nullptr, CursorColourControl::none},
        {"alacritty", nullptr, CursorColourControl::none},
        {"dumb", nullptr, CursorColourControl::none},
        {nullptr, nullptr, CursorColourControl::none},
    };
    for (const auto& item : cases) {
        // COLORFGBG stops the question when it names a colour, as the 0 in "0;default;15" does;
        // "default;default" names none, so the terminal is still asked.
        TraitSources sources = termOnly(item.term);
        sources.colorFgBg = item.colorFgBg;
        EXPECT_EQ(traitsFrom(sources).cursorColoursByAnswer, item.byAnswer)
            << (item.term ? item.term : "(unset)") << " " << (item.colorFgBg ? item.colorFgBg : "");
    }
    TraitSources noColour = termOnly("mlterm");
    noColour.noColor = "1";
    EXPECT_EQ(traitsFrom(noColour).cursorColoursByAnswer, CursorColourControl::none) << "the terminal's own colours";
}

TEST(ForegroundAnswer, AWellFormedColourSetsTheCursorThroughIt) {
    for (const char* term : {"mlterm", "rxvt-unicode-256color"}) {
        TerminalTraits traits = traitsFrom(termOnly(term));
        // cursorColoursByAnswer is the way to use once an answer comes, cursorColours the way in
        // use; adopting a well-formed colour makes the second equal to the first.
        EXPECT_EQ(traits.cursorColours, CursorColourControl::none) << term << ": no answer yet";
        adoptForegroundAnswer(traits, "rgb:0000/0000/0000");
        EXPECT_EQ(traits.cursorColours, traits.cursorColoursByAnswer) << term;
        EXPECT_EQ(traits.savedForeground, "rgb:0000/0000/0000") << term;
        // The third string begins with a good colour and goes on with an escape sequence, so the
        // whole text has to be checked, or control bytes would land in savedForeground.
        for (const char* odd : {"", "black", "rgb:0/0/0\x1b]112\x07", "rgb:0/0"}) {
            TerminalTraits unanswered = traitsFrom(termOnly(term));
            adoptForegroundAnswer(unanswered, odd);
            EXPECT_EQ(unanswered.cursorColours, CursorColourControl::none) << term << ": nothing to give back";
        }
    }
    TerminalTraits xterm = traitsFrom(termOnly("xterm"));
    adoptForegroundAnswer(xterm, "rgb:0/0/0");
    EXPECT_EQ(xterm.cursorColours, CursorColourControl::none) << "not asked";
}

}  // namespace
}  // namespace veltrane
