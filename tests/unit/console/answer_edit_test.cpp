/*
 * Checks the editing of a typed answer as changes to a small value: the text, the cursor's index
 * in it and whether typing inserts or overwrites. The table tests copy a starting state, apply one
 * function and compare the result with the expected state. The group tests rest on putCharacters,
 * which takes a group whole or refuses it, with a limit of 255 characters. Typing single
 * characters through it is then the yardstick for putCharactersThatFit and charactersThatFit, so a
 * change to putCharacters can upset those tests too.
 */
#include "console/answer_edit.hpp"

#include <gtest/gtest.h>

#include <string>

namespace veltrane {
namespace {

// The cursor counts from 0 and may equal the answer's length, which puts it after the last
// character, as 3 does in 123.
AnswerEdit editAt(const char* answer, int cursor, bool insertMode = false) { return {answer, cursor, insertMode}; }

struct EditCase {
    const char* what;
    void (*edit)(AnswerEdit&);
    AnswerEdit before;
    AnswerEdit after;
};

// Backspace at index 0 still removes a character, the one under the cursor, so 123 becomes 23.
// Word moves land on a word's first character or an end of the answer: from 3 in "10 ohm", left
// goes to 0 and right to 6. The literal with \xE9 is split before b because b is a hex digit and
// would join the escape.
TEST(AnswerEdit, EachEditingKey) {
    const EditCase cases[] = {
        {"Backspace removes before the cursor", removeBeforeCursor, editAt("123", 2), editAt("13", 1)},
        {"Backspace at the end", removeBeforeCursor, editAt("123", 3), editAt("12", 2)},
        {"Backspace at index 0 removes under the cursor", removeBeforeCursor, editAt("123", 0), editAt("23", 0)},
        {"Backspace at index 0 of the empty answer", removeBeforeCursor, editAt("", 0), editAt("", 0)},
        {"Del removes under the cursor", removeUnderCursor, editAt("123", 1), editAt("13", 1)},
        {"Del at the end", removeUnderCursor, editAt("123", 3), editAt("123", 3)},
        {"Left", moveLeft, editAt("12", 2), editAt("12", 1)},
        {"Left at index 0", moveLeft, editAt("12", 0), editAt("12", 0)},
        {"Right", moveRight, editAt("12", 0), editAt("12", 1)},
        {"Home", moveHome, editAt("123", 2), editAt("123", 0)},
        {"End", moveEnd, editAt("123", 1), editAt("123", 3)},
        {"Ctrl+End removes to the end", removeToEnd, editAt("12345", 2), editAt("12", 2)},
        {"Ctrl+End at the end", removeToEnd, editAt("12", 2), editAt("12", 2)},
        {"Esc removes all", removeAll, editAt("12345", 3), editAt("", 0)},
        {"word left from the end", moveWordLeft, editAt("10 ohm", 6), editAt("10 ohm", 3)},
        {"word left from a word's start", moveWordLeft, editAt("10 ohm", 3), editAt("10 ohm", 0)},
        {"word left from inside a word", moveWordLeft, editAt("10 ohm", 5), editAt("10 ohm", 3)},
        {"word left over separators only", moveWordLeft, editAt(" -+", 3), editAt(" -+", 0)},
        {"word left: punctuation separates", moveWordLeft, editAt("a.b", 3), editAt("a.b", 2)},
        {"word right from index 0", moveWordRight, editAt("10 ohm", 0), editAt("10 ohm", 3)},
        {"word right from a word's start", moveWordRight, editAt("10 ohm", 3), editAt("10 ohm", 6)},
        {"word right from a separator", moveWordRight, editAt("1 , 2", 1), editAt("1 , 2", 4)},
        {"word right: codes above 127 separate", moveWordRight, editAt("a\xE9" "b", 0), editAt("a\xE9" "b", 2)},
    };
    for (const EditCase& c : cases) {
        AnswerEdit edit = c.before;
        c.edit(edit);
        EXPECT_EQ(edit, c.after) << c.what << ": got [" << edit.answer << "] at " << edit.cursor;
    }
}

struct PutCase {
    const char* what;
    AnswerEdit before;
    const char* group;
    AnswerEdit after;
};

// The cursor ends after the group in both modes, but only inserting shifts the tail: ab at index 1
// of 12345 gives 1ab45 or 1ab2345, cursor 3.
TEST(AnswerEdit, PuttingCharactersOverwritesOrInserts) {
    const PutCase cases[] = {
        {"overwrite at the end lengthens", editAt("12", 2), "34", editAt("1234", 4)},
        {"overwrite replaces from the cursor", editAt("12345", 1), "ab", editAt("1ab45", 3)},
        {"overwrite runs past the end", editAt("123", 2), "abc", editAt("12abc", 5)},
        {"insert moves the rest right", editAt("12345", 1, true), "ab", editAt("1ab2345", 3, true)},
    };
    for (const PutCase& c : cases) {
        AnswerEdit edit = c.before;
        EXPECT_TRUE(putCharacters(edit, c.group)) << c.what;
        EXPECT_EQ(edit, c.after) << c.what << ": got [" << edit.answer << "] at " << edit.cursor;
    }
}

// What counts is the length after the change: size plus group when inserting, the larger of size
// and cursor plus group when overwriting. So 16 over the start of a full answer go in, 6 from
// index 250 would make 256 and are refused, and 10 onto 250 are refused although 5 would fit.
TEST(AnswerEdit, AGroupThatWouldPass255CharactersGoesInNotAtAll) {
    const std::string full(255, 'a');
    struct Case {
        const char* what;
        AnswerEdit before;
        std::size_t groupLength;
        bool accepted;
    } cases[] = {
        {"255th character", {std::string(254, 'a'), 254, false}, 1, true},
        {"256th character", {full, 255, false}, 1, false},
        {"overwriting inside a full answer", {full, 0, false}, 16, true},
        {"overwriting past the end of a full answer", {full, 250, false}, 6, false},
        {"insert into a full answer", {full, 0, true}, 1, false},
        {"10 at once onto 250", {std::string(250, 'a'), 250, false}, 10, false},
        {"5 at once onto 250", {std::string(250, 'a'), 250, false}, 5, true},
    };
    for (const Case& c : cases) {
        AnswerEdit edit = c.before;
        EXPECT_EQ(putCharacters(edit, std::string(c.groupLength, 'b')), c.accepted) << c.what;
        if (!c.accepted) {
            // A group put in partly before the refusal would show here.
            EXPECT_EQ(edit, c.before) << c.what;
        }
        EXPECT_LE(edit.answer.size(), 255u) << c.what;
    }
}

// Keys that came together end as they would typed one by one.
TEST(AnswerEdit, AGroupPutsInWhatFitsOneByOne) {
    struct Case {
        const char* what;
        AnswerEdit before;
        std::size_t groupLength;
        // Characters expected to go in: overwriting 250 from 248, two replace and five lengthen,
        // making 7.
        std::size_t put;
    } cases[] = {
        {"onto an empty answer", {"", 0, false}, 300, 255},
        {"10 onto 250", {std::string(250, 'a'), 250, false}, 10, 5},
        {"10 inserted into 250", {std::string(250, 'a'), 0, true}, 10, 5},
        {"overwriting inside 250 from 248", {std::string(250, 'a'), 248, false}, 10, 7},
        {"onto a full answer", {std::string(255, 'a'), 255, false}, 9, 0},
        {"inserted into a full answer", {std::string(255, 'a'), 3, true}, 9, 0},
        {"overwriting inside a full answer", {std::string(255, 'a'), 0, false}, 16, 16},
    };
    for (const Case& c : cases) {
        AnswerEdit oneByOne = c.before;
        std::size_t typed = 0;
        // Typing goes on after a refusal, but the characters are all alike and a refusal changes
        // nothing, so the later ones are refused too and typed stays the number that fitted.
        for (std::size_t i = 0; i < c.groupLength; ++i) typed += putCharacters(oneByOne, "b") ? 1 : 0;
        AnswerEdit together = c.before;
        EXPECT_EQ(putCharactersThatFit(together, std::string(c.groupLength, 'b')), c.put) << c.what;
        EXPECT_EQ(typed, c.put) << c.what;
        EXPECT_EQ(together, oneByOne) << c.what;
    }
}

// As many characters as go in one by one before the first is refused.
TEST(AnswerEdit, CharactersThatFitAreThoseThatGoInOneByOne) {
    const AnswerEdit cases[] = {
        {"", 0, false},
        {std::string(100, 'a'), 100, false},
        {std::string(100, 'a'), 40, false},
        {std::string(100, 'a'), 40, true},
        {std::string(255, 'a'), 255, false},
        {std::string(255, 'a'), 0, false},
        {std::string(255, 'a'), 3, true},
        {std::string(254, 'a'), 254, true},
    };
    for (const AnswerEdit& before : cases) {
        AnswerEdit edit = before;
        // The bound of 300 in the loop below ends it should nothing be refused, and lies above the
        // largest room, 255. Overwriting 100 characters from index 40, 60 replace and 155
        // lengthen, 215 in all; inserting there, only 155 go in.
        int accepted = 0;
        while (accepted <= 300 && putCharacters(edit, "b")) ++accepted;
        EXPECT_EQ(charactersThatFit(before), accepted)
            << before.answer.size() << " characters, cursor " << before.cursor << (before.insertMode ? " insert" : "");
    }
}

// Stops lie 8 apart from index 0, so the spaces are 8 less the cursor's remainder by 8: 13 gives
// 3, and a cursor already on a stop gets a full 8, not none.
TEST(AnswerEdit, TabStopsCountFromTheAnswersStart) {
    const std::pair<int, std::size_t> cases[] = {{0, 8}, {3, 5}, {7, 1}, {8, 8}, {13, 3}};
    for (const auto& [cursor, spaces] : cases) {
        const AnswerEdit edit{std::string(20, 'x'), cursor, false};
        EXPECT_EQ(spacesToNextTabStop(edit), std::string(spaces, ' ')) << cursor;
    }
}

}  // namespace
}  // namespace veltrane
