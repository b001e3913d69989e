// The host loop every platform shares, over a scripted platform: output goes
// out before a wait that may block and not once per key already waiting,
// keys wait while the window is too small, refused keys make one bell after
// the frame, an interrupt stops redirected reading ahead of bytes read before,
// a lost picture is repainted at once, nothing is drawn while the terminal is
// someone else's, the end gives the drawing back, and after a read that
// drained the keyboard the next wait comes without a look first; output
// written in place goes out in order with the rest.
#include "host/host_loop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

// One step of scripted input, used up by one successful takeInput. What the bytes mean depends on
// the modes: keyboard bytes go through key assembly, redirected bytes into the stream buffer.
struct Arrival {
    std::string bytes;    // keyboard bytes, or a redirected read ("" is the input's end)
    bool waiting = true;  // there at the first look; otherwise it comes during a wait
    bool refused = false; // a character with no code came with it
    bool drained = false; // the platform found the keyboard had no more after it
};

struct Script {
    std::deque<Arrival> arrivals;
    std::deque<PlatformEvents> events;
    std::vector<std::string> log;  // "look", "wait", "frame <bytes>", "output <bytes>", "discard"
    std::optional<bool> blinksSteady;  // set: what the platform says from its next wait on (a page's switch)
};

struct ScriptedPlatform {
    HostModes modes;
    TerminalTraits traits;
    bool drawsCells = false;
    Script* script;

    ScriptedPlatform(Script& s, HostModes found, TerminalTraits terminal) : modes(found), traits(terminal), script(&s) {}

    bool takeInput(HostInput& input, std::optional<HostClock::time_point> until) {
        const bool lookOnly = until && *until <= HostClock::now();
        script->log.push_back(lookOnly ? "look" : "wait");
        if (script->blinksSteady) traits.blinksSteady = *script->blinksSteady;
        if (script->arrivals.empty() || (lookOnly && !script->arrivals.front().waiting)) {
            if (!until) throw std::logic_error("the host waits for ever on an empty script");
            if (!lookOnly) std::this_thread::sleep_until(*until);
            return false;
        }
        const Arrival arrival = script->arrivals.front();
        script->arrivals.pop_front();
        if (modes.inputIsTerminal) {
            addBytes(input.keys, arrival.bytes, HostClock::now());
        } else {
            std::copy(arrival.bytes.begin(), arrival.bytes.end(), inputSpace(input.stream).begin());
            inputRead(input.stream, arrival.bytes.size());
        }
        input.refusedKey = arrival.refused;
        input.keyboardDrained = arrival.drained;
        return true;
    }
    PlatformEvents takeEvents() {
        if (script->events.empty()) return {};
        const PlatformEvents events = script->events.front();
        script->events.pop_front();
        return events;
    }
    void writeFrame(std::string_view bytes) { script->log.push_back("frame " + std::string(bytes)); }
    std::size_t writeSomeOutput(std::string_view bytes) {
        script->log.push_back("output " + std::string(bytes));
        return bytes.size();
    }
    void showCursor(bool, CursorShape) {}
    void drawCells(const ScreenCells&, const CursorLook&) { script->log.push_back("cells"); }
    void discardInput() { script->log.push_back("discard"); }
    bool terminalIsOurs() const { return true; }
};

using ScriptedHost = CoreHost<ScriptedPlatform>;

// The first flag decides in takeInput whether bytes become keys or stream input. The tests that
// expect frames set the second one; those that expect plain output entries leave it clear.
constexpr HostModes keyboardAndStream{true, false};
constexpr HostModes keyboardAndScreen{true, true};
constexpr HostModes streams{false, false};

// The script, restore bytes and output buffer belong to the fixture and outlive the host made in a
// test body, so they can still be inspected after the host is destroyed.
struct HostLoop : ::testing::Test {
    Script script;
    RestoreBytes restore;
    OutputBuffer output;
    TerminalTraits traits;

