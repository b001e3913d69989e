#pragma once
// Terminal bytes to PC key events. A pure function of the bytes received so
// far and the time since the first of them arrived: it never reads a clock.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/key.hpp"
#include "terminal/terminal_description.hpp"

namespace veltrane {

// A lone Esc is told from the start of an escape sequence by this pause;
// once a sequence has begun, the decoder waits far longer for its end so
// that a sequence split across reads is never torn.
constexpr std::chrono::milliseconds loneEscapeTimeout{50};
constexpr std::chrono::milliseconds escapeSequenceTimeout{1000};

enum class DecodeOutcome { key, needMoreBytes, noMatch };

struct KeyDecoding {
    DecodeOutcome outcome = DecodeOutcome::needMoreBytes;
    Key key;                   // with outcome key
    std::size_t consumed = 0;  // bytes used up (key) or swallowed (noMatch)
    // How long after pending[0] arrived the answer could still change, the
    // same at any `sinceFirstByte`: loneEscapeTimeout or escapeSequenceTimeout
    // while the first key is unfinished, zero once more bytes cannot change
    // it or `pending` is empty. With needMoreBytes, when to call again.
    std::chrono::milliseconds deadline{0};
};

// The character key of a byte that is a whole key whatever follows it and
// whenever it came: every byte below 0x7F but NUL (Ctrl+2) and Esc (which may
// begin a sequence), LF as Enter where the terminal sends it for Enter
// (lineFeedIsEnter). None for the rest, which decodeKey decodes.
constexpr std::optional<Key> singleByteKey(std::uint8_t byte, bool lineFeedIsEnter = false) {
    if (byte == 0 || byte == 0x1B || byte >= 0x7F) return std::nullopt;
    if (lineFeedIsEnter && byte == '\n') return characterKey('\r');
    return characterKey(byte);
}

// Decodes the first key in `pending`. `sinceFirstByte` is the time since
// pending[0] arrived; needMoreBytes asks for a call again when more bytes
// come or the deadline has passed. noMatch swallows bytes that make no key
// (unknown or timed-out sequences, unmappable characters). A sequence that is
// one of the keys the terminal's description names (`described`) is that key,
// whatever the built-in rows make of it; where the terminal sends LF for
// Enter (`lineFeedIsEnter`), a LF is Enter rather than Ctrl+J.
KeyDecoding decodeKey(std::string_view pending, std::chrono::milliseconds sinceFirstByte,
                      const DescribedKeys& described = {}, bool lineFeedIsEnter = false);

}  // namespace veltrane
