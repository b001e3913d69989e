#include "host/output_buffer.hpp"

#include <algorithm>
#include <cstring>

namespace veltrane {

std::size_t bufferOutput(OutputBuffer& buffer, std::string_view bytes) {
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

bool outputBufferFull(const OutputBuffer& buffer) { return buffer.length == outputBufferCapacity; }

std::string_view unflushedOutput(const OutputBuffer& buffer) {
    const std::size_t from = buffer.flushed;
    return {buffer.bytes + from, buffer.length - from};
}

void emptyOutput(OutputBuffer& buffer) {
    buffer.length = 0;
    buffer.flushed = 0;
}

void dropOutput(OutputBuffer& buffer) { buffer.length = buffer.flushed.load(); }

std::string_view takeOutputForWayOut(OutputBuffer& buffer) {
    if (buffer.flushInFlight) return {};
    const std::size_t from = buffer.flushed;
    const std::size_t to = buffer.length;
    buffer.flushed = to;
    if (to <= from) return {};
    return {buffer.bytes + from, to - from};
}

}  // namespace veltrane
