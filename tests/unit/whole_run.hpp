/*
 * Feeds a scripted keyboard to the program, then rebuilds by hand what it should have shown. A
 * test fills the script of a `WatchedHost`, passes it to `runWith`, and afterwards picks a
 * recorded moment with `sightAt` or reads the script's collected output. Pictures start from a
 * blank screen in the colour it was cleared with and have texts put over it; transcripts list the
 * same texts as plain lines. Both draw on the same shared text lists, so a changed wording reaches
 * both.
 */
#pragma once
// Whole runs of the program on a scripted host, and the pictures and
// transcripts they are checked against.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/build_settings.hpp"
#include "calculator/program_flow.hpp"
#include "screen_texts.hpp"
#include "scripted_host.hpp"

namespace veltrane::testing {

// The first flag stands for a keyboard as input, the second for a screen as output; the mixed
// pairs below redirect just one side.
constexpr HostModes onConsole{true, true};
constexpr HostModes fromStreams{false, false};
constexpr HostModes keyboardToStream{true, false};
constexpr HostModes streamToScreen{false, true};

// What the terminal showed when the program took a key.
struct Sight {
    Key key;
    // Held by value, so pictures shown later leave this one as it was.
    ScreenCells cells;
    CursorLook cursor;
};

// The scripted host, watched: keeps the picture at every key taken.
struct WatchedHost {
    ScriptedHost script;
    std::vector<Sight> sights;

    WatchedHost() {
        // Runs inside `takeKey`, before the program can react to the key. A test that sets its own
        // `onKeyTaken` replaces this hook, and `sights` then stops growing.
        script.onKeyTaken = [this](Key key) { sights.push_back({key, script.shown, script.shownCursor}); };
    }
    WatchedHost(const WatchedHost&) = delete;  // the hook holds this one's address
    // Deleting the copies also leaves the type without moves, so a host must be built where it
    // will stay.
    WatchedHost& operator=(const WatchedHost&) = delete;

    // Time passes with no key (as during the pause before the last key wait).
    void quietMoment() { script.typeAhead(std::vector<Key>{}); }

    // The picture when the n-th key (from 0) of this character was taken.
    const Sight& sightAt(char key, int occurrence = 0) const {
        // The count drops only on a matching key, because `&&` stops at the first false side. With
        // `occurrence` 1, the first match sees 1 and moves on, and the second sees 0 and is
        // returned. The reference points into `sights`, so it may dangle once more keys are taken.
        for (const Sight& sight : sights) {
            if (sight.key == characterKey(static_cast<std::uint8_t>(key)) && occurrence-- == 0) return sight;
        }
        // Also reached when the key was taken, but fewer times than asked for.
        throw std::runtime_error(std::string("no key taken: ") + key);
    }
};

inline int runWith(WatchedHost& host, HostModes modes, std::vector<const char*> environment = {}) {
    // The list ends with a null pointer, so even the default empty environment passes a valid
    // array.
    environment.push_back(nullptr);
    return runProgram(host.script, modes, environment.data());
}

// Attribute bytes of the colours the screens use.
constexpr std::uint8_t green = 2, lightGreen = 10, lightCyan = 11, lightRed = 12, lightMagenta = 13, yellow = 14,
                       lightGrey = 7, blinkingYellow = 0x8E;

inline ScreenCells blankPicture(std::uint8_t attribute) {
    ScreenCells cells;
    for (Cell& cell : cells.cells) cell = {' ', attribute};
    return cells;
}

// Rows and columns count from 1, and text does not wrap. Blanks in the text are written too and
// take its attribute: `centredLine("VELTRANE")` has 36 leading blanks, so columns 1 to 44 get the
// text's colour while 45 to 80 keep the cleared one.
inline void put(ScreenCells& cells, int row, int column, std::string_view text, std::uint8_t attribute) {
    for (unsigned char c : text) cells.at(row, column++) = {c, attribute};
}

inline std::string spaces(int count) { return std::string(static_cast<std::size_t>(count), ' '); }
// An odd remainder goes to the right: 7 characters get 36 blanks before them and 37 columns after.
// The text must fit in 80 columns, since a negative count would become a huge size.
inline std::string centredLine(std::string_view text) { return spaces((80 - static_cast<int>(text.size())) / 2) + std::string(text); }

inline ::testing::AssertionResult samePicture(const ScreenCells& expected, const ScreenCells& actual) {
    int shown = 0;
    std::string differences;
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            const Cell want = expected.at(row, column);
            const Cell got = actual.at(row, column);
            // A cell differs if its character or its attribute does. Only the first eight
            // differences are reported, to keep the message readable.
            if (want == got || shown >= 8) continue;
            ++shown;
            // Attributes appear in decimal, so `blinkingYellow` reads as 142.
            differences += "\n  row " + std::to_string(row) + " column " + std::to_string(column) + ": want '" +
                           static_cast<char>(want.character) + "'/" + std::to_string(want.attribute) + " got '" +
                           static_cast<char>(got.character) + "'/" + std::to_string(got.attribute) +
                           "\n    want row: [" + rowTrimmed(expected, row) + "]\n    got row:  [" +
                           rowTrimmed(actual, row) + "]";
        }
    }
    if (shown == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the pictures differ:" << differences;
}

// The texts of the screens, as the user reads them.
inline const std::vector<std::string>& descriptionLines() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; the lists below work the same way.
    static const std::vector<std::string> lines(screen_texts::descriptionLines.begin(),
                                                screen_texts::descriptionLines.end());
    return lines;
}

