/*
 * Moves the buffer's two marks, flushed and length, and leaves its bytes alone; the views handed
 * out point into the buffer itself.
 */
#include "host/output_buffer.hpp"

#include <algorithm>
#include <cstring>

namespace veltrane {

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
    // Between the two stores of emptyOutput length is below flushed, and to - from would wrap.
    if (to <= from) return {};
    return {buffer.bytes + from, to - from};
}

}  // namespace veltrane
