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
using veltrane::Key;

// The scripted host, ending the run once its keys have run out and the
// program waits for one: the title screen would otherwise poll for ever.
class FuzzHost final : public veltrane::HostPort {
public:
    veltrane::testing::ScriptedHost script;

    bool keyWaiting(std::chrono::milliseconds wait) override {
        if (wait.count() != 0 && script.scriptFinished()) throw veltrane::testing::ScriptExhausted();
        return script.keyWaiting(wait);
    }
    Key takeKey() override { return script.takeKey(); }
    void discardWaitingKeys() override { script.discardWaitingKeys(); }
    void pause(std::chrono::milliseconds length) override { script.pause(length); }
    veltrane::StreamInput readInputByte() override { return script.readInputByte(); }
    void showScreen(const veltrane::ScreenCells& cells, const veltrane::CursorLook& cursor) override {
        script.showScreen(cells, cursor);
        // A shown cursor never rests in the full-line state.
        const int lastColumn = cursor.visible ? 80 : 81;
        if (cursor.row < 1 || cursor.row > 25 || cursor.column < 1 || cursor.column > lastColumn) std::abort();
    }
    void writeOutput(std::string_view bytes) override { script.writeOutput(bytes); }
    void soundBell() override { script.soundBell(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const HostModes modes{(data[0] & 1) != 0, (data[0] & 2) != 0};
    FuzzHost host;
    if (modes.inputIsConsole) {
        for (std::size_t i = 1; i < size; ++i) {
            if (data[i] != 0) {
                host.script.press(veltrane::characterKey(data[i]));
            } else if (++i < size) {
                host.script.press(data[i] == 0 ? veltrane::ctrlBreakKey() : veltrane::extendedKey(data[i]));
            }
        }
    } else {
        host.script.setStreamInput(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    }
    const char* const environment[] = {nullptr};
    try {
        if (veltrane::runProgram(host, modes, environment) != 0) std::abort();
    } catch (const veltrane::testing::ScriptExhausted&) {
        // The keys ran out while the program still waited for one.
    }
    return 0;
}
