#pragma once
// Redirected standard output not yet written, gathered so that a
// character-at-a-time writer costs one write per flush, not one per byte.
// Fixed-size and constant-initialised, so that every way out (a signal
// handler, a console's control thread) still writes what it holds.
#include <atomic>
#include <cstddef>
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

// Takes what fits of `bytes`; returns how many.
std::size_t bufferOutput(OutputBuffer& buffer, std::string_view bytes);
bool outputBufferFull(const OutputBuffer& buffer);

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
