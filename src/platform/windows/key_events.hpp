#pragma once
// Windows console key events to PC keys. Pure: the event is a plain record
// with the fields of a KEY_EVENT_RECORD, so the mapping is tested on any
// machine; the Windows platform copies each record into it.
#include <cstdint>
#include <deque>

#include "console/key.hpp"

namespace veltrane {

// Virtual-key codes and control-key state bits as the console reports them.
namespace vk {
constexpr std::uint16_t cancel = 0x03, back = 0x08, tab = 0x09, enter = 0x0D, shift = 0x10, control = 0x11,
                        menu = 0x12, capital = 0x14, escape = 0x1B, space = 0x20, prior = 0x21, next = 0x22,
                        end = 0x23, home = 0x24, left = 0x25, up = 0x26, right = 0x27, down = 0x28, snapshot = 0x2C,
                        insert = 0x2D, del = 0x2E, digit0 = 0x30, digit2 = 0x32, letterA = 0x41, letterZ = 0x5A,
                        leftWindows = 0x5B, rightWindows = 0x5C, f1 = 0x70, f12 = 0x7B, numLock = 0x90,
                        scrollLock = 0x91, leftShift = 0xA0, rightMenu = 0xA5, oemPlus = 0xBB, oemMinus = 0xBD;
}  // namespace vk
namespace keystate {
constexpr std::uint32_t rightAlt = 0x0001, leftAlt = 0x0002, rightCtrl = 0x0004, leftCtrl = 0x0008,
                        shift = 0x0010, enhanced = 0x0100;
}  // namespace keystate

struct KeyRecord {
    bool keyDown = true;
    std::uint16_t repeatCount = 1;
    std::uint16_t virtualKey = 0;
    char16_t character = 0;         // UTF-16 code unit, 0 for none
    std::uint32_t controlKeyState = 0;
};

// What the console keyboard has made of its events so far.
struct KeyRecordReader {
    std::deque<Key> typeAhead;      // oldest first
    char16_t highSurrogate = 0;     // the first half of a character still to come
    int bellsDue = 0;               // typed characters with no code: one bell each
};

// Adds the keys of one event (a held key's repeats included).
void addKeyRecord(KeyRecordReader& keyboard, const KeyRecord& event);

}  // namespace veltrane
