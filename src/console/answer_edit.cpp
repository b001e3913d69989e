/*
 * Applies editing keys to an answer held as a string, a cursor index and an insert flag. The
 * functions rely on the cursor lying between 0 and the answer's length, and on that length not
 * exceeding longestAnswer, and they leave both true. putCharacters does the writing for typed
 * text; putCharactersThatFit first cuts a group to the room that charactersThatFit reports.
 */
#include "console/answer_edit.hpp"

#include <algorithm>
#include <cstddef>

namespace veltrane {

namespace {

constexpr int tabWidth = 8;

bool isWordCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::size_t at(int index) { return static_cast<std::size_t>(index); }

}  // namespace

int answerLength(const AnswerEdit& edit) { return static_cast<int>(edit.answer.size()); }

bool putCharacters(AnswerEdit& edit, std::string_view group) {
    const int count = static_cast<int>(group.size());
    const int length = answerLength(edit);
    // Overwriting with 3 characters at cursor 4 of a 5-character answer replaces one and grows it
    // by 2.
    const int growth = edit.insertMode ? count : std::max(0, edit.cursor + count - length);
    if (length + growth > longestAnswer) return false;
    if (edit.insertMode) {
        edit.answer.insert(at(edit.cursor), group);
    } else {
        edit.answer.replace(at(edit.cursor), at(std::min(count, length - edit.cursor)), group);
    }
    edit.cursor += count;
    return true;
}

std::size_t putCharactersThatFit(AnswerEdit& edit, std::string_view group) {
    // Cut to this size, the group cannot be refused by putCharacters.
    const std::size_t fitting = std::min(group.size(), static_cast<std::size_t>(charactersThatFit(edit)));
    putCharacters(edit, group.substr(0, fitting));
    return fitting;
}

int charactersThatFit(const AnswerEdit& edit) {
    // Overwriting lengthens the answer only once past its end.
    return longestAnswer - (edit.insertMode ? answerLength(edit) : edit.cursor);
}

void removeBeforeCursor(AnswerEdit& edit) {
    // At the start there is nothing to the left, so the first character goes instead.
    if (edit.cursor == 0) {
        removeUnderCursor(edit);
        return;
    }
    --edit.cursor;
    edit.answer.erase(at(edit.cursor), 1);
}

void removeUnderCursor(AnswerEdit& edit) {
    if (edit.cursor < answerLength(edit)) edit.answer.erase(at(edit.cursor), 1);
}

void removeToEnd(AnswerEdit& edit) { edit.answer.erase(at(edit.cursor)); }

void removeAll(AnswerEdit& edit) {
    edit.answer.clear();
    edit.cursor = 0;
}

void moveLeft(AnswerEdit& edit) {
    if (edit.cursor > 0) --edit.cursor;
}

void moveRight(AnswerEdit& edit) {
    if (edit.cursor < answerLength(edit)) ++edit.cursor;
}

void moveHome(AnswerEdit& edit) { edit.cursor = 0; }

void moveEnd(AnswerEdit& edit) { edit.cursor = answerLength(edit); }

void moveWordLeft(AnswerEdit& edit) {
    // Skips separators, then the word: in "4.7 ohm" the cursor goes from 7 to 4, then 2, then 0.
    int index = edit.cursor;
    while (index > 0 && !isWordCharacter(edit.answer[at(index - 1)])) --index;
    while (index > 0 && isWordCharacter(edit.answer[at(index - 1)])) --index;
    edit.cursor = index;
}

void moveWordRight(AnswerEdit& edit) {
    const int length = answerLength(edit);
    int index = edit.cursor;
    while (index < length && isWordCharacter(edit.answer[at(index)])) ++index;
    while (index < length && !isWordCharacter(edit.answer[at(index)])) ++index;
    edit.cursor = index;
}

// Gives 1 to 8 spaces: 5 at cursor 3, a full 8 at cursor 8.
Text spacesToNextTabStop(const AnswerEdit& edit) { return Text(at(tabWidth - edit.cursor % tabWidth), ' '); }

}  // namespace veltrane
