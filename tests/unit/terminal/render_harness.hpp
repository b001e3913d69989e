/*
 * Feeds rendered bytes to a libvterm screen and compares what it then shows, cell by cell, with
 * the model they were drawn from. While Emulator::feed runs, libvterm's callbacks record damage,
 * cursor properties and scrolled lines in the Emulator; showsModel reads that record together with
 * the cells, so the bytes must be fed first. onlyListedSequences parses the bytes without an
 * emulator, and so also catches sequences that leave no trace on the screen. The same
 * TerminalTraits should go to the renderer and to the check, because they decide which colours and
 * glyphs count as right.
 */
#pragma once
// What the renderer's tests read its bytes back with: a real terminal
// emulator (libvterm) that counts what it redraws and can erase as GNU
// screen does, the checks that it shows a model exactly and that the bytes
// hold only the sequences the renderer lists, and the models drawn.
#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "screen_texts.hpp"
#include "support/vterm_terminal.hpp"
#include "terminal/glyphs.hpp"
#include "terminal/render.hpp"

namespace veltrane::render_harness {

// ---- A real terminal emulator to read the bytes back ----

struct Emulator {
    test_support::VtermTerminal terminal;
    // A member, so that the table lives as long as the terminal that calls through it. Callbacks
    // not set in the constructor stay null.
    VTermScreenCallbacks callbacks{};
    // This and the other cursor and screen states hold their starting values until libvterm
    // reports a change.
    bool cursorVisible = true;
    int cursorShape = VTERM_PROP_CURSORSHAPE_BLOCK;
    bool cursorBlinks = true;
    bool alternateScreen = false;
    int linesScrolledOff = 0;
    // Index 0 is the top row, which cell() calls row 1. The counts add up over successive feeds,
    // and a cell damaged twice counts twice; resize() sets them back to zero.
    std::vector<int> damagedCellsPerRow;
    // libvterm erases in the current background, as xterm does; false makes
    // it erase in the default colours instead, as GNU screen does.
    bool erasesInBackground = true;

