#pragma once
// A host whose keyboard is a script and whose terminal is a record of what
// it was last asked to show. Keys arrive in batches: a batch comes when the
// program waits for a key (or lets time pass), and all keys of one batch
// wait in the type-ahead together, as keys typed faster than they are echoed.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/host_port.hpp"

namespace veltrane::testing {

// The script ran out while the program still wanted a key.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the keyboard script ran out") {}
};

inline std::vector<Key> keysOf(std::string_view typed) {
    std::vector<Key> keys;
    for (unsigned char c : typed) keys.push_back(characterKey(c));
    return keys;
}

class ScriptedHost final : public HostPort {
public:
    // Keys typed one at a time: each arrives on its own when the program waits.
    void type(std::string_view typed) {
        for (const Key& key : keysOf(typed)) batches_.push_back({key});
    }
    void press(Key key) { batches_.push_back({key}); }
    // Keys that arrive together and wait in the type-ahead at once.
    void typeAhead(std::vector<Key> keys) { batches_.push_back(std::move(keys)); }
    void typeAhead(std::string_view typed) { typeAhead(keysOf(typed)); }
    // Keys already waiting before the program looks.
    void preload(std::string_view typed) {
        for (const Key& key : keysOf(typed)) waiting_.push_back(key);
    }

    // Redirected standard input.
    void setStreamInput(std::string bytes) { streamInput_ = std::move(bytes); }
    void breakAtStreamOffset(std::size_t offset) { streamBreakAt_ = offset; }

    // Watching a whole run: called with every key taken (`shown` is still
    // the picture the key met) and with every picture shown.
    std::function<void(Key)> onKeyTaken;
    std::function<void(const ScreenCells&, const CursorLook&)> onScreenShown;
    // A program that tests for a key more often than this in one run polls
    // without end: the run stops with an error rather than spinning.
    int keyTestLimit = 100000;
    // Once the script is used up, a wait for a key ends the run
    // (ScriptExhausted) instead of finding none: for a program that would
    // otherwise wait for ever, as the title screen does.
    bool endWhenScriptRunsOut = false;
    // Redirected input already read shows in inputBytesWaiting.
    bool readsAhead = true;

    bool keyWaiting(std::chrono::milliseconds wait) override {
        if (++keyTests > keyTestLimit) throw std::runtime_error("the program polls without end");
        if (waiting_.empty() && wait.count() != 0) {
            if (endWhenScriptRunsOut && batches_.empty()) throw ScriptExhausted();
            releaseBatch();
        }
        return !waiting_.empty();
    }
    Key takeKey() override {
        if (waiting_.empty()) releaseBatch();
        if (waiting_.empty()) throw ScriptExhausted();
        const Key key = waiting_.front();
        waiting_.pop_front();
        if (onKeyTaken) onKeyTaken(key);
        return key;
    }
    // Time does not pass here: a pause lets the next batch arrive, the keys
    // typed during it.
    void pause(std::chrono::milliseconds) override {
        ++pauses;
        if (waiting_.empty()) releaseBatch();
    }
    void discardWaitingKeys() override {
        discarded += static_cast<int>(waiting_.size());
        waiting_.clear();
    }
    StreamInput readInputByte() override {
        ++streamReads;
        if (streamBreakAt_ && *streamBreakAt_ == streamOffset_) {
            streamBreakAt_.reset();
            return {StreamInputKind::breakKey, 0};
        }
        if (streamOffset_ >= streamInput_.size()) return {StreamInputKind::endOfInput, 0};
        return {StreamInputKind::byte, static_cast<std::uint8_t>(streamInput_[streamOffset_++])};
    }
    // The stream up to the break, as read ahead; nothing when the host is
    // to read no further ahead than readInputByte.
    std::string_view inputBytesWaiting() override {
        if (!readsAhead) return {};
        const std::size_t end = streamBreakAt_ ? std::min(*streamBreakAt_, streamInput_.size()) : streamInput_.size();
        return std::string_view(streamInput_).substr(std::min(streamOffset_, end), end - std::min(streamOffset_, end));
    }
    void takeInputBytes(std::size_t count) override { streamOffset_ += std::min(count, inputBytesWaiting().size()); }
    void showScreen(const ScreenCells& cells, const CursorLook& cursor) override {
        shown = cells;
        shownCursor = cursor;
        ++screenUpdates;
        if (onScreenShown) onScreenShown(cells, cursor);
    }
    void writeOutput(std::string_view bytes) override { output.append(bytes); }
    void soundBell() override { ++bells; }

    bool scriptFinished() const { return batches_.empty() && waiting_.empty(); }

    // What the program did.
    ScreenCells shown;
    CursorLook shownCursor;
    int screenUpdates = 0;
    std::string output;
    int bells = 0;
    int discarded = 0;
    int keyTests = 0;
    int pauses = 0;
    int streamReads = 0;  // calls of readInputByte

private:
    void releaseBatch() {
        if (batches_.empty()) return;
        for (const Key& key : batches_.front()) waiting_.push_back(key);
        batches_.pop_front();
    }

    std::deque<std::vector<Key>> batches_;
    std::deque<Key> waiting_;
    std::string streamInput_;
    std::size_t streamOffset_ = 0;
    std::optional<std::size_t> streamBreakAt_;
};

// The text of one row (columns 1 to 80), trailing blanks kept.
inline std::string rowText(const ScreenCells& cells, int row) {
    std::string text;
    for (int column = 1; column <= screenColumns; ++column) text += static_cast<char>(cells.at(row, column).character);
    return text;
}

// The row with its trailing blanks removed.
inline std::string rowTrimmed(const ScreenCells& cells, int row) {
    std::string text = rowText(cells, row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace veltrane::testing