    // The traits are read here, so a test that changes them, such as the number of rows, must do
    // so before calling open.
    std::unique_ptr<ScriptedHost> open(HostModes modes) {
        return std::make_unique<ScriptedHost>(restore, output, script, modes, traits);
    }
    // Picks the log entries of one kind, in order, so that a test about frames need not spell out
    // the looks and waits between them.
    std::vector<std::string> entriesStartingWith(const std::string& start) const {
        std::vector<std::string> found;
        for (const std::string& entry : script.log)
            if (entry.rfind(start, 0) == 0) found.push_back(entry);
        return found;
    }
};

ScreenCells screenWith(char c) {
    ScreenCells cells;
    cells.at(1, 1).character = static_cast<std::uint8_t>(c);
    return cells;
}

// The arrival is hidden from the first look, so the host learns that it would block, sends "abc",
// and only then waits.
TEST_F(HostLoop, OutputGoesOutBeforeAWaitThatMayBlock) {
    script.arrivals.push_back({"x", false});
    auto host = open(keyboardAndStream);
    host->writeOutput("abc");
    EXPECT_EQ(host->takeKey(), characterKey('x'));
    EXPECT_EQ(script.log, (std::vector<std::string>{"look", "output abc", "wait"}));
}

// A typed character: the wait, the key, the test for another key and the
// next wait; after a read that drained the keyboard no look comes between,
// and the output still goes out before each wait.
TEST_F(HostLoop, AfterAReadThatDrainedTheKeyboardNoLookComesBeforeTheNextWait) {
    // The last flag says the read drained the keyboard. That lets keyWaiting answer false without
    // asking the platform, and lets the second takeKey go straight to its wait.
    script.arrivals.push_back({"a", false, false, true});
    script.arrivals.push_back({"b", false, false, true});
    auto host = open(keyboardAndStream);
    EXPECT_EQ(host->takeKey(), characterKey('a'));
    EXPECT_FALSE(host->keyWaiting(std::chrono::milliseconds(0)));
    host->writeOutput("a");
    EXPECT_EQ(host->takeKey(), characterKey('b'));
    EXPECT_EQ(script.log, (std::vector<std::string>{"look", "wait", "output a", "wait"}));
}

// The same typing without the drained flag takes five calls instead of three: look and wait for
// 'a', a look for keyWaiting, then look and wait again for 'b'.
TEST_F(HostLoop, WithoutThePlatformSayingSoTheHostLooksBeforeItWaits) {
    script.arrivals.push_back({"a", false});
    script.arrivals.push_back({"b", false});
    auto host = open(keyboardAndStream);
    EXPECT_EQ(host->takeKey(), characterKey('a'));
    EXPECT_FALSE(host->keyWaiting(std::chrono::milliseconds(0)));
    EXPECT_EQ(host->takeKey(), characterKey('b'));
    EXPECT_EQ(script.log, (std::vector<std::string>{"look", "wait", "look", "look", "wait"}));
}

// Both keys come in one read, so neither takeKey has to block and the output gathers as "abc". The
// inner block destroys the host before the check, since the end is what sends the text.
TEST_F(HostLoop, KeysAlreadyWaitingWriteTheOutputOnceAtTheEnd) {
    script.arrivals.push_back({"xy", true});
    {
        auto host = open(keyboardAndStream);
        host->writeOutput("a");
        EXPECT_EQ(host->takeKey(), characterKey('x'));
        host->writeOutput("b");
        EXPECT_EQ(host->takeKey(), characterKey('y'));
        host->writeOutput("c");
    }
    EXPECT_EQ(entriesStartingWith("output"), (std::vector<std::string>{"output abc"}));
}

