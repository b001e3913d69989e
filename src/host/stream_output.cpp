/*
 * Gathers bytes in the emergency record and writes them out when the buffer is full or a flush is
 * asked for. Appending advances streamLength, flushing advances streamFlushed until they meet, and
 * both then return to 0.
 */
#include "host/stream_output.hpp"

#include <algorithm>
#include <cstring>

#include <unistd.h>

#include "host/exit_paths.hpp"
#include "host/host_emergency.hpp"
#include "host/output_writer.hpp"

namespace veltrane {

void flushStreamOutput(bool toTerminal) {
    while (emergency.streamFlushed < emergency.streamLength) {
        const auto from = static_cast<std::size_t>(emergency.streamFlushed);
        const auto to = static_cast<std::size_t>(emergency.streamLength);
        // Stays raised until streamFlushed is updated, as that count lags behind the write in
        // between.
        emergency.streamFlushInFlight = 1;
        const WriteStep step = writeSome(STDOUT_FILENO, std::string_view(emergency.streamBuffer + from, to - from));
        // If 4 of 10 bytes go out, the next pass starts at 4.
        if (step.outcome == WriteOutcome::written)
            emergency.streamFlushed = static_cast<std::sig_atomic_t>(from + step.written);
        emergency.streamFlushInFlight = 0;
        endUnlessWritten(step, toTerminal);
    }
    // Empty again; in this order a signal in between sees nothing to write.
    emergency.streamLength = 0;
    emergency.streamFlushed = 0;
}

void appendStreamOutput(std::string_view bytes, bool toTerminal) {
    while (!bytes.empty()) {
        auto length = static_cast<std::size_t>(emergency.streamLength);
        if (length == streamBufferCapacity) {
            flushStreamOutput(toTerminal);
            length = 0;
        }
        const std::size_t part = std::min(bytes.size(), streamBufferCapacity - length);
        std::memcpy(emergency.streamBuffer + length, bytes.data(), part);
        // Raised after the copy, so a signal finds no counted byte still unfilled.
        emergency.streamLength = static_cast<std::sig_atomic_t>(length + part);
        bytes.remove_prefix(part);
    }
}

}  // namespace veltrane
