#pragma once
// The calls into JavaScript that the web host makes: the page (or the node
// driver of the byte stream) keeps the input queue, shows or writes the
// bytes, and hears of the end. Each side sees raw bytes.
#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

namespace veltrane::page {

struct PageModes {
    bool screen = false;  // a page with a terminal: keys in, frames out; else a redirected byte stream
};

PageModes pageModes();

// Hands these bytes to JavaScript: terminal bytes on the page, the
// program's output on a stream.
void write(std::string_view bytes);

// Moves the input bytes that have arrived into `buffer`: their count, or
// -1 once the input has ended and nothing is left of it.
int takeInput(std::span<std::uint8_t> buffer);
// The break presses (the page's Ctrl+Break, an interrupt of the stream)
// since the last call.
int takeBreaks();

// True while the page wants blinking text shown steady (the user prefers
// reduced motion, or asked for it); it may change between two waits, and
// the page wakes a wait when it does.
bool blinkIsSteady();

// Suspends the program (ASYNCIFY) until input or a break arrives or
// `longest` has passed; a negative `longest` waits without a limit.
void waitForInput(std::chrono::milliseconds longest);

void reportEnd(int status);

}  // namespace veltrane::page