    Emulator(int rows, int columns, bool utf8, bool erasesInBackground = true)
        : terminal(rows, columns, utf8), damagedCellsPerRow(static_cast<std::size_t>(rows), 0),
          erasesInBackground(erasesInBackground) {
        // The lambdas capture nothing, so that they convert to the plain function pointers
        // libvterm takes; the Emulator comes back through the user pointer. The rectangle's ends
        // are exclusive: rows 2 to 4 and columns 10 to 15 add 5 to entries 2 and 3.
        callbacks.damage = [](VTermRect rect, void* self) {
            auto& emulator = *static_cast<Emulator*>(self);
            for (int row = rect.start_row; row < rect.end_row; ++row)
                if (row >= 0 && row < static_cast<int>(emulator.damagedCellsPerRow.size()))
                    emulator.damagedCellsPerRow[static_cast<std::size_t>(row)] += rect.end_col - rect.start_col;
            return 1;
        };
        // VTermValue is a union, so each property must be read through its own member: the shape
        // is a number, the others are booleans. Returning 1 accepts the change; on 0 libvterm
        // would treat the property as refused.
        callbacks.settermprop = [](VTermProp property, VTermValue* value, void* self) {
            auto& emulator = *static_cast<Emulator*>(self);
            if (property == VTERM_PROP_CURSORVISIBLE) emulator.cursorVisible = value->boolean;
            if (property == VTERM_PROP_CURSORSHAPE) emulator.cursorShape = value->number;
            if (property == VTERM_PROP_CURSORBLINK) emulator.cursorBlinks = value->boolean;
            if (property == VTERM_PROP_ALTSCREEN) emulator.alternateScreen = value->boolean;
            return 1;
        };
        // Called for each line pushed off the top. Only the number matters, since showsModel
        // accepts no scrolling at all.
        callbacks.sb_pushline = [](int, const VTermScreenCell*, void* self) {
            ++static_cast<Emulator*>(self)->linesScrolledOff;
            return 1;
        };
        terminal.useScreen(callbacks, this);
    }
    // The callbacks hold this object's address, so a copy would go on reporting to the original.
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(std::string_view bytes) {
        if (!erasesInBackground) {
            // Each erase in the default colours: the pen saved with the cursor
            // (DECSC), reset for the erase, and brought back (DECRC).
            constexpr std::string_view erase = "\x1b[J";
            // Only an erase that arrives whole within one call is found; one split over two feeds
            // would go through unchanged. For "ESC[H ESC[J abc" the loop writes the move, then the
            // replacement erase, and leaves the text for the last write.
            for (std::size_t at = bytes.find(erase); at != std::string_view::npos; at = bytes.find(erase)) {
                write(bytes.substr(0, at));
                // The literal is split after \x1b because a hex escape takes in every hex digit
                // that follows: the 7 and the 8 would otherwise become part of it.
                write("\x1b" "7\x1b[0m\x1b[J\x1b" "8");
                bytes.remove_prefix(at + erase.size());
            }
        }
        write(bytes);
    }
    // Passes the bytes on as they are; feed() uses it for its replacement erase, which must not be
    // replaced again.
    void write(std::string_view bytes) {
        terminal.feed(bytes);
    }
    void resize(int rows, int columns) {
        terminal.resize(rows, columns);
        // Done after the terminal's own resize, so that damage reported during it is wiped too.
        // Until then the vector has the old size, which the range check in the damage callback
        // allows for.
        damagedCellsPerRow.assign(static_cast<std::size_t>(rows), 0);
        linesScrolledOff = 0;  // a shrinking emulator pushes rows away itself
    }
    VTermScreenCell cell(int row, int column) const { return terminal.cell(row, column); }  // from 1, like the grid
    // Gives one byte per column, with trailing blanks kept and never written cells shown as
    // spaces. The narrowing to char makes it exact for ASCII text only.
    std::string rowText(int row, int columns) const {
        std::string text;
        for (int column = 1; column <= columns; ++column) {
            const char32_t point = cell(row, column).chars[0];
            text += point == 0 ? ' ' : static_cast<char>(point);
        }
        return text;
    }
    // Counted from 0, unlike cell(); showsModel subtracts 1 from the model's position to compare.
    VTermPos cursor() const { return terminal.cursor(); }
};

// Red, green and blue by PC colour number, in the PC's order: 1 is blue and 4 is red, the reverse
// of ANSI.
constexpr std::uint8_t pcRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};
// Written out by hand rather than computed: PC colour number to ANSI index.
constexpr int ansiIndexOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The colour's kind is tested first, because VTermColor is a union and the wrong member would give
// meaningless values. PC colour 1 must arrive as 00,00,AA in true colour and as index 4 otherwise;
// `pc` must lie in 0 to 15.
inline bool showsForeground(const VTermColor& colour, int pc, const TerminalTraits& traits) {
    if (traits.trueColour)
        return VTERM_COLOR_IS_RGB(&colour) && colour.rgb.red == pcRgb[pc][0] && colour.rgb.green == pcRgb[pc][1] &&
               colour.rgb.blue == pcRgb[pc][2];
    return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == ansiIndexOfPc[pc];
}

// Takes no attribute: whatever the model's cell holds, its background is expected to be black.
inline bool showsBlackBackground(const VTermColor& colour, const TerminalTraits& traits) {
    if (traits.trueColour)
        return VTERM_COLOR_IS_RGB(&colour) && colour.rgb.red == 0 && colour.rgb.green == 0 && colour.rgb.blue == 0;
    return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == 0;
}

inline char32_t expectedGlyph(std::uint8_t code, const TerminalTraits& traits) {
    if (!traits.utf8) return static_cast<unsigned char>(glyphAscii(code).front());
    const std::string_view bytes = glyphUtf8(code);
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() == 1) return lead;
    // The lead byte gives its low bits and each further byte six more. For E2 96 88 the point goes
    // from 2 to 0x96 to 0x2588.
    char32_t point = lead & (bytes.size() == 2 ? 0x1F : 0x0F);
    for (std::size_t index = 1; index < bytes.size(); ++index)
        point = (point << 6) | (static_cast<unsigned char>(bytes[index]) & 0x3F);
    return point;
}

