// The renderer: exact bytes where shortness is the point (unchanged frames,
// echoes, cursor moves, colour deltas, cursor shapes), and, strongest, its
// output read back by libvterm, which must end up showing exactly the model
// after any sequence of changes, without ever scrolling or wrapping.
#include "terminal/render.hpp"

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/glyphs.hpp"
#include "screen_texts.hpp"
#include "sgr_parameters.hpp"
#include "whole_run.hpp"

namespace veltrane {
namespace {

// ---- A real terminal emulator to read the bytes back ----

struct Emulator {
    VTerm* terminal = nullptr;
    VTermScreen* screen = nullptr;
    VTermState* state = nullptr;
    VTermScreenCallbacks callbacks{};
    bool cursorVisible = true;
    int cursorShape = VTERM_PROP_CURSORSHAPE_BLOCK;
    bool cursorBlinks = true;
    bool alternateScreen = false;
    int linesScrolledOff = 0;
    std::vector<int> damagedCellsPerRow;
    // libvterm erases in the current background, as xterm does; false makes
    // it erase in the default colours instead, as GNU screen does.
    bool erasesInBackground = true;

    Emulator(int rows, int columns, bool utf8, bool erasesInBackground = true)
        : damagedCellsPerRow(static_cast<std::size_t>(rows), 0), erasesInBackground(erasesInBackground) {
        terminal = vterm_new(rows, columns);
        vterm_set_utf8(terminal, utf8 ? 1 : 0);
        screen = vterm_obtain_screen(terminal);
        state = vterm_obtain_state(terminal);
        callbacks.damage = [](VTermRect rect, void* self) {
            auto& emulator = *static_cast<Emulator*>(self);
            for (int row = rect.start_row; row < rect.end_row; ++row)
                if (row >= 0 && row < static_cast<int>(emulator.damagedCellsPerRow.size()))
                    emulator.damagedCellsPerRow[static_cast<std::size_t>(row)] += rect.end_col - rect.start_col;
            return 1;
        };
        callbacks.settermprop = [](VTermProp property, VTermValue* value, void* self) {
            auto& emulator = *static_cast<Emulator*>(self);
            if (property == VTERM_PROP_CURSORVISIBLE) emulator.cursorVisible = value->boolean;
            if (property == VTERM_PROP_CURSORSHAPE) emulator.cursorShape = value->number;
            if (property == VTERM_PROP_CURSORBLINK) emulator.cursorBlinks = value->boolean;
            if (property == VTERM_PROP_ALTSCREEN) emulator.alternateScreen = value->boolean;
            return 1;
        };
        callbacks.sb_pushline = [](int, const VTermScreenCell*, void* self) {
            ++static_cast<Emulator*>(self)->linesScrolledOff;
            return 1;
        };
        vterm_screen_set_callbacks(screen, &callbacks, this);
        vterm_screen_reset(screen, 1);
    }
    ~Emulator() { vterm_free(terminal); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(std::string_view bytes) {
        if (!erasesInBackground) {
            // Each erase in the default colours: the pen saved with the cursor
            // (DECSC), reset for the erase, and brought back (DECRC).
            constexpr std::string_view erase = "\x1b[J";
            for (std::size_t at = bytes.find(erase); at != std::string_view::npos; at = bytes.find(erase)) {
                write(bytes.substr(0, at));
                write("\x1b" "7\x1b[0m\x1b[J\x1b" "8");
                bytes.remove_prefix(at + erase.size());
            }
        }
        write(bytes);
    }
    void write(std::string_view bytes) {
        if (!bytes.empty()) vterm_input_write(terminal, bytes.data(), bytes.size());
    }
    void resize(int rows, int columns) {
        vterm_set_size(terminal, rows, columns);
        damagedCellsPerRow.assign(static_cast<std::size_t>(rows), 0);
        linesScrolledOff = 0;  // a shrinking emulator pushes rows away itself
    }
    VTermScreenCell cell(int row, int column) const {  // from 1, like the grid
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
        return cell;
    }
    std::string rowText(int row, int columns) const {
        std::string text;
        for (int column = 1; column <= columns; ++column) {
            const char32_t point = cell(row, column).chars[0];
            text += point == 0 ? ' ' : static_cast<char>(point);
        }
        return text;
    }
    VTermPos cursor() const {
        VTermPos position{};
        vterm_state_get_cursorpos(state, &position);
        return position;
    }
};

constexpr std::uint8_t pcRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};
// Written out by hand rather than computed: PC colour number to ANSI index.
constexpr int ansiIndexOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

bool showsForeground(const VTermColor& colour, int pc, const TerminalTraits& traits) {
    if (traits.trueColour)
        return VTERM_COLOR_IS_RGB(&colour) && colour.rgb.red == pcRgb[pc][0] && colour.rgb.green == pcRgb[pc][1] &&
               colour.rgb.blue == pcRgb[pc][2];
    return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == ansiIndexOfPc[pc];
}

bool showsBlackBackground(const VTermColor& colour, const TerminalTraits& traits) {
    if (traits.trueColour)
        return VTERM_COLOR_IS_RGB(&colour) && colour.rgb.red == 0 && colour.rgb.green == 0 && colour.rgb.blue == 0;
    return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == 0;
}

char32_t expectedGlyph(std::uint8_t code, const TerminalTraits& traits) {
    if (!traits.utf8) return static_cast<unsigned char>(glyphAscii(code).front());
    const std::string_view bytes = glyphUtf8(code);
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() == 1) return lead;
    char32_t point = lead & (bytes.size() == 2 ? 0x1F : 0x0F);
    for (std::size_t index = 1; index < bytes.size(); ++index)
        point = (point << 6) | (static_cast<unsigned char>(bytes[index]) & 0x3F);
    return point;
}

// The emulator shows the model's rows 1 to `drawnRows` exactly, and the cursor.
::testing::AssertionResult showsModel(const Emulator& emulator, const ScreenCells& model, const CursorLook& cursor,
                                      const TerminalTraits& traits, int drawnRows) {
    for (int row = 1; row <= drawnRows; ++row)
        for (int column = 1; column <= screenColumns; ++column) {
            const Cell& wanted = model.at(row, column);
            const VTermScreenCell shown = emulator.cell(row, column);
            const auto where = [&] {
                return "at " + std::to_string(row) + "," + std::to_string(column) + " (code " +
                       std::to_string(wanted.character) + ", attribute " + std::to_string(wanted.attribute) + ")";
            };
            // A blank (written, or left by an erase) shows only its background:
            // its foreground and blink cannot be seen.
            const char32_t glyph = expectedGlyph(wanted.character, traits);
            const bool blank = glyph == U' ';
            const bool sameCharacter = shown.chars[0] == glyph || (blank && shown.chars[0] == 0);
            if (!sameCharacter || shown.chars[1] != 0 || shown.width != 1)
                return ::testing::AssertionFailure() << "character " << shown.chars[0] << " " << where();
            if (!blank && !showsForeground(shown.fg, foregroundOf(wanted.attribute), traits))
                return ::testing::AssertionFailure() << "foreground " << where();
            if (!showsBlackBackground(shown.bg, traits)) return ::testing::AssertionFailure() << "background " << where();
            if (!blank && static_cast<bool>(shown.attrs.blink) != blinks(wanted.attribute))
                return ::testing::AssertionFailure() << "blink " << where();
            if (shown.attrs.bold || shown.attrs.underline || shown.attrs.reverse || shown.attrs.italic)
                return ::testing::AssertionFailure() << "stray attribute " << where();
        }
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
        if (traits.cursorShapes == CursorShapeControl::decscusr && (emulator.cursorShape != wantedShape || emulator.cursorBlinks))
            return ::testing::AssertionFailure() << "cursor shape " << emulator.cursorShape;
    }
    if (emulator.linesScrolledOff != 0) return ::testing::AssertionFailure() << "the terminal scrolled";
    if (emulator.alternateScreen) return ::testing::AssertionFailure() << "the alternate screen was used";
    return ::testing::AssertionSuccess();
}

