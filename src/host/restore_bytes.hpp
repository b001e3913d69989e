#pragma once
// The bytes that give the drawing back (colours, cursor), kept where every
// way out can reach them: a signal handler, a console's control thread, a
// crash filter. Fixed-size and constant-initialised, so such a path never
// allocates or reads a half-written value.
#include <atomic>
#include <cstddef>
#include <string_view>

namespace veltrane {

constexpr std::size_t restoreBytesCapacity = 512;

// Two slots: the host fills the one not published, then publishes it with
// one store.
struct RestoreBytes {
    char bytes[2][restoreBytesCapacity]{};
    std::atomic<std::size_t> length[2]{};
    std::atomic<int> slot = 0;
    std::atomic<int> drawingTaken = 0;   // the terminal shows our picture
    std::atomic<int> frameInFlight = 0;  // a frame write may be cut mid-sequence
};

// Normal context: make `bytes` what a way out writes to give the drawing
// back. They fit the slot (the finishing bytes are well under 100); a longer
// text would be cut and lose its end: the colour reset, the cursor's shape,
// colour and visibility.
void publishRestoreBytes(RestoreBytes& restore, std::string_view bytes);

// Async-signal-safe: the bytes a way out writes, once. Empty when the
// drawing is not taken (or another path has given it back already); CAN
// first when a frame was cut, so that an escape sequence it left open ends
// and the restore bytes are read as sequences of their own.
struct RestoreWrite {
    bool cancelFirst = false;
    std::string_view bytes;
};
RestoreWrite takeRestoreBytes(RestoreBytes& restore);

}  // namespace veltrane