inline const std::vector<std::string>& diagramLines() {
    // The box is 33 columns wide, 24 to 56: two bars around 31 characters. The top edge has no
    // bars and so starts one column further right. Each doubled backslash is one character on the
    // screen.
    static const std::vector<std::string> lines = {
        spaces(33) + "KNOWN RESISTOR",
        spaces(24) + "____________/\\/\\/\\/\\___________",
        spaces(23) + "|" + spaces(31) + "|",
        spaces(23) + "|" + spaces(31) + "|",
        spaces(23) + "|----o PARALLEL RESISTANCE o----|",
        spaces(23) + "|" + spaces(31) + "|",
        spaces(23) + "|        UNKNOWN RESISTOR       |",
        spaces(23) + "|____________/\\/\\/\\/\\___________|",
    };
    return lines;
}

inline const std::vector<std::string>& closingParagraph() {
    static const std::vector<std::string> lines = {
        "You will receive the latest version of this program (unless you specify an",
        settings::closingSecondLine,
        "with the stand-alone executable file.   Please specify 3 1/2 inch OR 5 1/4",
        "inch disk with your order.    Any suggestions or bugs found can be sent to",
        "the above address.  Thank you.",
    };
    return lines;
}

inline const std::vector<std::string>& closingRequest() {
    static const std::vector<std::string> lines = {
        spaces(5) + "To obtain a copy of the source code for this program, please send",
        spaces(5) + "a check or money order for  $2.75  to cover the cost of the disk,",
        spaces(5) + "postage and handling to:",
    };
    return lines;
}

inline const std::vector<std::string>& addressLines() {
    // The indents are fixed, so an address text of another length is not centred anew.
    static const std::vector<std::string> lines = {
        spaces(32) + settings::addressName,
        spaces(31) + settings::addressStreet,
        spaces(30) + settings::addressTown,
    };
    return lines;
}

constexpr std::string_view desiredPrompt = screen_texts::desiredPrompt;
constexpr std::string_view knownPrompt = screen_texts::knownPrompt;
constexpr std::string_view againPrompt = screen_texts::againPrompt;

// The title on a screen last cleared in `cleared`.
inline ScreenCells titlePicture(std::uint8_t cleared = lightGrey) {
    ScreenCells cells = blankPicture(cleared);
    put(cells, 1, 1, centredLine("VELTRANE"), lightMagenta);
    put(cells, 3, 1, centredLine(settings::creditLine), lightCyan);
    put(cells, 6, 1, centredLine(settings::versionLine), lightGreen);
    put(cells, 7, 1, centredLine(settings::licenceLine), lightGreen);
    // Fills rows 10 to 17 and needs at least eight description lines.
    for (int i = 0; i < 8; ++i) put(cells, 10 + i, 1, spaces(8) + descriptionLines()[i], lightRed);
    // Placed by column rather than with leading blanks, so the cells to its left keep the cleared
    // attribute.
    put(cells, 20, 30, "PRESS ANY KEY TO START", blinkingYellow);
    return cells;
}

// The entry screen down to its first prompt, cleared in `cleared`.
inline ScreenCells entryPicture(std::uint8_t cleared) {
    ScreenCells cells = blankPicture(cleared);
    put(cells, 1, 1, centredLine("VELTRANE"), lightMagenta);
    for (int i = 0; i < 8; ++i) put(cells, 3 + i, 1, diagramLines()[i], lightCyan);
    put(cells, 12, 1, "Press X To Exit Program", green);
    // Answers and later prompts are not included; a test puts them over this picture.
    put(cells, 14, 1, desiredPrompt, lightGreen);
    return cells;
}

inline ScreenCells closingPicture(std::uint8_t cleared) {
    ScreenCells cells = blankPicture(cleared);
    // The three blocks fill rows 1 to 3, 7 to 9 and 13 to 17, with three untouched rows between
    // them.
    for (int i = 0; i < 3; ++i) put(cells, 1 + i, 1, closingRequest()[i], lightRed);
    for (int i = 0; i < 3; ++i) put(cells, 7 + i, 1, addressLines()[i], lightMagenta);
    for (int i = 0; i < 5; ++i) put(cells, 13 + i, 1, closingParagraph()[i], yellow);
    return cells;
}

// The same screens as redirected output, every line ended by 13 10.
inline std::string lines(const std::vector<std::string>& texts) {
    std::string bytes;
    // The last line gets its ending too, and an empty text becomes a bare line ending.
    for (const std::string& text : texts) bytes += text + "\r\n";
    return bytes;
}

inline std::string titleTranscript() {
    std::vector<std::string> texts = {centredLine("VELTRANE"), "", centredLine(settings::creditLine), "", "",
                                      centredLine(settings::versionLine), centredLine(settings::licenceLine), "", ""};
    for (const std::string& line : descriptionLines()) texts.push_back(spaces(8) + line);
    texts.insert(texts.end(), {"", "", "PRESS ANY KEY TO START"});
    return lines(texts);
}

inline std::string entryTranscript() {
    std::vector<std::string> texts = {centredLine("VELTRANE"), ""};
    texts.insert(texts.end(), diagramLines().begin(), diagramLines().end());
    texts.insert(texts.end(), {"", "Press X To Exit Program", ""});
    return lines(texts);
}

inline std::string closingTranscript() {
    // A copy, so the appended lines do not reach the shared list.
    std::vector<std::string> texts = closingRequest();
    texts.insert(texts.end(), {"", "", ""});
    texts.insert(texts.end(), addressLines().begin(), addressLines().end());
    texts.insert(texts.end(), {"", "", ""});
    texts.insert(texts.end(), closingParagraph().begin(), closingParagraph().end());
    return lines(texts);
}

}  // namespace veltrane::testing