// Every escape sequence and control byte in `bytes` is one the renderer
// lists as its own: no stray mode sets, erases or queries.
::testing::AssertionResult onlyListedSequences(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == '\r' || byte == '\n' || byte == '\b' || (byte >= 0x20 && byte != 0x7F)) continue;
        if (byte == 0x1B && at + 1 < bytes.size() && bytes[at + 1] == ']') {
            // The cursor's colour, and the terminal's own given back.
            const std::size_t end = bytes.find('\x07', at);
            if (end == std::string_view::npos) return ::testing::AssertionFailure() << "unfinished OSC at " << at;
            const std::string_view body = bytes.substr(at + 2, end - at - 2);
            const bool rgb = body.size() == 19 && (body.substr(0, 7) == "12;rgb:" || body.substr(0, 7) == "10;rgb:") &&
                             body[9] == '/' && body[12] == '/';
            // mlterm's default foreground given back as it reported it.
            const bool reported = body.size() > 7 && body.substr(0, 7) == "10;rgb:" &&
                                  body.find_first_not_of("0123456789abcdefABCDEF/", 7) == std::string_view::npos;
            const bool palette = body.size() >= 4 && body.size() <= 5 && body.substr(0, 3) == "12;" &&
                                 body.find_first_not_of("0123456789", 3) == std::string_view::npos;
            if (!rgb && !palette && !reported && body != "112")
                return ::testing::AssertionFailure() << "unlisted OSC " << body << " at " << at;
            at = end;
            continue;
        }
        if (byte != 0x1B || at + 1 >= bytes.size() || bytes[at + 1] != '[')
            return ::testing::AssertionFailure() << "control byte " << int{byte} << " at " << at;
        const std::size_t end = bytes.find_first_not_of("0123456789;? ", at + 2);
        if (end == std::string_view::npos) return ::testing::AssertionFailure() << "unfinished sequence at " << at;
        const std::string_view body = bytes.substr(at + 2, end - at - 2);
        const char final = bytes[end];
        bool listed = false;
        if (final == 'm') {
            listed = true;
            std::vector<int> parameters;
            for (std::size_t from = 0; from <= body.size();) {
                const std::size_t semicolon = std::min(body.find(';', from), body.size());
                const std::string_view item = body.substr(from, semicolon - from);
                if (item.empty() || item.find_first_not_of("0123456789") != std::string_view::npos) listed = false;
                else parameters.push_back(std::stoi(std::string(item)));
                from = semicolon + 1;
            }
            for (std::size_t index = 0; listed && index < parameters.size(); ++index) {
                const int parameter = parameters[index];
                if ((parameter == 38 || parameter == 48) && index + 4 < parameters.size() && parameters[index + 1] == 2) {
                    index += 4;
                    continue;
                }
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
            listed = body == "?25";
        } else if (final == 'q') {
            // The shapes, and the terminal's own given back at finish (0 to 6).
            listed = body.size() == 2 && body[0] >= '0' && body[0] <= '6' && body[1] == ' ';
        } else if (final == 'c') {
            listed = body == "?0" || body == "?2" || body == "?4";
        }
        if (!listed) return ::testing::AssertionFailure() << "unlisted sequence ESC [" << body << final << " at " << at;
        at = end;
    }
    return ::testing::AssertionSuccess();
}

// ---- Models ----

void fill(ScreenCells& screen, std::uint8_t attribute) {
    for (Cell& cell : screen.cells) cell = {' ', attribute};
}

void print(ScreenCells& screen, int row, int column, std::string_view text, std::uint8_t attribute) {
    for (char character : text) screen.at(row, column++) = {static_cast<std::uint8_t>(character), attribute};
}

// Laid out like the program's title screen: centred lines in a few colours
// and a blinking start line.
ScreenCells titleLikeScreen() {
    ScreenCells screen;
    fill(screen, 7);
    print(screen, 1, 1, std::string(36, ' ') + "VELTRANE", 13);
    print(screen, 3, 1, std::string(27, ' ') + "Written by A. Programmer", 11);
    print(screen, 6, 1, std::string(30, ' ') + "Version 1.0, 1990", 10);
    print(screen, 7, 1, std::string(22, ' ') + "Free to copy and share unchanged", 10);
    for (int line = 0; line < 8; ++line) print(screen, 10 + line, 1, std::string(8, ' ') + screen_texts::descriptionLines[line], 12);
    print(screen, 20, 30, screen_texts::pressAnyKey, 0x8E);
    return screen;
}

TerminalTraits traitsOf(bool trueColour, bool utf8, CursorShapeControl shapes = CursorShapeControl::decscusr,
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

const CursorLook hiddenCursor{};

// A picture already brought up to date with `screen`.
TerminalPicture pictureShowing(const ScreenCells& screen, const CursorLook& cursor, const TerminalTraits& traits) {
    TerminalPicture shown;
    renderUpdate(shown, screen, cursor, traits);
    return shown;
}

std::string visibleBytes(std::string_view bytes) {
    std::string out;
    for (const char byte : bytes) out += byte == '\x1b' ? std::string("ESC") : std::string(1, byte);
    return out;
}

int countSgr(std::string_view bytes) {
    int count = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 2)) {
        const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        if (end != std::string_view::npos && bytes[end] == 'm') ++count;
    }
    return count;
}

// ---- Bytes ----

