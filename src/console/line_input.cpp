#include "console/line_input.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "console/answer_echo.hpp"
#include "console/answer_edit.hpp"
#include "console/answer_split.hpp"
#include "console/text_screen.hpp"
#include "console/line_input_keys.hpp"
#include "console/stream_echo.hpp"
#include "console/run_end.hpp"
#include "numeric/run_failure.hpp"

namespace veltrane {

namespace {

// A look at the keyboard that does not wait: whether another key is there already.
constexpr std::chrono::milliseconds noWait{0};

// Characters typed faster than they are echoed go in together, up to this
// many at a time.
constexpr std::size_t mostHeldCharacters = 16;

// One line input under way.
struct LineInput {
    Console& console;
    AnswerEdit edit;
    AnswerPlace place;
    Text held;
    StreamEcho streamEcho;  // on a terminal that gets the plain stream
};

// The next key for a line input; nothing at the end of redirected input.
std::optional<Key> nextLineKey(Console& console) {
    if (console.modes.inputIsTerminal) return console.host.takeKey();
    for (;;) {
        const StreamInput input = console.host.readInputByte();
        switch (input.kind) {
            case StreamInputKind::endOfInput: return std::nullopt;
            case StreamInputKind::breakKey: return ctrlBreakKey();
            case StreamInputKind::byte: break;
        }
        if (passedOverInStream(input.byte)) continue;
        return characterKey(input.byte);
    }
}

// Redirected input never counts as waiting: each of its bytes goes in as if
// on its own, and a run is the same however fast the bytes come.
bool anotherKeyWaiting(Console& console) {
    return console.modes.inputIsTerminal && console.host.keyWaiting(noWait);
}

// The screen follows the answer: written again where it changed, the
// cursor back on the cursor index's cell.
void showEdit(LineInput& input, const Text& before) {
    if (outputIsPlainTerminal(input.console))
        echoOnStream(input.console, input.streamEcho, input.edit.answer, input.edit.cursor);
    if (!input.console.modes.outputIsTerminal) return;
    echoAnswerChange(input.console, input.place, before, input.edit.answer);
    moveScreenCursorTo(input.console, input.place, input.edit.answer, input.edit.cursor);
}

// Putting characters in: a key's spaces whole, characters that came together
// as typed one by one (below, beside the redirected answers' runs).
void putKeySpaces(LineInput& input, std::string_view spaces);
void putHeldCharacters(LineInput& input);

void holdCharacter(LineInput& input, std::uint8_t code) {
    if (input.held.size() == mostHeldCharacters) putHeldCharacters(input);
    input.held.push_back(static_cast<char>(code));
    if (!anotherKeyWaiting(input.console)) putHeldCharacters(input);
}

// Where "*Break*" and the failure report begin.
void moveToAnswerEnd(LineInput& input) {
    if (outputIsPlainTerminal(input.console))
        echoOnStream(input.console, input.streamEcho, input.edit.answer, answerLength(input.edit));
    if (input.console.modes.outputIsTerminal)
        moveScreenCursorTo(input.console, input.place, input.edit.answer, answerLength(input.edit));
}

void showWaitingCursor(LineInput& input) {
    if (input.console.modes.outputIsTerminal)
        input.console.cursor =
            waitingCursorLook(input.place, input.edit.cursor, input.edit.insertMode, input.console.screen.attribute);
    refreshDisplay(input.console);
}

void actOnKey(LineInput& input, LineAction action) {
    AnswerEdit& edit = input.edit;
    const Text before = edit.answer;
    switch (action) {
        case LineAction::removeBefore: removeBeforeCursor(edit); break;
        case LineAction::removeUnder: removeUnderCursor(edit); break;
        case LineAction::left: moveLeft(edit); break;
        case LineAction::right:
            if (edit.cursor < answerLength(edit)) {
                moveRight(edit);
                break;
            }
            putKeySpaces(input, " ");  // as if the space bar had been pressed
            return;
        case LineAction::home: moveHome(edit); break;
        case LineAction::end: moveEnd(edit); break;
        case LineAction::wordLeft: moveWordLeft(edit); break;
        case LineAction::wordRight: moveWordRight(edit); break;
        case LineAction::removeToEnd: removeToEnd(edit); break;
        case LineAction::removeAll: removeAll(edit); break;
        case LineAction::tab: putKeySpaces(input, spacesToNextTabStop(edit)); return;
        case LineAction::switchMode: edit.insertMode = !edit.insertMode; return;
        case LineAction::switchLabelLine:
            input.console.labelLine = !input.console.labelLine;
            drawLabelLine(input.console);
            return;
        case LineAction::bell: input.console.host.soundBell(); return;
        case LineAction::putCharacter:
        case LineAction::enter:
        case LineAction::breakKey:
        case LineAction::nothing: return;
    }
    showEdit(input, before);
}

// Step 1: the prompt and "? ".
void writePrompt(Console& console, std::string_view prompt) {
    if (console.modes.outputIsTerminal) {
        writeText(console, {prompt, "? "});
        return;
    }
    writeStreamOutput(console.host, prompt);
    writeStreamOutput(console.host, "? ");
    console.screen.streamColumn += static_cast<int>(prompt.size()) + 2;
}

std::optional<Key> putWaitingCharacters(LineInput& input);

// Steps 2 to 4 of a line input: from an empty answer to Enter and its end
// of line. Gives the answer as typed.
Text editAnswer(Console& console) {
    LineInput input{console, AnswerEdit{}, answerPlaceAtCursor(console), Text{}, streamEchoAtCursor(console)};
    // A prompt that filled its row leaves the answer to begin on the next.
    if (console.modes.outputIsTerminal) moveScreenCursorTo(console, input.place, input.edit.answer, 0);
    for (;;) {
        // Held characters mean a key is waiting: no wait, no redraw.
        if (input.held.empty()) showWaitingCursor(input);
        std::optional<Key> key = putWaitingCharacters(input);
        if (!key) key = nextLineKey(console);
        console.cursor.visible = false;
        if (!key) {
            moveToAnswerEnd(input);
            raiseFailure(failure::inputPastEndOfFile, RaiseSite::inputPastEnd);
        }
        const LineKeyMeaning meaning = lineKeyMeaning(*key);
        if (meaning.action == LineAction::putCharacter) {
            holdCharacter(input, key->code);
            continue;
        }
        putHeldCharacters(input);
        if (meaning.endsInsertMode) input.edit.insertMode = false;
        if (meaning.action == LineAction::enter) {
            endLine(console);  // from where the cursor stands, not from the answer's end
            return std::move(input.edit.answer);
        }
        if (meaning.action == LineAction::breakKey) {
            moveToAnswerEnd(input);
            console.host.discardWaitingKeys();
            stopOnBreak();
        }
        actOnKey(input, meaning.action);
    }
}

// The spaces of Tab, or of Right at the answer's end: one key, whose spaces
// go in together or not at all.
void putKeySpaces(LineInput& input, std::string_view spaces) {
    // Only a screen needs the answer as it was, to write again what changed.
    const Text before = input.console.modes.outputIsTerminal ? input.edit.answer : Text{};
    if (!putCharacters(input.edit, spaces)) {
        input.console.host.soundBell();
        return;
    }
    // Redirected output is a transcript: what goes into the answer goes there.
    if (!input.console.modes.outputIsTerminal && !outputIsPlainTerminal(input.console))
        writeText(input.console, spaces);
    showEdit(input, before);
}

// Characters typed together (held, or a paste) end as they would typed one
// by one: those that fit go in, and the rest ring the bell once.
void putHeldCharacters(LineInput& input) {
    if (input.held.empty()) return;
    const Text before = input.console.modes.outputIsTerminal ? input.edit.answer : Text{};
    const std::size_t put = putCharactersThatFit(input.edit, input.held);
    if (put > 0) {
        if (!input.console.modes.outputIsTerminal && !outputIsPlainTerminal(input.console))
            writeText(input.console, std::string_view(input.held).substr(0, put));
        showEdit(input, before);
    }
    if (put < input.held.size()) input.console.host.soundBell();
    input.held.clear();
}

// Redirected input and output: no key is ever waiting and nothing is drawn,
// so the plain characters the host has already read go in as one group, with
// the outcome they would have one by one: those that fit go into the answer
// and the transcript together, and each one past the longest answer sounds
// the bell. The bytes that are no key are passed over on the way (the line
// feed after the last answer's carriage return). Gives the key that ends the
// run, taken, when it was read too (the carriage return, as a rule); none
// when the next byte is still to be read.
std::optional<Key> putWaitingCharacters(LineInput& input) {
    const Console& console = input.console;
    const bool transcript = !console.modes.outputIsTerminal && !outputIsPlainTerminal(console);
    if (console.modes.inputIsTerminal || !transcript) return std::nullopt;
    HostPort& host = input.console.host;
    for (;;) {
        const std::string_view waiting = host.inputBytesWaiting();
        const auto byteAt = [&](std::size_t at) { return static_cast<std::uint8_t>(waiting[at]); };
        std::size_t passedOver = 0;
        while (passedOver < waiting.size() && passedOverInStream(byteAt(passedOver))) ++passedOver;
        std::size_t runEnd = passedOver;
        while (runEnd < waiting.size() && putsCharacter(byteAt(runEnd))) ++runEnd;
        const std::string_view run = waiting.substr(passedOver, runEnd - passedOver);
        const std::size_t put = putCharactersThatFit(input.edit, run);
        if (put > 0) writeText(input.console, run.substr(0, put));
        for (std::size_t refused = put; refused < run.size(); ++refused) host.soundBell();
        if (runEnd == waiting.size()) {
            host.takeInputBytes(runEnd);
            return std::nullopt;
        }
        // A byte that is no key goes on with the run; any other is the key after it.
        const std::uint8_t next = byteAt(runEnd);
        if (passedOverInStream(next)) {
            host.takeInputBytes(runEnd);
            continue;
        }
        host.takeInputBytes(runEnd + 1);
        return characterKey(next);
    }
}

// Redirected input and output, with the whole answer read already: plain
// characters that fit, ended by a carriage return. Taken with one scan,
// echoed and its line ended as the keys would one by one, and given where it
// lies in the input read (until the next read); none, and nothing taken,
// when the answer is anything else.
std::optional<std::string_view> takeWholeAnswer(Console& console) {
    if (console.modes.inputIsTerminal || console.modes.outputIsTerminal || outputIsPlainTerminal(console))
        return std::nullopt;
    const std::string_view waiting = console.host.inputBytesWaiting();
    const auto byteAt = [&](std::size_t at) { return static_cast<std::uint8_t>(waiting[at]); };
    std::size_t start = 0;
    while (start < waiting.size() && passedOverInStream(byteAt(start))) ++start;
    const std::size_t longest = std::min(waiting.size(), start + static_cast<std::size_t>(longestAnswer));
    std::size_t end = start;
    while (end < longest && putsCharacter(byteAt(end))) ++end;
    if (end == waiting.size() || waiting[end] != '\r') return std::nullopt;
    const std::string_view answer = waiting.substr(start, end - start);
    writeStreamOutput(console.host, answer);
    console.screen.streamColumn += static_cast<int>(answer.size());
    console.host.takeInputBytes(end + 1);
    endLine(console);
    return answer;
}

Text pollRedirectedInput(Console& console) {
    for (;;) {
        const StreamInput input = console.host.readInputByte();
        if (input.kind == StreamInputKind::endOfInput) endProgram(console);
        if (input.kind == StreamInputKind::breakKey) continue;
        if (std::optional<Text> text = polledKeyText(characterKey(input.byte))) return *text;
    }
}

}  // namespace

// The title screen calls pollKey in a loop and draws itself between polls.
// The picture cannot change while no key comes, so the host may wait for one
// without a deadline: the loop neither burns the processor nor wakes it.
Text pollKey(Console& console) {
    refreshDisplay(console);
    if (!console.modes.inputIsTerminal) return pollRedirectedInput(console);
    while (console.host.keyWaiting(noDeadline)) {
        if (std::optional<Text> text = polledKeyText(console.host.takeKey())) return *text;
    }
    return {};
}

Text readLine(Console& console, std::string_view prompt) {
    for (;;) {
        writePrompt(console, prompt);
        if (const std::optional<std::string_view> whole = takeWholeAnswer(console)) {
            if (const std::optional<std::string_view> value = splitAnswer(*whole)) return Text(*value);
        } else {
            const Text answer = editAnswer(console);
            if (const std::optional<std::string_view> value = splitAnswer(answer)) return Text(*value);
        }
        endLine(console);
        writeText(console, "Redo from start");
        endLine(console);
    }
}

bool textEquals(std::string_view a, std::string_view b) {
    // The answers compared are a character or two: no library call for them.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

void pauseUnlessKey(Console& console, std::chrono::milliseconds longest) {
    refreshDisplay(console);
    if (console.modes.inputIsTerminal) console.host.keyWaiting(longest);
}

}  // namespace veltrane
