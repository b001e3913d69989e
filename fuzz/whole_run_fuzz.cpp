// Whole runs of the program on any input. The first byte chooses which
// streams are the console; on the console the rest are keys (0 then a code
// is an extended key, 0 then 0 the break key), otherwise the rest is the
// redirected standard input. Every run must end through the program's own
// ways out, with status 0, and leave the screen model in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "calculator/program_flow.hpp"
#include "scripted_host.hpp"

namespace {

using veltrane::HostModes;

// A shown cursor stays on the screen and never rests in the full-line state.
void checkCursor(const veltrane::ScreenCells&, const veltrane::CursorLook& cursor) {
    const int lastColumn = cursor.visible ? 80 : 81;
    if (cursor.row < 1 || cursor.row > 25 || cursor.column < 1 || cursor.column > lastColumn) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const HostModes modes{(data[0] & 1) != 0, (data[0] & 2) != 0};
    veltrane::testing::ScriptedHost host;
    // Once the keys have run out the run ends: the title screen would otherwise poll for ever.
    host.endWhenScriptRunsOut = true;
    host.onScreenShown = checkCursor;
    if (modes.inputIsTerminal) {
        for (std::size_t i = 1; i < size; ++i) {
            if (data[i] != 0) {
                host.press(veltrane::characterKey(data[i]));
            } else if (++i < size) {
                host.press(data[i] == 0 ? veltrane::ctrlBreakKey() : veltrane::extendedKey(data[i]));
            }
        }
    } else {
        host.setStreamInput(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    }
    const char* const environment[] = {nullptr};
    try {
        if (veltrane::runProgram(host, modes, environment) != 0) std::abort();
    } catch (const veltrane::testing::ScriptExhausted&) {
        // The keys ran out while the program still waited for one.
    }
    return 0;
}