TEST_F(HostLoop, KeysWaitWhileTheWindowIsTooSmallButTheBreakKeyGoesAhead) {
    traits.rows = 10;
    script.arrivals.push_back({"a", true});
    auto host = open(keyboardAndScreen);
    EXPECT_FALSE(host->keyWaiting(std::chrono::milliseconds(0)));
    // Ctrl+C arrives after the 'a' that is being held, yet it makes keyWaiting true and is the key
    // taken first.
    script.arrivals.push_back({"\x03", true});
    EXPECT_TRUE(host->keyWaiting(std::chrono::milliseconds(0)));
    EXPECT_EQ(host->takeKey(), characterKey(3));
}

TEST_F(HostLoop, RefusedKeysMakeOneBellAfterTheFrame) {
    auto host = open(keyboardAndScreen);
    host->showScreen(screenWith('A'), CursorLook{});
    host->soundBell();
    // A refused character brings no bytes, only the flag. It joins the bell already asked for by
    // soundBell, and the frame sent by pause carries a single '\a' as its last byte.
    script.arrivals.push_back({"", true, true});
    host->keyWaiting(std::chrono::milliseconds(0));
    host->pause(std::chrono::milliseconds(0));
    const std::vector<std::string> frames = entriesStartingWith("frame");
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_NE(frames[0].find('A'), std::string::npos);
    EXPECT_EQ(std::count(frames[0].begin(), frames[0].end(), '\a'), 1);
    EXPECT_EQ(frames[0].back(), '\a');
}

// One read brings both 'a' and 'b', so 'b' is already buffered when the interrupt comes and must
// be given after it. The last call finds an empty script: the end has to be remembered, as another
// unlimited wait would throw.
TEST_F(HostLoop, AnInterruptStopsRedirectedReadingAheadOfBytesReadBefore) {
    script.arrivals.push_back({"ab", false});
    script.arrivals.push_back({"", false});
    auto host = open(streams);
    EXPECT_EQ(host->readInputByte().byte, 'a');
    PlatformEvents interrupt;
    interrupt.breakKeys = 1;
    script.events.push_back(interrupt);
    EXPECT_EQ(host->readInputByte().kind, StreamInputKind::breakKey);
    EXPECT_EQ(host->readInputByte().byte, 'b');
    EXPECT_EQ(host->readInputByte().kind, StreamInputKind::endOfInput);
    EXPECT_EQ(host->readInputByte().kind, StreamInputKind::endOfInput);
}

// Redirected output written in place goes out in order with the bytes handed
// over, whole, before the read that may block; a piece too long for the room
// fills the buffer to its end first; a screen has no room at all.
TEST_F(HostLoop, OutputWrittenInPlaceGoesOutInOrderBeforeARead) {
    script.arrivals.push_back({"x", false});
    auto host = open(streams);
    ASSERT_NE(host->outputRoom, nullptr);
    writeStreamOutput(*host, "ab");
    host->writeOutput("cd");
    writeStreamOutput(*host, "ef");
    EXPECT_EQ(host->readInputByte().byte, 'x');
    EXPECT_EQ(entriesStartingWith("output"), (std::vector<std::string>{"output abcdef"}));

    script.log.clear();
    const std::string almostAll(outputBufferCapacity - 1, 'y');
    writeStreamOutput(*host, almostAll);
    writeStreamOutput(*host, "123");  // two bytes more than the room holds
    host.reset();
    EXPECT_EQ(entriesStartingWith("output"),
              (std::vector<std::string>{"output " + almostAll + "1", "output 23"}));

    EXPECT_EQ(open(keyboardAndScreen)->outputRoom, nullptr);
}

// No bytes are scripted here: the two keys come from the event counts alone, Ctrl+C before
// Ctrl+Break when both arrive in one set of events.
TEST_F(HostLoop, InterruptsFromOutsideAreKeysWhenTheKeyboardIsRead) {
    PlatformEvents interrupt;
    interrupt.ctrlCKeys = 1;
    interrupt.breakKeys = 1;
    script.events.push_back(interrupt);
    auto host = open(keyboardAndStream);
    EXPECT_EQ(host->takeKey(), characterKey(3));
    EXPECT_EQ(host->takeKey(), ctrlBreakKey());
}

