// What the renderer costs: bytes and time for the first full frame of the
// title screen, for a frame that changes nothing, and for the echo of
// one typed character at a visible cursor.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "calculator/screens.hpp"
#include "console/text_screen.hpp"
#include "terminal/render.hpp"
#include "scripted_host.hpp"

namespace veltrane {
namespace {

void print(ScreenCells& screen, int row, int column, std::string_view text, std::uint8_t attribute) {
    for (char character : text) screen.at(row, column++) = {static_cast<std::uint8_t>(character), attribute};
}

// The title screen exactly as the program draws it.
ScreenCells titleScreen() {
    testing::ScriptedHost host;
    Console console = makeConsole(host, HostModes{true, true});
    clearScreen(console);
    drawTitleScreen(console);
    return console.screen.cells;
}

TerminalTraits traitsWith(bool trueColour, bool erasesInBackground = false) {
    TerminalTraits traits;
    traits.trueColour = trueColour;
    traits.erasesInBackground = erasesInBackground;
    return traits;
}

std::string labelOf(const TerminalTraits& traits) {
    return std::string(traits.trueColour ? "truecolour" : "16 colours") +
           (traits.erasesInBackground ? ", one erase in black" : ", every blank painted");
}

// Arguments: truecolour, and whether the terminal erases in the background.
void firstFrame(benchmark::State& state) {
    const TerminalTraits traits = traitsWith(state.range(0) != 0, state.range(1) != 0);
    const ScreenCells screen = titleScreen();
    std::size_t bytes = 0;
    for (auto _ : state) {
        TerminalPicture shown;
        const std::string out = renderUpdate(shown, screen, CursorLook{}, traits);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetLabel(labelOf(traits));
}
BENCHMARK(firstFrame)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

void unchangedFrame(benchmark::State& state) {
    const TerminalTraits traits = traitsWith(state.range(0) != 0);
    const ScreenCells screen = titleScreen();
    TerminalPicture shown;
    renderUpdate(shown, screen, CursorLook{}, traits);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = renderUpdate(shown, screen, CursorLook{}, traits);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetLabel(traits.trueColour ? "truecolour" : "16 colours");
}
BENCHMARK(unchangedFrame)->Arg(0)->Arg(1);

// A line input waiting at column 66 of row 14; each iteration types one
// character or takes it back again, so every update carries one change.
void oneCharacterTyped(benchmark::State& state) {
    const TerminalTraits traits = traitsWith(state.range(0) != 0);
    ScreenCells before;
    for (Cell& cell : before.cells) cell = {' ', 10};
    print(before, 14, 1, "Enter desired PARALLEL resistance IN OHMS (DO NOT USE K or Meg)? ", 10);
    ScreenCells after = before;
    after.at(14, 66) = {'4', 10};
    const CursorLook waiting{true, 14, 66, CursorShape::underline, 10};
    const CursorLook typed{true, 14, 67, CursorShape::underline, 10};
    TerminalPicture shown;
    renderUpdate(shown, before, waiting, traits);
    std::size_t typedBytes = 0, takenBackBytes = 0;
    for (auto _ : state) {
        const std::string forth = renderUpdate(shown, after, typed, traits);
        const std::string back = renderUpdate(shown, before, waiting, traits);
        typedBytes = forth.size();
        takenBackBytes = back.size();
        benchmark::DoNotOptimize(forth.data());
        benchmark::DoNotOptimize(back.data());
    }
    state.counters["typedBytes"] = static_cast<double>(typedBytes);
    state.counters["takenBackBytes"] = static_cast<double>(takenBackBytes);
    state.SetLabel("two updates per iteration");
}
BENCHMARK(oneCharacterTyped)->Arg(0)->Arg(1);

}  // namespace
}  // namespace veltrane
