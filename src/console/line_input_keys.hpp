#pragma once
// What each key means to a line input and to the key poll. Pure tables.
#include <array>
#include <cstdint>
#include <optional>

#include "console/console.hpp"
#include "console/key.hpp"

namespace veltrane {

// The character code that neither a line input nor the key poll takes: a
// key that gives it is ignored, and so is the byte on redirected input.
constexpr std::uint8_t ignoredCharacter = 253;

enum class LineAction : std::uint8_t {
    putCharacter,   // the key's code goes into the answer
    enter,
    removeBefore,   // Backspace
    removeUnder,    // Del
    left,
    right,
    home,
    end,
    wordLeft,
    wordRight,
    removeToEnd,    // Ctrl+End
    removeAll,      // Esc
    tab,
    switchMode,     // Ins
    switchLabelLine,
    breakKey,
    nothing,        // may still end insert mode
    bell,
};

struct LineKeyMeaning {
    LineAction action = LineAction::nothing;
    bool endsInsertMode = false;
    friend constexpr bool operator==(const LineKeyMeaning&, const LineKeyMeaning&) = default;
};

// The character keys by their code, the extended keys by their scan code.
LineKeyMeaning characterKeyMeaning(std::uint8_t code);
LineKeyMeaning extendedKeyMeaning(std::uint8_t scanCode);

// Inline, so that a line input asks with the key's two bytes as they came
// rather than with the key put together again in memory for the call.
inline LineKeyMeaning lineKeyMeaning(Key key) {
    switch (key.kind) {
        case KeyKind::character: return characterKeyMeaning(key.code);
        case KeyKind::extended: return extendedKeyMeaning(key.code);
        case KeyKind::ctrlBreak: return {LineAction::breakKey, true};
    }
    return {LineAction::nothing, false};
}

// The bytes of redirected input that are no key at all for a line input: 0,
// 253, and 10, so that a line ended by 13 and 10 is one answer.
constexpr bool passedOverInStream(std::uint8_t byte) { return byte == 0 || byte == '\n' || byte == ignoredCharacter; }

// The character key of `code` puts its code into the answer (the action
// putCharacter), from a table of all 256 codes. Inline: a redirected answer
// looks up each of its bytes.
extern const std::array<bool, 256> characterPutTable;
inline bool putsCharacter(std::uint8_t code) { return characterPutTable[code]; }

// What the key poll returns for a key: its code, or code 0 and the scan
// code; nothing for the keys the poll discards.
std::optional<Text> polledKeyText(Key key);

}  // namespace veltrane