TEST(RenderBytes, UnchangedOrLookAlikeFrameWritesNothing) {
    const TerminalTraits traits = traitsOf(false, true);
    ScreenCells screen = titleLikeScreen();
    const CursorLook cursor{true, 14, 66, CursorShape::underline};
    TerminalPicture shown = pictureShowing(screen, cursor, traits);
    EXPECT_EQ(renderUpdate(shown, screen, cursor, traits), "");
    // Background bits never show, and codes 0 and 255 look like the space.
    screen.at(1, 1).attribute |= 0x70;
    screen.at(2, 1).character = 0;
    screen.at(2, 2).character = 255;
    EXPECT_EQ(renderUpdate(shown, screen, cursor, traits), "");
}

TEST(RenderBytes, TypedCharacterAtTheCursorIsOneByte) {
    const TerminalTraits traits = traitsOf(true, true);
    ScreenCells screen;
    fill(screen, 10);
    print(screen, 14, 1, "Enter desired PARALLEL resistance? ", 10);
    TerminalPicture shown = pictureShowing(screen, {true, 14, 36, CursorShape::underline, 10}, traits);
    screen.at(14, 36) = {'4', 10};
    EXPECT_EQ(renderUpdate(shown, screen, {true, 14, 37, CursorShape::underline, 10}, traits), "4");
    screen.at(14, 37) = {0xEA, 10};  // Ω
    EXPECT_EQ(renderUpdate(shown, screen, {true, 14, 38, CursorShape::underline, 10}, traits), "\u03A9");
}

TEST(RenderBytes, PenIsLeftInTheColourOfTheNextTypedCharacterSoTheFirstIsOneByte) {
    // Cleared in blinking yellow, the prompt in light green, and later text
    // in light red: the frame ends with the pen in the prompt's colour.
    for (const bool erases : {false, true}) {
        const TerminalTraits traits = traitsOf(false, true, CursorShapeControl::decscusr, 25, 80, erases);
        ScreenCells screen;
        fill(screen, 0x8E);
        print(screen, 14, 1, "Enter desired PARALLEL resistance? ", 10);
        print(screen, 20, 1, "later text", 12);
        TerminalPicture shown;
        renderUpdate(shown, screen, {true, 14, 36, CursorShape::underline, 10}, traits);
        screen.at(14, 36) = {'4', 10};
        EXPECT_EQ(renderUpdate(shown, screen, {true, 14, 37, CursorShape::underline, 10}, traits), "4")
            << (erases ? "erasing in the background" : "painting blanks");
    }
}

TEST(RenderBytes, OneChangedCellFarAwayIsAPositionAndTheGlyph) {
    const TerminalTraits traits = traitsOf(false, true);
    ScreenCells screen;
    fill(screen, 7);
    TerminalPicture shown = pictureShowing(screen, hiddenCursor, traits);
    screen.at(12, 40) = {'X', 7};
    EXPECT_EQ(renderUpdate(shown, screen, hiddenCursor, traits), "\x1b[12;40HX");
}

TEST(RenderBytes, CursorMovesAreTheShortestAvailable) {
    const struct {
        int fromRow, fromColumn, toRow, toColumn;
        std::string_view bytes;
    } cases[] = {
        {5, 10, 5, 11, "\x1b[C"},  {5, 10, 5, 9, "\b"},         {5, 10, 5, 7, "\b\b\b"},
        {5, 10, 5, 4, "\x1b[6D"},  {5, 10, 5, 1, "\r"},         {5, 10, 6, 1, "\r\n"},
        {5, 10, 7, 1, "\r\n\n"}, {5, 10, 6, 2, "\r\n\x1b[C"}, {5, 10, 4, 10, "\x1b[A"},
        {5, 10, 6, 10, "\x1b[B"},  {5, 10, 1, 1, "\x1b[H"},     {5, 10, 20, 30, "\x1b[20;30H"},
        {5, 10, 17, 1, "\x1b[17H"}, {5, 1, 7, 1, "\n\n"},       {5, 70, 5, 80, "\x1b[10C"},
    };
    const TerminalTraits traits = traitsOf(false, true);
    ScreenCells screen;
    fill(screen, 7);
    for (const auto& move : cases) {
        TerminalPicture shown = pictureShowing(screen, {true, move.fromRow, move.fromColumn, CursorShape::underline}, traits);
        EXPECT_EQ(renderUpdate(shown, screen, {true, move.toRow, move.toColumn, CursorShape::underline}, traits), move.bytes)
            << move.fromRow << "," << move.fromColumn << " to " << move.toRow << "," << move.toColumn;
    }
}

TEST(RenderBytes, ShortGapsBetweenChangesAreRewrittenLongOnesSkipped) {
    const TerminalTraits traits = traitsOf(false, true);
    ScreenCells screen;
    fill(screen, 7);
    print(screen, 5, 1, "abcdefghijklmnopqrstuvwxyz", 7);
    const CursorLook cursor{true, 5, 1, CursorShape::underline};
    TerminalPicture shown = pictureShowing(screen, cursor, traits);
    screen.at(5, 1).character = 'A';
    screen.at(5, 3).character = 'C';   // one unchanged cell between: write "b" again
    screen.at(5, 20).character = 'T';  // far: move forward
    EXPECT_EQ(renderUpdate(shown, screen, cursor, traits), "AbC\x1b[16CT\r");
}

TEST(RenderBytes, AfterTheLastColumnTheNextMoveIsExplicit) {
    const TerminalTraits traits = traitsOf(false, true);
    ScreenCells screen;
    fill(screen, 7);
    TerminalPicture shown = pictureShowing(screen, {true, 5, 80, CursorShape::underline}, traits);
    screen.at(5, 80).character = 'Z';
    // Writing column 80 leaves the terminal waiting to wrap; the cursor is
    // brought back by a carriage return, not by trusting the column.
    EXPECT_EQ(renderUpdate(shown, screen, {true, 5, 80, CursorShape::underline}, traits), "Z\r\x1b[79C");
}

TEST(RenderBytes, ColourRunsShareOneColourChange) {
    const TerminalTraits traits = traitsOf(false, true);
    ScreenCells screen;
    fill(screen, 7);
    TerminalPicture shown = pictureShowing(screen, hiddenCursor, traits);
    print(screen, 3, 1, "HELLO WORLD", 14);
    print(screen, 4, 1, "again", 14);
    const std::string bytes = renderUpdate(shown, screen, hiddenCursor, traits);
    EXPECT_EQ(bytes, "\x1b[3H\x1b[93mHELLO WORLD\r\nagain");
    EXPECT_EQ(countSgr(bytes), 1);
}