// The emulator shows the model's rows 1 to `drawnRows` exactly, and the cursor.
inline ::testing::AssertionResult showsModel(const Emulator& emulator, const ScreenCells& model, const CursorLook& cursor,
                                      const TerminalTraits& traits, int drawnRows) {
    for (int row = 1; row <= drawnRows; ++row)
        for (int column = 1; column <= screenColumns; ++column) {
            const Cell& wanted = model.at(row, column);
            const VTermScreenCell shown = emulator.cell(row, column);
            // A lambda, so that the text is put together only for a cell that fails.
            const auto where = [&] {
                return "at " + std::to_string(row) + "," + std::to_string(column) + " (code " +
                       std::to_string(wanted.character) + ", attribute " + std::to_string(wanted.attribute) + ")";
            };
            // A blank (written, or left by an erase) shows only its background:
            // its foreground and blink cannot be seen.
            const char32_t glyph = expectedGlyph(wanted.character, traits);
            // Judged by the glyph and not by the code, so any code drawn as a space counts as
            // blank.
            const bool blank = glyph == U' ';
            const bool sameCharacter = shown.chars[0] == glyph || (blank && shown.chars[0] == 0);
            // A second character would be a combining mark, and another width a wide glyph; the
            // model has neither.
            if (!sameCharacter || shown.chars[1] != 0 || shown.width != 1)
                return ::testing::AssertionFailure() << "character " << shown.chars[0] << " " << where();
            if (!blank && !showsForeground(shown.fg, foregroundOf(wanted.attribute), traits))
                return ::testing::AssertionFailure() << "foreground " << where();
            if (!showsBlackBackground(shown.bg, traits)) return ::testing::AssertionFailure() << "background " << where();
            if (!blank && static_cast<bool>(shown.attrs.blink) != blinks(wanted.attribute))
                return ::testing::AssertionFailure() << "blink " << where();
            // Checked on blanks as well, since underline and reverse can be seen there. Bold is
            // refused even for bright colours, which must come as colours of their own.
            if (shown.attrs.bold || shown.attrs.underline || shown.attrs.reverse || shown.attrs.italic)
                return ::testing::AssertionFailure() << "stray attribute " << where();
        }
    // A cursor below the drawn rows must be hidden: with 24 rows drawn, one on row 25 is expected
    // not to show. Position and shape are then left unchecked.
    const bool cursorShows = cursor.visible && cursor.row <= drawnRows;
    if (emulator.cursorVisible != cursorShows)
        return ::testing::AssertionFailure() << "cursor visible " << emulator.cursorVisible;
    if (cursorShows) {
        const VTermPos position = emulator.cursor();
        if (position.row != cursor.row - 1 || position.col != cursor.column - 1)
            return ::testing::AssertionFailure() << "cursor at " << position.row + 1 << "," << position.col + 1
                                                 << " instead of " << cursor.row << "," << cursor.column;
        const int wantedShape = cursor.shape == CursorShape::underline ? VTERM_PROP_CURSORSHAPE_UNDERLINE
                                                                       : VTERM_PROP_CURSORSHAPE_BLOCK;
        // The shape counts only where the traits select DECSCUSR, and there the cursor must be
        // steady too.
        if (traits.cursorShapes == CursorShapeControl::decscusr && (emulator.cursorShape != wantedShape || emulator.cursorBlinks))
            return ::testing::AssertionFailure() << "cursor shape " << emulator.cursorShape;
    }
    // The count runs from construction or the last resize, so a scroll caused by an earlier update
    // fails here as well.
    if (emulator.linesScrolledOff != 0) return ::testing::AssertionFailure() << "the terminal scrolled";
    if (emulator.alternateScreen) return ::testing::AssertionFailure() << "the alternate screen was used";
    return ::testing::AssertionSuccess();
}

