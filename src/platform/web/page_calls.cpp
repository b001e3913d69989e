/*
 * Carries each call of the web host across to the object Module.veltraneIo and its answer back as
 * a plain number. The wrappers below turn views, spans and durations into the pointers, ints and
 * doubles that the JavaScript bodies take. Only the wait suspends the program; the other calls
 * return at once.
 */
#include "platform/web/page_calls.hpp"

#include <emscripten.h>

// Module.veltraneIo is the page's (or the node driver's) side of the calls.
EM_JS(int, veltrane_page_screen, (), { return Module.veltraneIo.screen ? 1 : 0; });
// A view, not a copy: the JavaScript side copies what it keeps, once.
EM_JS(void, veltrane_page_write, (const char* bytes, int length), {
    Module.veltraneIo.write(HEAPU8.subarray(bytes, bytes + length));
});
// The view is writable program memory, so JavaScript fills the caller's buffer in place and
// returns the count.
EM_JS(int, veltrane_page_take_input, (std::uint8_t * buffer, int capacity), {
    return Module.veltraneIo.takeInput(HEAPU8.subarray(buffer, buffer + capacity));
});
EM_JS(int, veltrane_page_blink_steady, (), { return Module.veltraneIo.steadyBlink ? 1 : 0; });
EM_JS(int, veltrane_page_take_breaks, (), { return Module.veltraneIo.takeBreaks(); });
EM_ASYNC_JS(void, veltrane_page_wait, (double longest), { await Module.veltraneIo.wait(longest); });
EM_JS(void, veltrane_page_end, (int status), { Module.veltraneIo.ended(status); });

namespace veltrane::page {

PageModes pageModes() { return {veltrane_page_screen() != 0}; }

// An empty view makes no call, so the host can pass its pending output unchecked.
void write(std::string_view bytes) {
    if (!bytes.empty()) veltrane_page_write(bytes.data(), static_cast<int>(bytes.size()));
}

int takeInput(std::span<std::uint8_t> buffer) {
    return veltrane_page_take_input(buffer.data(), static_cast<int>(buffer.size()));
}

int takeBreaks() { return veltrane_page_take_breaks(); }

bool blinkIsSteady() { return veltrane_page_blink_steady() != 0; }

// A double reaches JavaScript as an ordinary number, and -1 for no limit passes through unchanged.
void waitForInput(std::chrono::milliseconds longest) { veltrane_page_wait(static_cast<double>(longest.count())); }

void reportEnd(int status) { veltrane_page_end(status); }

}  // namespace veltrane::page