TEST(RenderBytes, PcColoursMapToAnsiOrderOrExactRgb) {
    const struct {
        int colour;
        std::string_view ansi, rgb;
    } cases[] = {
        {0, "30", "0;0;0"},      {1, "34", "0;0;170"},    {2, "32", "0;170;0"},     {3, "36", "0;170;170"},
        {4, "31", "170;0;0"},    {5, "35", "170;0;170"},  {6, "33", "170;85;0"},    {8, "90", "85;85;85"},
        {9, "94", "85;85;255"},  {10, "92", "85;255;85"}, {11, "96", "85;255;255"}, {12, "91", "255;85;85"},
        {13, "95", "255;85;255"}, {14, "93", "255;255;85"}, {15, "97", "255;255;255"},
    };
    for (const bool trueColour : {false, true}) {
        const TerminalTraits traits = traitsOf(trueColour, true);
        ScreenCells screen;
        fill(screen, 7);
        const TerminalPicture blank = pictureShowing(screen, hiddenCursor, traits);
        for (const auto& item : cases) {
            TerminalPicture shown = blank;
            ScreenCells changed = screen;
            changed.at(12, 40) = {'#', static_cast<std::uint8_t>(item.colour)};
            const std::string expected = "\x1b[12;40H\x1b[" +
                                         (trueColour ? "38;2;" + std::string(item.rgb) : std::string(item.ansi)) + "m#";
            EXPECT_EQ(renderUpdate(shown, changed, hiddenCursor, traits), expected) << "colour " << item.colour;
        }
    }
}

TEST(RenderBytes, FirstColourAfterAnUnknownPenResetsAndSetsBlackBackground) {
    ScreenCells screen;
    fill(screen, 7);
    for (const auto& [trueColour, prefix] :
         {std::pair{false, "\x1b[?25l\x1b[H\x1b[0;37;40m "},
          std::pair{true, "\x1b[?25l\x1b[H\x1b[0;38;2;170;170;170;48;2;0;0;0m "}}) {
        TerminalPicture shown;
        const std::string bytes = renderUpdate(shown, screen, hiddenCursor, traitsOf(trueColour, true));
        EXPECT_EQ(bytes.substr(0, std::string_view(prefix).size()), prefix);
        EXPECT_EQ(countSgr(bytes), 1);
    }
}

TEST(RenderBytes, BlinkTurnsOnAndOffWithoutAFullReset) {
    const TerminalTraits traits = traitsOf(false, true);
    ScreenCells screen;
    fill(screen, 14);
    TerminalPicture shown = pictureShowing(screen, hiddenCursor, traits);
    screen.at(20, 30) = {'P', 0x8E};  // blinking yellow
    EXPECT_EQ(renderUpdate(shown, screen, hiddenCursor, traits), "\x1b[20;30H\x1b[5mP");
    screen.at(20, 31) = {'R', 0x8C};  // blinking light red
    EXPECT_EQ(renderUpdate(shown, screen, hiddenCursor, traits), "\x1b[91mR");
    screen.at(20, 32) = {'E', 0x1E};  // steady yellow, background bits ignored
    EXPECT_EQ(renderUpdate(shown, screen, hiddenCursor, traits), "\x1b[25;93mE");
}

TEST(RenderBytes, WithoutColoursOnlyBlinkAndResetsAreSent) {
    TerminalTraits traits = traitsOf(true, true);
    traits.colours = false;
    ScreenCells screen = titleLikeScreen();
    TerminalPicture shown;
    std::string bytes = renderUpdate(shown, screen, hiddenCursor, traits);
    // A colour change alone sends nothing; blink on and off still go.
    screen.at(3, 30).attribute = 14;
    screen.at(20, 30).attribute = 0x0E;
    bytes += renderUpdate(shown, screen, hiddenCursor, traits);
    screen.at(20, 30).attribute = 0x8C;
    bytes += renderUpdate(shown, screen, hiddenCursor, traits);
    bytes += renderFinish(shown, hiddenCursor, traits);
    const std::vector<int> parameters = sgrParameters(bytes);
    for (int parameter : parameters)
        EXPECT_TRUE(parameter == 0 || parameter == 5 || parameter == 25) << "SGR " << parameter << " in " << bytes;
    // On for each word of the start line and off for each blank after it
    // (a blank never blinks); on again for the cell.
    const std::string_view startLine = screen_texts::pressAnyKey;
    int words = 0;
    for (std::size_t at = 0; at < startLine.size(); ++at)
        if (startLine[at] != ' ' && (at == 0 || startLine[at - 1] == ' ')) ++words;
    EXPECT_EQ(std::count(parameters.begin(), parameters.end(), 5), words + 1) << bytes;
    EXPECT_EQ(std::count(parameters.begin(), parameters.end(), 25), words) << bytes;
}

TEST(RenderInEmulator, WithoutColoursShowsTheSameCharactersAndBlinkOnTheTerminalsOwnColours) {
    TerminalTraits traits = traitsOf(false, true);
    traits.colours = false;
    const ScreenCells screen = titleLikeScreen();
    Emulator emulator(25, 80, true);
    TerminalPicture shown;
    emulator.feed(renderUpdate(shown, screen, hiddenCursor, traits));
    for (int row = 1; row <= screenRows; ++row)
        for (int column = 1; column <= screenColumns; ++column) {
            const VTermScreenCell cell = emulator.cell(row, column);
            const Cell& wanted = screen.at(row, column);
            ASSERT_EQ(cell.chars[0], expectedGlyph(wanted.character, traits)) << row << "," << column;
            // A blank carries no blink, whatever its attribute.
            ASSERT_EQ(static_cast<bool>(cell.attrs.blink), wanted.character != ' ' && blinks(wanted.attribute))
                << row << "," << column;
            ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) << row << "," << column;
            ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << row << "," << column;
        }
}

TEST(RenderBytes, CursorShapesAndVisibilityAreSentOnlyWhenTheyChange) {
    const struct {
        CursorShapeControl control;
        std::string_view underline, halfBlock;
    } cases[] = {
        {CursorShapeControl::decscusr, "\x1b[4 q", "\x1b[2 q"},
        {CursorShapeControl::linux, "\x1b[?2c", "\x1b[?4c"},
        {CursorShapeControl::none, "", ""},
    };
    ScreenCells screen;
    fill(screen, 7);
    for (const auto& item : cases) {
        const TerminalTraits traits = traitsOf(false, true, item.control);
        TerminalPicture shown = pictureShowing(screen, hiddenCursor, traits);
        const std::string show = renderUpdate(shown, screen, {true, 23, 54, CursorShape::underline}, traits);
        EXPECT_EQ(show, "\x1b[23;54H" + std::string(item.underline) + "\x1b[?25h");
        EXPECT_EQ(renderUpdate(shown, screen, {true, 23, 54, CursorShape::halfBlock}, traits), item.halfBlock);
        EXPECT_EQ(renderUpdate(shown, screen, {true, 23, 54, CursorShape::halfBlock}, traits), "");
        EXPECT_EQ(renderUpdate(shown, screen, {false, 23, 54, CursorShape::halfBlock}, traits), "\x1b[?25l");
        EXPECT_EQ(renderUpdate(shown, screen, {false, 3, 4, CursorShape::underline}, traits), "");
        // Shown again in the shape it already has: no shape sequence.
        EXPECT_EQ(renderUpdate(shown, screen, {true, 23, 54, CursorShape::halfBlock}, traits), "\x1b[?25h");
    }
}

