/*
 * Fills the unpublished slot and then switches to it; the taking side hands the text out once per
 * raised drawingTaken.
 */
#include "host/restore_bytes.hpp"

#include <algorithm>
#include <cstring>

namespace veltrane {

void publishRestoreBytes(RestoreBytes& restore, std::string_view bytes) {
    const int slot = restore.slot == 0 ? 1 : 0;
    const std::size_t length = std::min(bytes.size(), restoreBytesCapacity);
    std::memcpy(restore.bytes[slot], bytes.data(), length);
    restore.length[slot] = length;
    // Stored last, so a signal before this line still finds the previous text whole.
    restore.slot = slot;
}

RestoreWrite takeRestoreBytes(RestoreBytes& restore) {
    if (restore.drawingTaken.exchange(0) == 0) return {};
    const int slot = restore.slot;
    return {restore.frameInFlight != 0, std::string_view(restore.bytes[slot], restore.length[slot])};
}

}  // namespace veltrane
