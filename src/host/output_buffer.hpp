#pragma once
// Redirected standard output not yet written, gathered so that a
// character-at-a-time writer costs one write per flush, not one per byte.
// Fixed-size and constant-initialised, so that every way out (a signal
// handler, a console's control thread) still writes what it holds.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace veltrane {

// Large enough that a run through redirected streams writes rarely; it is
// written out anyway before every wait that may block.
constexpr std::size_t outputBufferCapacity = 64 * 1024;

// Bytes [flushed, length) wait to be written.
struct OutputBuffer {
    char bytes[outputBufferCapacity]{};
    std::atomic<std::size_t> length = 0;
    std::atomic<std::size_t> flushed = 0;
    std::atomic<int> flushInFlight = 0;  // a write of [flushed, length) is under way
};

// Takes what fits of `bytes`; returns how many. Inline: a redirected run
// buffers a few pieces of text a calculation.
inline std::size_t bufferOutput(OutputBuffer& buffer, std::string_view bytes) {
    // Only the program's own thread lengthens the buffer. Releasing the new
    // length is enough for a way out (a signal handler, or a console's
    // control thread that acquires it) to see the bytes before it; a full
    // barrier here cost a tenth of a redirected run.
    const std::size_t length = buffer.length.load(std::memory_order_relaxed);
    const std::size_t part = std::min(bytes.size(), outputBufferCapacity - length);
    std::memcpy(buffer.bytes + length, bytes.data(), part);
    buffer.length.store(length + part, std::memory_order_release);
    return part;
}
inline bool outputBufferFull(const OutputBuffer& buffer) {
    return buffer.length.load(std::memory_order_relaxed) == outputBufferCapacity;
}

// What waits to be written.
std::string_view unflushedOutput(const OutputBuffer& buffer);
// Empty again; in this order a way out in between sees nothing to write.
void emptyOutput(OutputBuffer& buffer);
// What is buffered cannot go out any more (the output failed or its reader went away).
void dropOutput(OutputBuffer& buffer);

// Async-signal-safe: what a way out writes, marked written. Nothing when a
// flush was cut: it wrote an unknown part of its chunk, and writing from
// the last known point would repeat bytes.
std::string_view takeOutputForWayOut(OutputBuffer& buffer);

}  // namespace veltrane