TEST(RenderBytes, FirstFrameErasesOnceInBlackWhereTheTerminalErasesInTheBackground) {
    // The erase comes with the colour of the first text, which then needs none.
    const ScreenCells screen = titleLikeScreen();
    for (const auto& [trueColour, start] :
         {std::pair{false, "\x1b[?25l\x1b[0;95;40m\x1b[H\x1b[J\x1b[36CVELTRANE"},
          std::pair{true, "\x1b[?25l\x1b[0;38;2;255;85;255;48;2;0;0;0m\x1b[H\x1b[J\x1b[36CVELTRANE"}}) {
        TerminalPicture shown;
        const std::string bytes =
            renderUpdate(shown, screen, hiddenCursor, traitsOf(trueColour, true, CursorShapeControl::decscusr, 25, 80, true));
        EXPECT_EQ(bytes.substr(0, std::string_view(start).size()), start) << visibleBytes(bytes.substr(0, 40));
        EXPECT_EQ(bytes.rfind("\x1b[J"), bytes.find("\x1b[J")) << "erased more than once";
        EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos);
    }
}

TEST(RenderBytes, FinishResetsColoursAndShapeShowsTheCursorWhereTheProgramLeftIt) {
    const struct {
        CursorShapeControl control;
        std::string_view tail;
    } cases[] = {
        {CursorShapeControl::decscusr, "\x1b[0m\x1b[0 q\x1b[?25h"},
        {CursorShapeControl::linux, "\x1b[0m\x1b[?0c\x1b[?25h"},
        {CursorShapeControl::none, "\x1b[0m\x1b[?25h"},
    };
    ScreenCells screen = titleLikeScreen();
    for (const auto& item : cases) {
        const TerminalTraits traits = traitsOf(true, true, item.control);
        Emulator emulator(25, 80, true);
        TerminalPicture shown;
        emulator.feed(renderUpdate(shown, screen, {true, 14, 66, CursorShape::halfBlock}, traits));
        const std::string bytes = renderFinish(shown, {false, 21, 1, CursorShape::underline}, traits);
        EXPECT_TRUE(onlyListedSequences(bytes));
        ASSERT_GE(bytes.size(), item.tail.size());
        EXPECT_EQ(bytes.substr(bytes.size() - item.tail.size()), item.tail);
        emulator.feed(bytes);
        EXPECT_TRUE(emulator.cursorVisible);
        EXPECT_EQ(emulator.cursor().row, 20);
        EXPECT_EQ(emulator.cursor().col, 0);
        EXPECT_EQ(emulator.cell(20, 30).chars[0], U'P');  // the picture stays
    }
}

TEST(RenderBytes, FinishGivesTheTerminalsOwnCursorStyleBack) {
    const ScreenCells screen = titleLikeScreen();
    for (const auto& [style, reset] : {std::pair{0, "\x1b[0 q"}, std::pair{1, "\x1b[1 q"}, std::pair{2, "\x1b[2 q"},
                                       std::pair{6, "\x1b[6 q"}, std::pair{9, "\x1b[6 q"}, std::pair{-1, "\x1b[0 q"}}) {
        TerminalTraits traits = traitsOf(true, true, CursorShapeControl::decscusr);
        traits.defaultCursorStyle = style;
        TerminalPicture shown;
        renderUpdate(shown, screen, {true, 14, 66, CursorShape::underline}, traits);
        const std::string bytes = renderFinish(shown, {true, 14, 66, CursorShape::underline}, traits);
        EXPECT_TRUE(onlyListedSequences(bytes)) << style;
        EXPECT_EQ(bytes, "\x1b[0m" + std::string(reset) + "\x1b[?25h") << style;
    }
    // Terminals without DECSCUSR get no shape whatever the style says.
    TerminalTraits linux = traitsOf(true, true, CursorShapeControl::linux);
    linux.defaultCursorStyle = 2;
    TerminalPicture shown;
    renderUpdate(shown, screen, {true, 14, 66, CursorShape::underline}, linux);
    EXPECT_EQ(renderFinish(shown, {true, 14, 66, CursorShape::underline}, linux), "\x1b[0m\x1b[?0c\x1b[?25h");
}

TEST(RenderBytes, TitleLikeFirstFrameIsAboutOneByteACell) {
    const ScreenCells screen = titleLikeScreen();
    for (const bool trueColour : {false, true}) {
        TerminalPicture shown;
        const std::string bytes = renderUpdate(shown, screen, hiddenCursor, traitsOf(trueColour, true));
        // 2,000 cells, 24 line changes and two colour changes per coloured line.
        EXPECT_LE(bytes.size(), trueColour ? 2600u : 2300u);
        EXPECT_LE(countSgr(bytes), 30);
    }
}

// ---- Read back by the emulator ----

TEST(RenderInEmulator, TwentyFourRowTerminalNeverDrawsRowTwentyFive) {
    // The emulator has a 25th row that the renderer does not know about:
    // anything that reached it, or scrolled, shows.
    const TerminalTraits traits = traitsOf(false, true, CursorShapeControl::decscusr, 24, 80);
    Emulator emulator(25, 80, true);
    emulator.damagedCellsPerRow.assign(25, 0);
    ScreenCells screen;
    fill(screen, 0x1F);
    for (int row = 1; row <= screenRows; ++row) print(screen, row, 1, std::string(80, static_cast<char>('A' + row)), 14);
    TerminalPicture shown;
    emulator.feed(renderUpdate(shown, screen, {true, 25, 10, CursorShape::underline}, traits));
    EXPECT_TRUE(showsModel(emulator, screen, {true, 25, 10, CursorShape::underline}, traits, 24));
    EXPECT_FALSE(emulator.cursorVisible);
    emulator.feed(renderUpdate(shown, screen, {true, 24, 80, CursorShape::underline}, traits));
    EXPECT_TRUE(showsModel(emulator, screen, {true, 24, 80, CursorShape::underline}, traits, 24));
    EXPECT_EQ(emulator.damagedCellsPerRow[24], 0);
    EXPECT_EQ(emulator.linesScrolledOff, 0);
}