// Every escape sequence and control byte in `bytes` is one the renderer
// lists as its own: no stray mode sets, erases or queries.
inline ::testing::AssertionResult onlyListedSequences(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // Without the cast, UTF-8 bytes would be negative where char is signed and would be taken
        // for control bytes.
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == '\r' || byte == '\n' || byte == '\b' || (byte >= 0x20 && byte != 0x7F)) continue;
        if (byte == 0x1B && at + 1 < bytes.size() && bytes[at + 1] == ']') {
            // The cursor's colour, and the terminal's own given back.
            const std::size_t end = bytes.find('\x07', at);
            if (end == std::string_view::npos) return ::testing::AssertionFailure() << "unfinished OSC at " << at;
            const std::string_view body = bytes.substr(at + 2, end - at - 2);
            const bool rgb = body.size() == 19 && (body.substr(0, 7) == "12;rgb:" || body.substr(0, 7) == "10;rgb:") &&
                             body[9] == '/' && body[12] == '/';
            // The default foreground given back as the terminal reported it:
            // mlterm's (OSC 10), rxvt's cursor (OSC 12).
            const bool reported = body.size() > 7 && (body.substr(0, 7) == "10;rgb:" || body.substr(0, 7) == "12;rgb:") &&
                                  body.find_first_not_of("0123456789abcdefABCDEF/", 7) == std::string_view::npos;
            // One or two digits after "12;", so "12;5" and "12;15" pass and a three-digit index
            // does not.
            const bool palette = body.size() >= 4 && body.size() <= 5 && body.substr(0, 3) == "12;" &&
                                 body.find_first_not_of("0123456789", 3) == std::string_view::npos;
            // The foreground query at start: foregroundQuery.
            if (!rgb && !palette && !reported && body != "112" && body != "10;?")
                return ::testing::AssertionFailure() << "unlisted OSC " << body << " at " << at;
            // Stops on the sequence's last byte; the loop's own step then moves past it.
            at = end;
            continue;
        }
        if (byte != 0x1B || at + 1 >= bytes.size() || bytes[at + 1] != '[')
            return ::testing::AssertionFailure() << "control byte " << int{byte} << " at " << at;
        // Skips parameters, the private mark and the space before the final byte: "ESC[?25l" gives
        // the body "?25" and the final 'l', "ESC[2 q" the body "2 " and the final 'q'.
        const std::size_t end = bytes.find_first_not_of("0123456789;? ", at + 2);
        if (end == std::string_view::npos) return ::testing::AssertionFailure() << "unfinished sequence at " << at;
        const std::string_view body = bytes.substr(at + 2, end - at - 2);
        const char final = bytes[end];
        // Stays false for a final byte that none of the branches below names, so new sequences are
        // refused until they are added here.
        bool listed = false;
        if (final == 'm') {
            listed = true;
            std::vector<int> parameters;
            // The bound includes body.size(), so an empty body or a trailing semicolon yields an
            // empty item and is refused: a reset must be written "ESC[0m", not "ESC[m". "0;31"
            // gives 0, then 31, and ends with `from` at 5.
            for (std::size_t from = 0; from <= body.size();) {
                const std::size_t semicolon = std::min(body.find(';', from), body.size());
                const std::string_view item = body.substr(from, semicolon - from);
                if (item.empty() || item.find_first_not_of("0123456789") != std::string_view::npos) listed = false;
                else parameters.push_back(std::stoi(std::string(item)));
                from = semicolon + 1;
            }
            for (std::size_t index = 0; listed && index < parameters.size(); ++index) {
                const int parameter = parameters[index];
                // A true colour takes five parameters, and its components must be skipped or they
                // would be judged as codes. In "0;38;2;170;0;0" the 38 is at index 1, and the jump
                // to 5 ends the list. The form 38;5;n falls through and is refused.
                if ((parameter == 38 || parameter == 48) && index + 4 < parameters.size() && parameters[index + 1] == 2) {
                    index += 4;
                    continue;
                }
                // Reset, blink on and off, black background, and the normal and bright
                // foregrounds; bold and the other backgrounds are refused.
                listed = parameter == 0 || parameter == 5 || parameter == 25 || parameter == 40 ||
                         (parameter >= 30 && parameter <= 37) || (parameter >= 90 && parameter <= 97);
            }
        } else if (final == 'H') {
            listed = body.find_first_not_of("0123456789;") == std::string_view::npos;
        } else if (final >= 'A' && final <= 'D') {
            listed = body.find_first_not_of("0123456789") == std::string_view::npos;
        } else if (final == 'J') {
            // Only the whole screen, from its top left corner: never CSI 2 J.
            listed = body.empty() && at >= 3 && bytes.substr(at - 3, 3) == "\x1b[H";
        } else if (final == 'l' || final == 'h') {
            // The cursor's visibility is the only mode that may be set or reset.
            listed = body == "?25";
        } else if (final == 'q') {
            // The shapes, and the terminal's own given back at finish (0 to 6).
            listed = body.size() == 2 && body[0] >= '0' && body[0] <= '6' && body[1] == ' ';
        } else if (final == 'c') {
            listed = body == "?0" || body == "?2" || body == "?4";
        } else if (final == 'n') {
            listed = body == "5";  // the status report after the foreground query (foregroundQuery)
        }
        if (!listed) return ::testing::AssertionFailure() << "unlisted sequence ESC [" << body << final << " at " << at;
        at = end;
    }
    return ::testing::AssertionSuccess();
}

