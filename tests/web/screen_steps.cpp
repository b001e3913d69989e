// The screens the page should show: runs the program on a host whose
// keyboard is given in steps of terminal bytes (what xterm.js sends for the
// keys) and writes, as JSON, the screen and cursor each time the program
// waits for a key with the step's keys used up, and once more at the end:
// each row's text, its blinking cells and its attributes (two hex digits a cell).
//
//   veltrane_screen_steps STEP...
//
// A step is a comma-separated list of items: hex bytes ("6b", "1b5b48") or
// "break" for the Ctrl+Break key. The bytes are decoded by the program's own
// key decoder, as the web host decodes them.
#include <chrono>
#include <cstdio>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "calculator/program_flow.hpp"
#include "terminal/glyphs.hpp"
#include "terminal/key_decoder.hpp"

namespace {

using namespace veltrane;

struct AllStepsTaken {};

std::deque<Key> keysOfStep(const std::string& step) {
    std::deque<Key> keys;
    std::size_t at = 0;
    while (at <= step.size()) {
        const std::size_t comma = std::min(step.find(',', at), step.size());
        const std::string item = step.substr(at, comma - at);
        at = comma + 1;
        if (item == "break") {
            keys.push_back(ctrlBreakKey());
            continue;
        }
        std::string pending;
        for (std::size_t i = 0; i + 1 < item.size(); i += 2) pending += static_cast<char>(std::stoi(item.substr(i, 2), nullptr, 16));
        while (!pending.empty()) {
            // Long after the bytes came: a lone Esc is decided.
            const KeyDecoding decoding = decodeKey(pending, std::chrono::milliseconds(60000));
            if (decoding.outcome == DecodeOutcome::key) keys.push_back(decoding.key);
            pending.erase(0, std::max<std::size_t>(decoding.consumed, 1));
        }
    }
    return keys;
}

std::string jsonText(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

class StepHost final : public HostPort {
public:
    explicit StepHost(std::deque<std::deque<Key>> steps) : steps_(std::move(steps)) { nextStep(); }

    bool keyWaiting(std::chrono::milliseconds wait) override {
        if (keys_.empty() && wait.count() != 0) stepDone();
        return !keys_.empty();
    }
    Key takeKey() override {
        while (keys_.empty()) stepDone();
        const Key key = keys_.front();
        keys_.pop_front();
        return key;
    }
    void discardWaitingKeys() override { keys_.clear(); }
    void pause(std::chrono::milliseconds) override {}
    StreamInput readInputByte() override { return {}; }
    void showScreen(const ScreenCells& cells, const CursorLook& cursor) override {
        cells_ = cells;
        cursor_ = cursor;
    }
    void writeOutput(std::string_view) override {}
    void soundBell() override { ++bells_; }

    // The screen as the step left it.
    void writeScreen() {
        std::string rows, blinking, attributes;
        for (int row = 1; row <= screenRows; ++row) {
            std::string text, mask, codes;
            for (int column = 1; column <= screenColumns; ++column) {
                const Cell& cell = cells_.at(row, column);
                text += glyphUtf8(cell.character);
                mask += blinks(cell.attribute) && cell.character != ' ' ? '*' : ' ';
                char code[3];
                std::snprintf(code, sizeof code, "%02X", cell.attribute);
                codes += code;
            }
            rows += (row > 1 ? "," : "") + jsonText(text);
            blinking += (row > 1 ? "," : "") + jsonText(mask);
            attributes += (row > 1 ? "," : "") + jsonText(codes);
        }
        std::printf("%s{\"rows\":[%s],\"blinking\":[%s],\"attributes\":[%s],\"cursor\":{\"visible\":%s,"
                    "\"row\":%d,\"column\":%d,\"shape\":\"%s\"},\"bells\":%d}",
                    written_++ ? "," : "[", rows.c_str(), blinking.c_str(), attributes.c_str(),
                    cursor_.visible ? "true" : "false",
                    cursor_.row, cursor_.column, cursor_.shape == CursorShape::underline ? "underline" : "halfBlock",
                    bells_);
        bells_ = 0;
    }
    // At the end the terminal gets its cursor back, in its own shape.
    void giveBackCursor() {
        cursor_.visible = true;
        cursor_.shape = CursorShape::underline;
    }
    void finish() { std::printf("%s]\n", written_ ? "" : "["); }

private:
    void nextStep() {
        if (steps_.empty()) throw AllStepsTaken{};
        keys_ = std::move(steps_.front());
        steps_.pop_front();
    }
    void stepDone() {
        writeScreen();
        nextStep();
    }

    std::deque<std::deque<Key>> steps_;
    std::deque<Key> keys_;
    ScreenCells cells_;
    CursorLook cursor_;
    int bells_ = 0;
    int written_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::deque<std::deque<Key>> steps;
    steps.push_back({});  // the first screen, before any key
    for (int i = 1; i < argc; ++i) steps.push_back(keysOfStep(argv[i]));
    StepHost host(std::move(steps));
    const char* const environment[] = {nullptr};
    try {
        runProgram(host, HostModes{}, environment);
        host.giveBackCursor();
        host.writeScreen();  // the screen the run ended on
    } catch (const AllStepsTaken&) {
    }
    host.finish();
    return 0;
}