TEST(RenderInEmulator, TooSmallTerminalShowsANoticeAndGetsTheGridBackWhenLargeEnough) {
    const TerminalTraits large = traitsOf(false, true);
    const ScreenCells screen = titleLikeScreen();
    const CursorLook cursor{true, 14, 66, CursorShape::underline};
    Emulator emulator(25, 80, true);
    TerminalPicture shown;
    emulator.feed(renderUpdate(shown, screen, cursor, large));

    for (const auto& [rows, columns] : {std::pair{20, 100}, std::pair{30, 60}, std::pair{25, 79}, std::pair{23, 80}}) {
        emulator.resize(rows, columns);
        const TerminalTraits small = traitsOf(false, true, CursorShapeControl::decscusr, rows, columns);
        shown = TerminalPicture{};  // what the host hands over after a resize
        const std::string notice = renderUpdate(shown, screen, cursor, small);
        EXPECT_TRUE(onlyListedSequences(notice));
        emulator.feed(notice);
        EXPECT_TRUE(shown.tooSmallNotice);
        EXPECT_EQ(emulator.rowText(1, 41), "VELTRANE needs a window of at least 80x24");
        EXPECT_EQ(emulator.rowText(2, columns), std::string(static_cast<std::size_t>(columns), ' '));
        EXPECT_FALSE(emulator.cursorVisible);
        // Nothing more while it stays too small, whatever the model does.
        EXPECT_EQ(renderUpdate(shown, titleLikeScreen(), {false, 1, 1, CursorShape::underline}, small), "");
        emulator.feed(renderFinish(shown, cursor, small));
        EXPECT_EQ(emulator.cursor().row, 1);
        EXPECT_EQ(emulator.cursor().col, 0);
    }
    emulator.resize(25, 80);
    shown = TerminalPicture{};
    emulator.feed(renderUpdate(shown, screen, cursor, large));
    EXPECT_TRUE(showsModel(emulator, screen, cursor, large, 25));
    EXPECT_FALSE(shown.tooSmallNotice);
}

TEST(RenderInEmulator, EndingOnATooSmallTerminalLeavesWhatFitsOfTheScreenNotTheNotice) {
    const ScreenCells screen = titleLikeScreen();
    const CursorLook cursor{false, 21, 1, CursorShape::underline};
    for (const auto& [rows, columns] : {std::pair{20, 60}, std::pair{25, 79}, std::pair{23, 100}}) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        const TerminalTraits small = traitsOf(true, true, CursorShapeControl::decscusr, rows, columns);
        Emulator emulator(rows, columns, true);
        TerminalPicture shown;
        emulator.feed(renderUpdate(shown, screen, cursor, small));
        ASSERT_TRUE(shown.tooSmallNotice);
        const std::string leftover = renderLeftover(shown, screen, small);
        EXPECT_TRUE(onlyListedSequences(leftover));
        emulator.feed(leftover);
        emulator.feed(renderFinish(shown, cursor, small));
        const int drawnRows = std::min(rows, screenRows);
        const int drawnColumns = std::min(columns, screenColumns);
        for (int row = 1; row <= rows; ++row)
            for (int column = 1; column <= columns; ++column) {
                const VTermScreenCell cell = emulator.cell(row, column);
                const bool drawn = row <= drawnRows && column <= drawnColumns;
                const Cell wanted = drawn ? screen.at(row, column) : Cell{' ', 7};
                ASSERT_EQ(cell.chars[0] == 0 ? U' ' : cell.chars[0], expectedGlyph(wanted.character, small))
                    << row << "," << column;
                if (drawn && wanted.character != ' ') {
                    ASSERT_TRUE(showsForeground(cell.fg, foregroundOf(wanted.attribute), small)) << row << "," << column;
                }
            }
        EXPECT_EQ(emulator.linesScrolledOff, 0);
        EXPECT_TRUE(emulator.cursorVisible);
        EXPECT_EQ(emulator.cursor().row, std::min(cursor.row, drawnRows) - 1);
        EXPECT_EQ(emulator.cursor().col, 0);
        // Said once: the notice is gone now.
        EXPECT_EQ(renderLeftover(shown, screen, small), "");
    }
}

TEST(RenderInEmulator, NoticeFitsANarrowTerminalWithoutWrapping) {
    const TerminalTraits tiny = traitsOf(false, true, CursorShapeControl::decscusr, 3, 20);
    Emulator emulator(3, 20, true);
    TerminalPicture shown;
    emulator.feed(renderUpdate(shown, titleLikeScreen(), hiddenCursor, tiny));
    EXPECT_EQ(emulator.rowText(1, 20), "VELTRANE needs a win");
    EXPECT_EQ(emulator.rowText(2, 20), std::string(20, ' '));
    EXPECT_EQ(emulator.linesScrolledOff, 0);
}

TEST(RenderInEmulator, RepaintOnALargerTerminalClearsWhatLiesOutsideTheGrid) {
    const TerminalTraits traits = traitsOf(true, true, CursorShapeControl::decscusr, 30, 100);
    Emulator emulator(30, 100, true);
    for (int row = 0; row < 29; ++row) emulator.feed(std::string(100, '%') + "\r\n");
    emulator.linesScrolledOff = 0;
    const ScreenCells screen = titleLikeScreen();
    TerminalPicture shown;
    emulator.feed(renderUpdate(shown, screen, hiddenCursor, traits));
    EXPECT_TRUE(showsModel(emulator, screen, hiddenCursor, traits, 25));
    for (int row = 1; row <= 30; ++row)
        for (int column = row <= 25 ? 81 : 1; column <= 100; ++column)
            ASSERT_EQ(emulator.cell(row, column).chars[0], 0u) << row << "," << column;
}

// A random walk over the kinds of change the console makes: single cells,
// cleared screens, scrolled windows, typed characters, cursor moves and
// shapes, and frames that change nothing.
void changeAtRandom(std::mt19937& random, ScreenCells& screen, CursorLook& cursor) {
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const std::uint8_t attributes[] = {7, 2, 10, 11, 12, 13, 14, 0x8E, 0x8C, 0x1F, 0x00, 0x80, 0xF1};
    auto anyAttribute = [&] { return attributes[pick(0, static_cast<int>(std::size(attributes)) - 1)]; };
    auto anyCharacter = [&] { return static_cast<std::uint8_t>(pick(0, 3) == 0 ? pick(0, 255) : pick(32, 126)); };
    switch (pick(0, 7)) {
        case 0:
            for (int count = pick(1, 6); count > 0; --count)
                screen.at(pick(1, screenRows), pick(1, screenColumns)) = {anyCharacter(), anyAttribute()};
            break;
        case 1: fill(screen, anyAttribute()); break;
        case 2: {  // the text window scrolls
            const std::uint8_t attribute = anyAttribute();
            for (int row = 1; row < windowBottomRow; ++row)
                for (int column = 1; column <= screenColumns; ++column) screen.at(row, column) = screen.at(row + 1, column);
            for (int column = 1; column <= screenColumns; ++column) screen.at(windowBottomRow, column) = {' ', attribute};
            break;
        }
        case 3: {  // a line of text, sometimes up to the last column
            const int row = pick(1, screenRows);
            const int column = pick(0, 1) ? pick(1, screenColumns) : pick(60, screenColumns);
            const std::uint8_t attribute = anyAttribute();
            for (int at = column; at <= screenColumns && at < column + pick(1, 40); ++at)
                screen.at(row, at) = {anyCharacter(), attribute};
            break;
        }
        case 4:  // typing at a visible cursor
            screen.at(cursor.row, cursor.column) = {anyCharacter(), anyAttribute()};
            cursor.visible = true;
            if (cursor.column < screenColumns) ++cursor.column;
            else cursor = {true, std::min(cursor.row + 1, screenRows), 1, cursor.shape};
            break;
        case 5:
            cursor = {pick(0, 3) != 0, pick(1, screenRows), pick(0, 3) == 0 ? screenColumns : pick(1, screenColumns),
                      pick(0, 1) ? CursorShape::underline : CursorShape::halfBlock};
            break;
        case 6: cursor.visible = !cursor.visible; break;
        default: break;  // nothing changes
    }
}

