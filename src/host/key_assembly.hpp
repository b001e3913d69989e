#pragma once
// Terminal bytes gathered into decoded keys: the bytes not yet decoded with
// the time each arrived, and the type-ahead of keys in the order typed.
// Pure: the caller passes the clock's reading in.
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/key.hpp"
#include "terminal/foreground_query.hpp"
#include "terminal/terminal_description.hpp"

namespace veltrane {

using HostClock = std::chrono::steady_clock;

struct KeyAssembly {
    std::string pending;                        // bytes not yet decoded
    std::deque<HostClock::time_point> arrivals;  // when each pending byte came
    std::deque<Key> typeAhead;                  // decoded keys, oldest first
    DescribedKeys described;                    // the keys the terminal's description names
    bool lineFeedIsEnter = false;               // the terminal sends LF for Enter
    // An answer to the foreground query, which is never typed: how far it has
    // come, and when its last byte came.
    AnswerReading answer;
    HostClock::time_point answerByteAt{};
};

// An answer begun whose next byte takes longer than this is over: what
// comes later is keys.
constexpr std::chrono::milliseconds answerPieceGap{1000};

// Bytes read from the terminal at `now`.
void addBytes(KeyAssembly& assembly, std::string_view bytes, HostClock::time_point now);

// Decodes every key the pending bytes make at `now`, into the type-ahead.
void decodePending(KeyAssembly& assembly, HostClock::time_point now);

// When to look at the pending bytes again if nothing more comes: the
// decoder's deadline for the first key, later than `now` while that key is
// unfinished (not later once it is decided); none when nothing is pending.
std::optional<HostClock::time_point> nextDecodeTime(const KeyAssembly& assembly, HostClock::time_point now);

// Drops decoded keys and pending bytes.
void discardKeys(KeyAssembly& assembly);

}  // namespace veltrane