TEST_F(HostLoop, ALostPictureIsRepaintedAtOnceAndNothingIsDrawnWhileAway) {
    auto host = open(keyboardAndScreen);
    host->showScreen(screenWith('A'), CursorLook{});
    host->pause(std::chrono::milliseconds(0));
    PlatformEvents lost;
    lost.repaint = WindowSize{};
    script.events.push_back(lost);
    // No showScreen comes between the loss and this call, so the second frame must be built from
    // the picture the host kept.
    EXPECT_FALSE(host->keyWaiting(std::chrono::milliseconds(0)));
    const std::vector<std::string> frames = entriesStartingWith("frame");
    ASSERT_EQ(frames.size(), 2U);
    EXPECT_EQ(frames[1], frames[0]) << "the whole picture again";

    PlatformEvents away;
    away.away = true;
    // Queued twice because takeEvents uses up one entry per call; an empty queue would report the
    // terminal as back before pause had tried to draw 'B'.
    script.events.push_back(away);
    script.events.push_back(away);
    host->keyWaiting(std::chrono::milliseconds(0));
    host->showScreen(screenWith('B'), CursorLook{});
    host->pause(std::chrono::milliseconds(0));
    EXPECT_EQ(entriesStartingWith("frame").size(), 2U);
}

TEST_F(HostLoop, TheEndGivesTheDrawingBackWithTheBytesPublishedForEveryOtherWayOut) {
    {
        auto host = open(keyboardAndScreen);
        host->showScreen(screenWith('A'), CursorLook{});
        host->pause(std::chrono::milliseconds(0));
        EXPECT_EQ(restore.drawingTaken, 1);
    }
    EXPECT_EQ(restore.drawingTaken, 0);
    const std::vector<std::string> frames = entriesStartingWith("frame");
    ASSERT_EQ(frames.size(), 2U);
    // The published text is selected by slot and has its own length, so it is built from pointer
    // and length rather than by looking for a terminating zero.
    const std::string published(restore.bytes[restore.slot], restore.length[restore.slot]);
    EXPECT_FALSE(published.empty());
    EXPECT_EQ(frames[1], "frame " + published);
}

TEST_F(HostLoop, DiscardingKeysDropsTheTypeAheadAndWhatTheTerminalHolds) {
    script.arrivals.push_back({"xy", true});
    auto host = open(keyboardAndStream);
    // This first check moves "xy" out of the script into the type-ahead. The discard then has real
    // keys to drop, and it must also reach the platform once.
    EXPECT_TRUE(host->keyWaiting(std::chrono::milliseconds(0)));
    host->discardWaitingKeys();
    EXPECT_FALSE(host->keyWaiting(std::chrono::milliseconds(0)));
    EXPECT_EQ(entriesStartingWith("discard").size(), 1U);
}

TEST_F(HostLoop, APlatformThatDrawsCellsGetsThemInsteadOfEscapeSequences) {
    auto host = open(keyboardAndScreen);
    host->platform().drawsCells = true;
    host->showScreen(screenWith('A'), CursorLook{});
    host->soundBell();
    host->pause(std::chrono::milliseconds(0));
    EXPECT_EQ(entriesStartingWith("cells").size(), 1U);
    // The picture went out through drawCells, so the one frame left holds nothing but the bell.
    EXPECT_EQ(entriesStartingWith("frame"), (std::vector<std::string>{"frame \a"}));
}