struct EmulatorCase {
    const char* name;
    bool trueColour, utf8;
    CursorShapeControl shapes;
    int terminalRows;
    bool erases = false;  // the terminal erases in the current background
    friend void PrintTo(const EmulatorCase& item, std::ostream* out) { *out << item.name; }
};

class RenderRandomWalk : public ::testing::TestWithParam<EmulatorCase> {};

TEST_P(RenderRandomWalk, EmulatorAlwaysEndsUpShowingTheModel) {
    const EmulatorCase& item = GetParam();
    const TerminalTraits traits = traitsOf(item.trueColour, item.utf8, item.shapes, item.terminalRows, 80, item.erases);
    const int drawnRows = std::min(item.terminalRows, screenRows);
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        // One row more than the renderer is told of, to catch any write there.
        // An emulator that erases as the renderer was told the terminal does.
        Emulator emulator(item.terminalRows + (item.terminalRows < screenRows ? 1 : 0), 80, item.utf8, item.erases);
        emulator.damagedCellsPerRow.assign(emulator.damagedCellsPerRow.size(), 0);
        ScreenCells screen;
        CursorLook cursor;
        TerminalPicture shown;
        for (int step = 0; step < 300; ++step) {
            const ScreenCells before = screen;
            const CursorLook cursorBefore = cursor;
            changeAtRandom(random, screen, cursor);
            const std::string bytes = renderUpdate(shown, screen, cursor, traits);
            if (step > 0 && screen == before && cursor == cursorBefore) {
                ASSERT_EQ(bytes, "");
            }
            if (!traits.utf8) {
                ASSERT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char byte) { return (byte & 0x80) == 0; }));
            }
            ASSERT_TRUE(onlyListedSequences(bytes));
            emulator.feed(bytes);
            ASSERT_TRUE(showsModel(emulator, screen, cursor, traits, drawnRows)) << "seed " << seed << " step " << step;
        }
        if (item.terminalRows < screenRows && !item.erases) {
            EXPECT_EQ(emulator.damagedCellsPerRow.back(), 0) << "seed " << seed;
        } else if (item.terminalRows < screenRows) {
            // An erase reaches the row the renderer does not know of; nothing
            // may be written there.
            EXPECT_EQ(emulator.rowText(item.terminalRows + 1, 80), std::string(80, ' ')) << "seed " << seed;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RenderRandomWalk,
    ::testing::Values(EmulatorCase{"rows25_16colours_utf8", false, true, CursorShapeControl::decscusr, 25},
                      EmulatorCase{"rows25_truecolour_utf8", true, true, CursorShapeControl::decscusr, 25},
                      EmulatorCase{"rows25_16colours_ascii", false, false, CursorShapeControl::none, 25},
                      EmulatorCase{"rows24_16colours_utf8", false, true, CursorShapeControl::decscusr, 24},
                      EmulatorCase{"rows24_truecolour_ascii", true, false, CursorShapeControl::decscusr, 24},
                      EmulatorCase{"rows25_16colours_utf8_erasing", false, true, CursorShapeControl::decscusr, 25, true},
                      EmulatorCase{"rows25_truecolour_ascii_erasing", true, false, CursorShapeControl::none, 25, true},
                      EmulatorCase{"rows24_16colours_utf8_erasing", false, true, CursorShapeControl::decscusr, 24, true}),
    [](const ::testing::TestParamInfo<EmulatorCase>& info) { return std::string(info.param.name); });


// ---- The program's own screens ----

// Where the bytes write glyphs, as a terminal's parser reads them.
struct GlyphRecorder {
    VTerm* terminal = nullptr;
    VTermStateCallbacks callbacks{};
    std::vector<std::pair<VTermPos, char32_t>> written;

    GlyphRecorder() {
        terminal = vterm_new(25, 80);
        vterm_set_utf8(terminal, 1);
        VTermState* state = vterm_obtain_state(terminal);
        callbacks.putglyph = [](VTermGlyphInfo* info, VTermPos position, void* self) {
            static_cast<GlyphRecorder*>(self)->written.emplace_back(position, info->chars[0]);
            return 1;
        };
        vterm_state_set_callbacks(state, &callbacks, this);
        vterm_state_reset(state, 1);
    }
    ~GlyphRecorder() { vterm_free(terminal); }
    GlyphRecorder(const GlyphRecorder&) = delete;
    GlyphRecorder& operator=(const GlyphRecorder&) = delete;

    void feed(std::string_view bytes) { vterm_input_write(terminal, bytes.data(), bytes.size()); }
};

// The pictures the program asks the terminal to show when the title's key,
// the first answer's first key and the again-prompt's answer are taken.
struct ProgramScreen {
    const char* name;
    ScreenCells cells;
    CursorLook cursor;
};

std::vector<ProgramScreen> programScreens() {
    testing::WatchedHost host;
    host.script.type("k1000\r1500\rb\r");
    testing::runWith(host, testing::onConsole);
    const testing::Sight& title = host.sightAt('k');
    const testing::Sight& entry = host.sightAt('1');
    const testing::Sight& report = host.sightAt('b');
    return {{"title", title.cells, title.cursor}, {"entry", entry.cells, entry.cursor}, {"report", report.cells, report.cursor}};
}

TerminalTraits traitsOfTerm(const char* term, bool trueColour) {
    return traitsFrom({trueColour ? "truecolor" : nullptr, nullptr, nullptr, "C.UTF-8", term});
}

// What a shell left on the terminal, in colours of its own.
constexpr std::string_view shellLeftovers =
    "\x1b[41;33m%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%"
    "\x1b[2;1H$ veltrane\x1b[44m\x1b[5;5H########\x1b[0m";

