#pragma once
// The foreground-colour query (OSC 10 ; ?) and its answer. A terminal that
// draws its cursor in its default foreground, where nothing else tells that
// colour, is asked at start (its row says so), so that the colour set for the
// run can be given back at exit. The answer arrives among the keys, whole or
// in pieces, in the start's wait or after it: nothing of it is ever typed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/terminal_traits.hpp"

namespace veltrane {

// The query, and after it a status report (DSR) that every terminal answers
// (CSI 0 n): as answers come in the order asked, the status coming first
// says that no foreground answer comes (rxvt-unicode 9.30 answers none), and
// the start need not wait any longer.
constexpr std::string_view foregroundQuery = "\x1b]10;?\x07\x1b[5n";
constexpr std::string_view statusAnswer = "\x1b[0n";
constexpr std::string_view foregroundAnswerStart = "\x1b]10;";
// Far longer than a real answer ("rgb:" and three groups of four digits):
// bytes of one not ended by then are keys again.
constexpr std::size_t longestForegroundAnswer = 256;

// How far an answer has come in the bytes read so far.
struct AnswerReading {
    bool inside = false;       // one has begun and not ended
    std::size_t length = 0;    // its bytes so far
    bool afterEscape = false;  // its last byte was ESC: a '\' next ends it (ST)
};

enum class AnswerPart : std::uint8_t {
    none,        // the bytes do not start with (the rest of) an answer
    taken,       // `consumed` bytes are the answer's; reading.inside says whether it ended
    maybeStart,  // the bytes so far are the beginning of an answer's start: more may tell
};
struct AnswerTake {
    AnswerPart part = AnswerPart::none;
    std::size_t consumed = 0;
    bool ended = false;  // its end (BEL or ST) was among them; else, with reading.inside false, it was cut at the bound
};

// The answer's bytes at the start of `bytes`: its start, or the rest of one
// begun in earlier bytes, up to its end (BEL or ST), or all of `bytes` while
// it has not ended. Anything inside counts, an ESC too: a malformed answer
// goes whole.
AnswerTake takeAnswerBytes(AnswerReading& reading, std::string_view bytes);

// The colour of the first answer in `bytes` that has ended ("rgb:" and three
// groups of 1 to 4 hex digits; empty where it is malformed), and whether one ended.
struct ForegroundAnswer {
    std::string colour;
    bool ended = false;
};
ForegroundAnswer foregroundAnswerIn(std::string_view bytes);

// The traits with the terminal's answer: where the terminal was asked, with
// colours on, a well-formed colour sets the cursor colour through it and is
// given back at exit.
void adoptForegroundAnswer(TerminalTraits& traits, std::string_view colour);

}  // namespace veltrane