// Where the terminal draws no blink (xterm.js), the host draws it: the
// blinking cells blank in the hidden half of each cycle, shown again at the
// end; a terminal that blinks by itself, or a page that wants blinking
// shown steady, gets the one frame.
TEST_F(HostLoop, TheHostDrawsTheBlinkWhereTheTerminalDrawsNone) {
    ScreenCells blinking;
    blinking.at(1, 1) = Cell{'A', static_cast<std::uint8_t>(blinkBit | 7)};
    const auto framesShowingA = [this] {
        std::vector<bool> shown;
        for (const std::string& frame : entriesStartingWith("frame ")) shown.push_back(frame.find('A') != std::string::npos);
        return shown;
    };
    traits.blinksItself = false;
    std::size_t before = 0;
    bool hiddenAtTheEnd = false;
    {
        auto host = open(keyboardAndScreen);
        host->showScreen(blinking, CursorLook{});
        // Shown, hidden, shown: a frame at each change of the phase, the
        // frames alternating however late a slow clock (wine's) wakes.
        const auto pauseUntil = [&](const std::function<bool()>& enough) {
            for (int step = 0; step < 40 && !enough(); ++step) host->pause(blinkHalfCycle / 4);
        };
        pauseUntil([&] { return framesShowingA().size() >= 3; });
        const std::vector<bool> shown = framesShowingA();
        ASSERT_GE(shown.size(), 3U);
        for (std::size_t frame = 0; frame < shown.size(); ++frame) EXPECT_EQ(shown[frame], frame % 2 == 0) << frame;
        pauseUntil([&] { return !framesShowingA().back(); });  // into the hidden half
        before = framesShowingA().size();
        hiddenAtTheEnd = !framesShowingA().back();
    }
    // Where the last frame hid the blinking cells, the closing frames show them.
    const std::vector<bool> all = framesShowingA();
    if (hiddenAtTheEnd) {
        EXPECT_NE(std::find(all.begin() + static_cast<std::ptrdiff_t>(before), all.end(), true), all.end())
            << "the closing screen hides its blinking cells";
    }

    for (const bool itself : {true, false}) {
        script.log.clear();
        traits.blinksItself = itself;
        traits.blinksSteady = !itself;
        auto host = open(keyboardAndScreen);
        host->showScreen(blinking, CursorLook{});
        host->pause(blinkHalfCycle * 2);
        EXPECT_EQ(framesShowingA(), (std::vector<bool>{true})) << itself;
    }
}

// A page may ask for steady blinking during the run: caught in the hidden
// half, the blinking cells are shown again at once and stay; asked to blink
// again, they do.
TEST_F(HostLoop, BlinkingTurnsSteadyAndBackDuringTheRun) {
    ScreenCells blinking;
    blinking.at(1, 1) = Cell{'A', static_cast<std::uint8_t>(blinkBit | 7)};
    const auto framesShowingA = [this] {
        std::vector<bool> shown;
        for (const std::string& frame : entriesStartingWith("frame ")) shown.push_back(frame.find('A') != std::string::npos);
        return shown;
    };
    traits.blinksItself = false;
    auto host = open(keyboardAndScreen);
    host->showScreen(blinking, CursorLook{});
    const auto pauseUntil = [&](const std::function<bool()>& enough) {
        for (int step = 0; step < 40 && !enough(); ++step) host->pause(blinkHalfCycle / 4);
    };
    const auto hidden = [&] {
        const std::vector<bool> shown = framesShowingA();
        return !shown.empty() && !shown.back();
    };
    pauseUntil(hidden);  // into the hidden half
    ASSERT_TRUE(hidden());
    const std::size_t hiddenAt = framesShowingA().size();
    script.blinksSteady = true;
    host->pause(blinkHalfCycle * 3);
    const std::vector<bool> all = framesShowingA();
    const std::vector<bool> steady(all.begin() + static_cast<std::ptrdiff_t>(hiddenAt), all.end());
    EXPECT_EQ(steady, (std::vector<bool>{true})) << "one frame that shows the cells, and no more";
    script.blinksSteady = false;
    pauseUntil(hidden);
    EXPECT_TRUE(hidden()) << "blinking again";
}

TEST_F(HostLoop, OneHostAtATime) {
    {
        auto host = open(keyboardAndStream);
        EXPECT_THROW(open(keyboardAndStream), std::logic_error);
    }
    EXPECT_NO_THROW(open(keyboardAndStream));
}

}  // namespace
}  // namespace veltrane