TEST(RenderProgramScreens, TitleEntryAndReportReadBackCellForCellOnBothKindsOfTerminal) {
    const std::vector<ProgramScreen> screens = programScreens();
    // xterm erases in the background; GNU screen (TERM=screen) does not, so
    // its blanks must all be painted black.
    for (const char* term : {"xterm-256color", "screen"}) {
        for (const bool trueColour : {false, true}) {
            SCOPED_TRACE(std::string(term) + (trueColour ? ", truecolour" : ", 16 colours"));
            const TerminalTraits traits = traitsOfTerm(term, trueColour);
            Emulator emulator(25, 80, true, traits.erasesInBackground);
            emulator.feed(shellLeftovers);
            TerminalPicture shown;
            for (const ProgramScreen& screen : screens) {
                const std::string bytes = renderUpdate(shown, screen.cells, screen.cursor, traits);
                EXPECT_TRUE(onlyListedSequences(bytes)) << screen.name;
                emulator.feed(bytes);
                EXPECT_TRUE(showsModel(emulator, screen.cells, screen.cursor, traits, 25)) << screen.name;
            }
        }
    }
}

TEST(RenderProgramScreens, EmulatorThatErasesInTheDefaultColoursCatchesAnEraseInBlack) {
    // The check above can fail: bytes for a terminal that erases in the
    // background do not give a black screen on one that does not.
    const ProgramScreen title = programScreens().front();
    const TerminalTraits traits = traitsOfTerm("xterm-256color", false);
    Emulator emulator(25, 80, true, false);
    TerminalPicture shown;
    emulator.feed(renderUpdate(shown, title.cells, title.cursor, traits));
    EXPECT_FALSE(showsModel(emulator, title.cells, title.cursor, traits, 25));
}

TEST(RenderProgramScreens, FirstFrameOnATerminalThatErasesInBlackPaintsNoBlankBeyondAShortGap) {
    const ProgramScreen title = programScreens().front();
    const TerminalTraits traits = traitsOfTerm("xterm-256color", false);
    GlyphRecorder recorder;
    TerminalPicture shown;
    recorder.feed(renderUpdate(shown, title.cells, title.cursor, traits));
    int text = 0;
    for (const Cell& cell : title.cells.cells) text += cell.character != ' ';
    int blanks = 0;
    for (const auto& [position, glyph] : recorder.written) {
        if (glyph != U' ') continue;
        ++blanks;
        // A blank is written only where it is shorter than moving over it:
        // between two texts on its row, at most three cells apart.
        const int row = position.row + 1, column = position.col + 1;
        int before = column - 1, after = column + 1;
        while (before >= 1 && title.cells.at(row, before).character == ' ') --before;
        while (after <= screenColumns && title.cells.at(row, after).character == ' ') ++after;
        EXPECT_TRUE(before >= 1 && after <= screenColumns && after - before - 1 <= 3)
            << "blank written at " << row << "," << column;
    }
    EXPECT_EQ(static_cast<int>(recorder.written.size()) - blanks, text) << "every text cell once";
}

TEST(RenderProgramScreens, FirstFrameOnGnuScreenWritesEveryCell) {
    const ProgramScreen title = programScreens().front();
    const TerminalTraits traits = traitsOfTerm("screen", false);
    GlyphRecorder recorder;
    TerminalPicture shown;
    const std::string bytes = renderUpdate(shown, title.cells, title.cursor, traits);
    recorder.feed(bytes);
    std::vector<bool> seen(static_cast<std::size_t>(screenRows * screenColumns), false);
    for (const auto& [position, glyph] : recorder.written) seen[static_cast<std::size_t>(position.row * screenColumns + position.col)] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), screenRows * screenColumns);
    EXPECT_EQ(bytes.find("\x1b[J"), std::string::npos);
}

TEST(RenderProgramScreens, TitleAndEntryScreenStayWithinTheirBytesOnXterm) {
    const std::vector<ProgramScreen> screens = programScreens();
    for (const bool trueColour : {false, true}) {
        const TerminalTraits traits = traitsOfTerm("xterm-256color", trueColour);
        TerminalPicture shown;
        const std::size_t title = renderUpdate(shown, screens[0].cells, screens[0].cursor, traits).size();
        const std::size_t entry = renderUpdate(shown, screens[1].cells, screens[1].cursor, traits).size();
        EXPECT_LE(title, trueColour ? 900u : 800u) << (trueColour ? "truecolour" : "16 colours");
        EXPECT_LE(entry, 900u) << (trueColour ? "truecolour" : "16 colours");
    }
}

}  // namespace
}  // namespace veltrane

namespace veltrane {
namespace {

TEST(RenderBytes, CursorTakesTheTypingColourOnceAndFinishGivesTheTerminalsOwnBack) {
    ScreenCells screen;
    fill(screen, 7);
    const struct {
        CursorColourControl control;
        int foreground;
        std::string_view reset;
    } cases[] = {
        {CursorColourControl::xterm, 0, "\x1b]112\x07"},
        {CursorColourControl::rxvtPalette, 0, "\x1b]12;0\x07"},
        {CursorColourControl::rxvtPalette, 15, "\x1b]12;15\x07"},
        {CursorColourControl::mltermForeground, 0, "\x1b]10;rgb:0000/0000/0000\x07"},
        {CursorColourControl::none, 0, ""},
    };
    for (const auto& item : cases) {
        TerminalTraits traits = traitsOf(false, true);
        traits.cursorColours = item.control;
        traits.defaultForeground = item.foreground;
        traits.savedForeground = "rgb:0000/0000/0000";
        // mlterm's cursor takes the default foreground's colour (OSC 10).
        const std::string osc = item.control == CursorColourControl::mltermForeground ? "\x1b]10;" : "\x1b]12;";
        TerminalPicture shown = pictureShowing(screen, hiddenCursor, traits);
        const CursorLook grey{true, 23, 54, CursorShape::underline, 7};
        const std::string set = item.control == CursorColourControl::none ? "" : osc + "rgb:aa/aa/aa\x07";
        EXPECT_EQ(renderUpdate(shown, screen, grey, traits), "\x1b[23;54H\x1b[4 q" + set + "\x1b[?25h");
        EXPECT_EQ(renderUpdate(shown, screen, grey, traits), "");
        const CursorLook yellow{true, 23, 54, CursorShape::underline, 14};
        if (item.control != CursorColourControl::none) {
            EXPECT_EQ(renderUpdate(shown, screen, yellow, traits), "\x1b[93m" + osc + "rgb:ff/ff/55\x07");
        }
        const std::string finish = renderFinish(shown, yellow, traits);
        EXPECT_TRUE(onlyListedSequences(finish)) << visibleBytes(finish);
        EXPECT_EQ(finish, "\x1b[0m\x1b[0 q" + std::string(item.reset) + "\x1b[?25h");
    }
}

}  // namespace
}  // namespace veltrane
