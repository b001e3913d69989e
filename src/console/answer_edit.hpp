#pragma once
// The answer a line input builds, and the edits its keys make. Pure: the
// screen echo and the keyboard are elsewhere.
#include <string_view>

#include "console/console.hpp"

namespace veltrane {

constexpr int longestAnswer = 255;

struct AnswerEdit {
    Text answer;
    int cursor = 0;  // 0 (before the first character) to the answer's length
    bool insertMode = false;
    friend bool operator==(const AnswerEdit&, const AnswerEdit&) = default;
};

int answerLength(const AnswerEdit& edit);

// Puts a group of characters in at the cursor (over the characters there in
// overwrite mode, before them in insert mode); the cursor moves past them.
// A group that would make the answer longer than 255 characters goes in not
// at all: gives false and leaves the answer as it was. For the spaces of one
// key (Tab, Right at the end).
bool putCharacters(AnswerEdit& edit, std::string_view group);

// Puts in as many of the group's characters as would go in typed one by one,
// the first of them first; gives how many. For keys that came together.
std::size_t putCharactersThatFit(AnswerEdit& edit, std::string_view group);

// How many characters, each put in on its own at the cursor, go in before
// the next would make the answer longer than 255 characters.
int charactersThatFit(const AnswerEdit& edit);

void removeBeforeCursor(AnswerEdit& edit);  // Backspace
void removeUnderCursor(AnswerEdit& edit);   // Del
void removeToEnd(AnswerEdit& edit);         // Ctrl+End
void removeAll(AnswerEdit& edit);           // Esc
void moveLeft(AnswerEdit& edit);
// Not past the end of the answer (there the line input types a space instead).
void moveRight(AnswerEdit& edit);
void moveHome(AnswerEdit& edit);
void moveEnd(AnswerEdit& edit);
void moveWordLeft(AnswerEdit& edit);
void moveWordRight(AnswerEdit& edit);
// The spaces Tab puts in: up to the next tab stop, counted from the
// answer's start, not from the screen column.
Text spacesToNextTabStop(const AnswerEdit& edit);

}  // namespace veltrane