// ---- Models ----

inline void fill(ScreenCells& screen, std::uint8_t attribute) {
    for (Cell& cell : screen.cells) cell = {' ', attribute};
}

// Neither wraps nor clips: the column just goes up with each character, so the caller must see
// that the text fits the row.
inline void print(ScreenCells& screen, int row, int column, std::string_view text, std::uint8_t attribute) {
    for (char character : text) screen.at(row, column++) = {static_cast<std::uint8_t>(character), attribute};
}

// Laid out like the program's title screen: centred lines in a few colours
// and a blinking start line.
inline ScreenCells titleLikeScreen() {
    ScreenCells screen;
    // Must come first, as each print overwrites only the cells it covers.
    fill(screen, 7);
    // The leading spaces are printed too, so they carry the line's own attribute instead of the
    // fill's: here columns 1 to 36 get 13 and the name starts in column 37.
    print(screen, 1, 1, std::string(36, ' ') + "VELTRANE", 13);
    print(screen, 3, 1, std::string(27, ' ') + "Written by A. Programmer", 11);
    print(screen, 6, 1, std::string(30, ' ') + "Version 1.0, 1990", 10);
    print(screen, 7, 1, std::string(22, ' ') + "Free to copy and share unchanged", 10);
    // Fills rows 10 to 17, so descriptionLines needs at least eight entries.
    for (int line = 0; line < 8; ++line) print(screen, 10 + line, 1, std::string(8, ' ') + screen_texts::descriptionLines[line], 12);
    // 0x8E is the blink bit 0x80 with foreground 14.
    print(screen, 20, 30, screen_texts::pressAnyKey, 0x8E);
    return screen;
}

// Erasing in the background is off by default here but on in Emulator's constructor, so a test in
// which it matters should give both the same value. Traits not set here keep their own defaults.
inline TerminalTraits traitsOf(bool trueColour, bool utf8, CursorShapeControl shapes = CursorShapeControl::decscusr,
                        int rows = 25, int columns = 80, bool erasesInBackground = false) {
    TerminalTraits traits;
    traits.trueColour = trueColour;
    traits.utf8 = utf8;
    traits.cursorShapes = shapes;
    traits.erasesInBackground = erasesInBackground;
    traits.rows = rows;
    traits.columns = columns;
    return traits;
}

// A const at namespace scope has internal linkage, so each test file that includes this has its
// own.
const CursorLook hiddenCursor{};

// A picture already brought up to date with `screen`.
inline TerminalPicture pictureShowing(const ScreenCells& screen, const CursorLook& cursor, const TerminalTraits& traits) {
    TerminalPicture shown;
    // Called for its effect on `shown` alone. No emulator is fed, so a test that goes on to draw a
    // later update must bring its emulator to this screen itself.
    renderUpdate(shown, screen, cursor, traits);
    return shown;
}

// Replaces only the escape byte, so "\x1b[0m" reads "ESC[0m" and a terminal printing the message
// does not act on it. Other control bytes stay as they are.
inline std::string visibleBytes(std::string_view bytes) {
    std::string out;
    for (const char byte : bytes) out += byte == '\x1b' ? std::string("ESC") : std::string(1, byte);
    return out;
}

// Counts sequences, not parameters: "ESC[0;31m" is one. "ESC[?25l" is not counted, because the
// scan stops at the question mark and finds no 'm' there.
inline int countSgr(std::string_view bytes) {
    int count = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 2)) {
        const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        if (end != std::string_view::npos && bytes[end] == 'm') ++count;
    }
    return count;
}

}  // namespace veltrane::render_harness
