// Screen model to terminal bytes. The picture the terminal is known to show
// is compared cell by cell with the wanted one, and only what differs is
// sent, with the shortest cursor moves and colour deltas, in one string.
//
// Every sequence this renderer emits (ESC = 0x1B, CSI = ESC [):
//   CSI Ps;...;Ps m         SGR, with these parameters only:
//                             0                     reset: alone at finish, before the notice and a
//                                                   clear in the default colours; first when the
//                                                   colour state is unknown
//                             5 / 25                blink on / off
//                             30-37, 90-97          foreground, 16 colours
//                             38;2;r;g;b            foreground, truecolour
//                             40 / 48;2;0;0;0       black background (16 colours / truecolour)
//                           with colours off (NO_COLOR): 0, 5 and 25 only
//   CSI H, CSI r H, CSI r;c H   cursor position (CUP)
//   CSI A, CSI n A          cursor up (CUU)
//   CSI B, CSI n B          cursor down (CUD)
//   CSI C, CSI n C          cursor forward (CUF)
//   CSI D, CSI n D          cursor back (CUB)
//   CR                      to column 1, also out of the pending-wrap state
//   LF                      one row down, only in column 1 (so an ONLCR left on changes nothing)
//   BS                      one column back, never from the pending-wrap state
//   CSI H CSI J             erase the screen from its top left corner: where the terminal
//                           erases in the current background, with the black background set
//                           (blink off), for a repaint or when that is shorter than the
//                           changes; elsewhere, with the colours reset, for the notice and a
//                           repaint on a terminal larger than the grid. Never CSI 2 J, which
//                           VTE and Alacritty answer by moving the whole screen into the
//                           scrollback, nor an erase of the scrollback itself
//   CSI ? 25 l / CSI ? 25 h hide / show the cursor
//   CSI 4 SP q, CSI 2 SP q               steady underline, steady block (DECSCUSR); at finish
//                                        CSI n SP q, the terminal's own shape (0 to 6)
//   CSI ? 2 c, CSI ? 4 c, CSI ? 0 c      underline, lower half, default shape (Linux console)
//   OSC 12 ; rgb:rr/gg/bb BEL            the cursor in the typing colour, where the terminal
//                                        takes it; at finish OSC 112 BEL (the terminal's own
//                                        colour), or on rxvt OSC 12 ; n BEL (its foreground's
//                                        palette number) or OSC 12 ; rgb:... BEL (its foreground
//                                        as the terminal reported it at start)
//   OSC 10 ; rgb:rr/gg/bb BEL            the same on mlterm, through its default foreground, in
//                                        which it draws the underline cursor; at finish OSC 10
//                                        with the colour the terminal reported at start
//   OSC 10 ; ? BEL CSI 5 n               at start, before any frame, where the terminal's row
//                                        asks for its default foreground (foregroundQuery); the
//                                        status report's answer ends the wait where none comes
//   text                    one single-width UTF-8 code point or one printable ASCII byte per
//                           cell; the notice is printable ASCII
// A blank cell is written with blink off: it shows its background alone, and a
// terminal that hides the cursor on a blinking cell (mlterm) still shows it there.
// Never: the alternate screen, scrolling regions, erase in line, insert or delete,
// mode sets, other queries, or a write past the terminal's last column.
#include "terminal/render.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "terminal/glyphs.hpp"

namespace veltrane {
namespace {

// Row 25 may go undrawn on a 24-row terminal; anything smaller gets the notice.
constexpr int minimumRows = windowBottomRow;
constexpr int minimumColumns = screenColumns;
constexpr std::string_view tooSmallText = "VELTRANE needs a window of at least 80x24";

struct Rgb {
    int red, green, blue;
};
constexpr std::array<Rgb, 16> pcPalette{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// The PC counts blue as colour 1 and red as 4; ANSI the other way round.
constexpr std::array<int, 8> ansiOfPcColour{0, 4, 2, 6, 1, 5, 3, 7};

// What a cell's attribute looks like here: the background is always black.
constexpr std::uint8_t visibleAttribute(std::uint8_t attribute) { return attribute & (blinkBit | 0x0F); }

// The terminal's colour state as far as it is known.
enum class PenState : std::uint8_t { unknown, reset, set };
struct Pen {
    PenState state = PenState::unknown;
    std::uint8_t attribute = 0;  // with state set, a visible attribute
};

static_assert(sizeof(Cell) == 2, "a row of cells is compared as bytes");

// Where the terminal's cursor stands; 0 is unknown. A known row with column 0
// is also the pending-wrap state after a write into the last column.
struct Place {
    int row = 0;
    int column = 0;
};

// One update being built.
struct Drawing {
    std::string bytes;
    Place place;
    Pen pen;
    const TerminalTraits& traits;
};

void appendNumber(std::string& out, int value) {
    std::array<char, 12> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

// CSI n final, with n left out when it is 1.
std::string csiCount(int count, char final) {
    std::string out = "\x1b[";
    if (count != 1) appendNumber(out, count);
    out += final;
    return out;
}

void appendForeground(std::string& out, int colour, const TerminalTraits& traits) {
    if (traits.trueColour) {
        const Rgb& rgb = pcPalette[colour];
        out += "38;2;";
        appendNumber(out, rgb.red);
        out += ';';
        appendNumber(out, rgb.green);
        out += ';';
        appendNumber(out, rgb.blue);
    } else {
        appendNumber(out, (colour < 8 ? 30 : 90) + ansiOfPcColour[colour & 7]);
    }
}

// With colours off the pen is the blink alone, on the terminal's own colours.
void appendBlinkPen(std::string& out, Pen& pen, std::uint8_t attribute) {
    const std::uint8_t wanted = attribute & blinkBit;
    if (pen.state == PenState::set && pen.attribute == wanted) return;
    if (pen.state == PenState::set) {
        out += blinks(wanted) ? "\x1b[5m" : "\x1b[25m";
    } else if (pen.state == PenState::unknown) {
        out += blinks(wanted) ? "\x1b[0;5m" : "\x1b[0m";
    } else if (blinks(wanted)) {
        out += "\x1b[5m";
    }
    pen = {PenState::set, wanted};
}

void appendPen(std::string& out, Pen& pen, std::uint8_t attribute, const TerminalTraits& traits) {
    if (!traits.colours) return appendBlinkPen(out, pen, attribute);
    if (pen.state == PenState::set && pen.attribute == attribute) return;
    out += "\x1b[";
    if (pen.state == PenState::set) {
        const bool blinkChanges = blinks(pen.attribute) != blinks(attribute);
        if (blinkChanges) out += blinks(attribute) ? "5" : "25";
        if (foregroundOf(pen.attribute) != foregroundOf(attribute)) {
            if (blinkChanges) out += ';';
            appendForeground(out, foregroundOf(attribute), traits);
        }
    } else {
        // Whatever else the terminal had on (bold, reverse) goes with the 0.
        if (pen.state == PenState::unknown) out += "0;";
        if (blinks(attribute)) out += "5;";
        appendForeground(out, foregroundOf(attribute), traits);
        out += traits.trueColour ? ";48;2;0;0;0" : ";40";
    }
    out += 'm';
    pen = {PenState::set, attribute};
}

std::string_view glyphOf(std::uint8_t code, const TerminalTraits& traits) {
    return traits.utf8 ? glyphUtf8(code) : glyphAscii(code);
}

// A blank shows nothing of its foreground or its blink: only the black
// background, which every pen this renderer sets has.
bool looksBlank(std::uint8_t code, const TerminalTraits& traits) { return glyphOf(code, traits) == " "; }

bool looksSame(const Cell& shown, const Cell& wanted, const TerminalTraits& traits) {
    const bool shownBlank = looksBlank(shown.character, traits);
    const bool wantedBlank = looksBlank(wanted.character, traits);
    if (shownBlank || wantedBlank) return shownBlank && wantedBlank;
    if (visibleAttribute(shown.attribute) != visibleAttribute(wanted.attribute)) return false;
    return shown.character == wanted.character || glyphOf(shown.character, traits) == glyphOf(wanted.character, traits);
}

std::string positionSequence(int row, int column) {
    std::string out = "\x1b[";
    if (row != 1 || column != 1) appendNumber(out, row);
    if (column != 1) {
        out += ';';
        appendNumber(out, column);
    }
    out += 'H';
    return out;
}

std::string horizontalMove(int from, int to) {
    if (to > from) return csiCount(to - from, 'C');
    if (to == from) return {};
    std::string back = csiCount(from - to, 'D');
    if (static_cast<std::size_t>(from - to) < back.size()) return std::string(static_cast<std::size_t>(from - to), '\b');
    return back;
}

// `atColumnOne`: line feeds may go down, as they cannot move the column.
std::string verticalMove(int from, int to, bool atColumnOne) {
    if (to < from) return csiCount(from - to, 'A');
    if (to == from) return {};
    std::string down = csiCount(to - from, 'B');
    if (atColumnOne && static_cast<std::size_t>(to - from) <= down.size())
        return std::string(static_cast<std::size_t>(to - from), '\n');
    return down;
}

// The fewest bytes that bring the cursor from `from` to (row, column).
std::string cursorMove(Place from, int row, int column) {
    if (from.row == row && from.column == column) return {};
    std::string best = positionSequence(row, column);
    auto consider = [&best](std::string candidate) {
        if (candidate.size() < best.size()) best = std::move(candidate);
    };
    if (from.row != 0) {
        // A carriage return also ends the pending-wrap state, where relative
        // moves are not to be trusted.
        std::string fromLineStart = "\r";
        fromLineStart += verticalMove(from.row, row, true);
        fromLineStart += horizontalMove(1, column);
        consider(std::move(fromLineStart));
        if (from.column != 0)
            consider(verticalMove(from.row, row, from.column == 1) + horizontalMove(from.column, column));
    }
    return best;
}

// The pen for a blank: any the renderer sets shows the black background,
// but not one that blinks.
void appendBlankPen(Drawing& drawing, const Cell& cell) {
    const Pen& pen = drawing.pen;
    if (pen.state == PenState::set && !blinks(pen.attribute)) return;
    const std::uint8_t attribute = pen.state == PenState::set ? pen.attribute : visibleAttribute(cell.attribute);
    appendPen(drawing.bytes, drawing.pen, static_cast<std::uint8_t>(attribute & ~blinkBit), drawing.traits);
}

void paintCell(Drawing& drawing, int row, int column, const Cell& cell) {
    if (looksBlank(cell.character, drawing.traits))
        appendBlankPen(drawing, cell);
    else
        appendPen(drawing.bytes, drawing.pen, visibleAttribute(cell.attribute), drawing.traits);
    drawing.bytes += glyphOf(cell.character, drawing.traits);
    // After the last column the terminal waits to wrap: the next write must position.
    drawing.place = {row, column == drawing.traits.columns ? 0 : column + 1};
}

// Paints the changed cell (row, column), reaching it either by a cursor move
// or by writing the unchanged cells before it again, whichever is shorter.
void paintChangedCell(Drawing& drawing, int row, int column, const ScreenCells& wanted) {
    const Cell& cell = wanted.at(row, column);
    if (drawing.place.row == row && drawing.place.column == column) {
        paintCell(drawing, row, column, cell);
        return;
    }
    Drawing moved{cursorMove(drawing.place, row, column), {row, column}, drawing.pen, drawing.traits};
    paintCell(moved, row, column, cell);
    Drawing* best = &moved;
    Drawing rewritten{{}, drawing.place, drawing.pen, drawing.traits};
    if (drawing.place.row == row && drawing.place.column != 0 && drawing.place.column < column) {
        for (int gap = drawing.place.column; gap < column && rewritten.bytes.size() < moved.bytes.size(); ++gap)
            paintCell(rewritten, row, gap, wanted.at(row, gap));
        if (rewritten.place.column == column) {
            paintCell(rewritten, row, column, cell);
            if (rewritten.bytes.size() < moved.bytes.size()) best = &rewritten;
        }
    }
    drawing.bytes += best->bytes;
    drawing.place = best->place;
    drawing.pen = best->pen;
}

std::string_view cursorShapeSequence(CursorShape shape, CursorShapeControl control) {
    const bool underline = shape == CursorShape::underline;
    switch (control) {
        case CursorShapeControl::decscusr: return underline ? "\x1b[4 q" : "\x1b[2 q";
        case CursorShapeControl::linux: return underline ? "\x1b[?2c" : "\x1b[?4c";
        case CursorShapeControl::none: break;
    }
    return {};
}

std::string_view defaultCursorShapeSequence(const TerminalTraits& traits) {
    static constexpr std::string_view decscusrStyles[] = {"\x1b[0 q", "\x1b[1 q", "\x1b[2 q", "\x1b[3 q",
                                                          "\x1b[4 q", "\x1b[5 q", "\x1b[6 q"};
    switch (traits.cursorShapes) {
        case CursorShapeControl::decscusr:
            return decscusrStyles[std::clamp(traits.defaultCursorStyle, 0, 6)];
        case CursorShapeControl::linux: return "\x1b[?0c";
        case CursorShapeControl::none: break;
    }
    return {};
}

// Erases the whole screen, the cursor left at its top left corner.
constexpr std::string_view eraseFromHome = "\x1b[H\x1b[J";

std::string cursorColourResetSequence(const TerminalTraits& traits) {
    static constexpr std::string_view rxvtForegrounds[16] = {
        "\x1b]12;0\x07",  "\x1b]12;1\x07",  "\x1b]12;2\x07",  "\x1b]12;3\x07",  "\x1b]12;4\x07",  "\x1b]12;5\x07",
        "\x1b]12;6\x07",  "\x1b]12;7\x07",  "\x1b]12;8\x07",  "\x1b]12;9\x07",  "\x1b]12;10\x07", "\x1b]12;11\x07",
        "\x1b]12;12\x07", "\x1b]12;13\x07", "\x1b]12;14\x07", "\x1b]12;15\x07"};
    switch (traits.cursorColours) {
        case CursorColourControl::xterm: return "\x1b]112\x07";
        case CursorColourControl::rxvtPalette: return std::string(rxvtForegrounds[traits.defaultForeground & 15]);
        case CursorColourControl::rxvtForeground: return "\x1b]12;" + traits.savedForeground + "\x07";
        case CursorColourControl::mltermForeground: return "\x1b]10;" + traits.savedForeground + "\x07";
        case CursorColourControl::none: break;
    }
    return {};
}

void appendHexByte(std::string& out, int value) {
    static constexpr char digits[] = "0123456789abcdef";
    out += digits[(value >> 4) & 15];
    out += digits[value & 15];
}

// OSC 12 (or OSC 10, the default foreground, on mlterm) with the colour as
// X names it, which every terminal that takes OSC 12 reads.
std::string cursorColourSequence(int colour, CursorColourControl control) {
    const Rgb& rgb = pcPalette[colour & 15];
    std::string out = control == CursorColourControl::mltermForeground ? "\x1b]10;rgb:" : "\x1b]12;rgb:";
    appendHexByte(out, rgb.red);
    out += '/';
    appendHexByte(out, rgb.green);
    out += '/';
    appendHexByte(out, rgb.blue);
    out += '\x07';
    return out;
}

std::string showTooSmallNotice(TerminalPicture& shown, const TerminalTraits& traits) {
    if (shown.tooSmallNotice) return {};
    std::string out = "\x1b[0m\x1b[?25l";
    out += eraseFromHome;
    if (traits.rows >= 1 && traits.columns >= 1)
        out += tooSmallText.substr(0, std::min(tooSmallText.size(), static_cast<std::size_t>(traits.columns)));
    const TerminalPicture before = shown;
    shown = TerminalPicture{};
    shown.rows = traits.rows;
    shown.columns = traits.columns;
    shown.cursorColourKnown = before.cursorColourKnown;
    shown.cursorColour = before.cursorColour;
    shown.tooSmallNotice = true;
    shown.cursorVisibleKnown = true;
    shown.cursorVisible = false;
    return out;
}

// A cleared terminal shows only black blanks; the clear takes the colour of
// the first text to be written, so that text needs no colour change.
std::uint8_t firstTextAttribute(const ScreenCells& wanted, int drawnRows, const TerminalTraits& traits) {
    for (int row = 1; row <= drawnRows; ++row)
        for (int column = 1; column <= screenColumns; ++column)
            if (!looksBlank(wanted.at(row, column).character, traits))
                return visibleAttribute(wanted.at(row, column).attribute);
    return visibleAttribute(wanted.at(1, 1).attribute);
}

// The cursor shown at (row, column) in the typing colour and its shape, after
// the cells are drawn; `shown` learns its shape and colour.
void showCursorAt(Drawing& drawing, TerminalPicture& shown, const CursorLook& cursor, int row, int column) {
    const TerminalTraits& traits = drawing.traits;
    // The next character typed at the cursor then costs itself alone.
    appendPen(drawing.bytes, drawing.pen, visibleAttribute(cursor.attribute), traits);
    drawing.bytes += cursorMove(drawing.place, row, column);
    drawing.place = {row, column};
    if (traits.cursorShapes != CursorShapeControl::none && (!shown.shapeKnown || shown.shape != cursor.shape)) {
        drawing.bytes += cursorShapeSequence(cursor.shape, traits.cursorShapes);
        shown.shapeKnown = true;
        shown.shape = cursor.shape;
    }
    const int colour = foregroundOf(cursor.attribute);
    if (traits.cursorColours != CursorColourControl::none && (!shown.cursorColourKnown || shown.cursorColour != colour)) {
        drawing.bytes += cursorColourSequence(colour, traits.cursorColours);
        shown.cursorColourKnown = true;
        shown.cursorColour = colour;
    }
    if (!shown.cursorVisibleKnown || !shown.cursorVisible) drawing.bytes += "\x1b[?25h";
}

// A change this many bytes long may cost less as a clear and the text alone.
constexpr std::size_t clearingWorthATry = 128;

enum class Clearing : std::uint8_t { none, inBlack };

// Bytes that bring the terminal from `shown` to `wanted`, clearing it in
// black first with inBlack; updates `shown`.
std::string drawOver(TerminalPicture& shown, const ScreenCells& wanted, const CursorLook& cursor,
                     const TerminalTraits& traits, Clearing clearing) {
    Drawing drawing{{}, {shown.cursorRow, shown.cursorColumn}, {}, traits};
    if (shown.attributeKnown) drawing.pen = {PenState::set, visibleAttribute(shown.attribute)};
    bool repaint = !shown.known;
    if (repaint || clearing == Clearing::inBlack) drawing.bytes.reserve(4096);

    const int drawnRows = std::min(screenRows, traits.rows);
    const int cursorRow = std::clamp(cursor.row, 1, screenRows);
    const int cursorColumn = std::clamp(cursor.column, 1, screenColumns);
    // A cursor on an undrawn row 25 cannot be shown where it is.
    const bool cursorShows = cursor.visible && cursorRow <= drawnRows;
    if (!cursorShows && (!shown.cursorVisibleKnown || shown.cursorVisible)) drawing.bytes += "\x1b[?25l";

    if (clearing == Clearing::inBlack) {
        // Every cell becomes a black blank, outside the grid too (the black
        // border of the screen); the cursor stays where it was.
        // Erased cells may take more of the pen than its background, so it
        // never blinks.
        const auto attribute =
            static_cast<std::uint8_t>(firstTextAttribute(wanted, drawnRows, traits) & ~blinkBit);
        drawing.pen = {};
        appendPen(drawing.bytes, drawing.pen, attribute, traits);
        drawing.bytes += eraseFromHome;
        drawing.place = {1, 1};
        shown.cells.cells.fill(Cell{' ', attribute});
        repaint = false;
    } else if (repaint && (traits.rows > screenRows || traits.columns > screenColumns)) {
        // Only a terminal larger than the grid can hold old text that the
        // grid does not cover.
        drawing.bytes += "\x1b[0m";
        drawing.bytes += eraseFromHome;
        drawing.place = {1, 1};
        drawing.pen = {PenState::reset, 0};
    }

    for (int row = 1; row <= drawnRows; ++row) {
        const Cell* shownRow = &shown.cells.at(row, 1);
        // Cells are two plain bytes: an unchanged row is one compare.
        if (!repaint && std::memcmp(shownRow, &wanted.at(row, 1), sizeof(Cell) * screenColumns) == 0) continue;
        for (int column = 1; column <= screenColumns; ++column)
            if (repaint || !looksSame(shown.cells.at(row, column), wanted.at(row, column), traits))
                paintChangedCell(drawing, row, column, wanted);
    }

    if (cursorShows) showCursorAt(drawing, shown, cursor, cursorRow, cursorColumn);

    shown.known = true;
    shown.cells = wanted;
    shown.cursorRow = drawing.place.row;
    shown.cursorColumn = drawing.place.column;
    shown.attributeKnown = drawing.pen.state == PenState::set;
    shown.attribute = drawing.pen.attribute;
    shown.cursorVisibleKnown = true;
    shown.cursorVisible = cursorShows;
    shown.tooSmallNotice = false;
    return std::move(drawing.bytes);
}

}  // namespace

std::string renderUpdate(TerminalPicture& shown, const ScreenCells& wanted, const CursorLook& cursor,
                         const TerminalTraits& traits) {
    if (shown.rows != traits.rows || shown.columns != traits.columns) {
        shown = TerminalPicture{};
        shown.rows = traits.rows;
        shown.columns = traits.columns;
    }
    if (windowTooSmall(traits)) return showTooSmallNotice(shown, traits);
    if (!traits.erasesInBackground) return drawOver(shown, wanted, cursor, traits, Clearing::none);
    // A terminal that erases in black: a picture that knows nothing is
    // cleared, a known one when that comes out shorter than the changes.
    if (!shown.known) return drawOver(shown, wanted, cursor, traits, Clearing::inBlack);
    TerminalPicture changed = shown;
    std::string bytes = drawOver(changed, wanted, cursor, traits, Clearing::none);
    if (bytes.size() > clearingWorthATry) {
        TerminalPicture cleared = shown;
        std::string clearedBytes = drawOver(cleared, wanted, cursor, traits, Clearing::inBlack);
        if (clearedBytes.size() < bytes.size()) {
            shown = cleared;
            return clearedBytes;
        }
    }
    shown = changed;
    return bytes;
}

bool windowTooSmall(const TerminalTraits& traits) {
    return traits.rows < minimumRows || traits.columns < minimumColumns;
}

std::string renderLeftover(TerminalPicture& shown, const ScreenCells& wanted, const TerminalTraits& traits) {
    if (!shown.tooSmallNotice || shown.rows != traits.rows || shown.columns != traits.columns) return {};
    if (traits.rows < 1 || traits.columns < 1) return {};
    Drawing drawing{"\x1b[0m" + std::string(eraseFromHome), {1, 1}, {PenState::reset, 0}, traits};
    const int rows = std::min(screenRows, traits.rows);
    const int columns = std::min(screenColumns, traits.columns);
    for (int row = 1; row <= rows; ++row)
        for (int column = 1; column <= columns; ++column) paintChangedCell(drawing, row, column, wanted);
    shown.tooSmallNotice = false;
    shown.cursorRow = drawing.place.row;
    shown.cursorColumn = drawing.place.column;
    return std::move(drawing.bytes);
}

std::string renderFinish(const TerminalPicture& shown, const CursorLook& cursor, const TerminalTraits& traits) {
    std::string out;
    const bool sameSize = shown.rows == traits.rows && shown.columns == traits.columns;
    const Place from = sameSize ? Place{shown.cursorRow, shown.cursorColumn} : Place{};
    if (sameSize && shown.tooSmallNotice) {
        // Below the notice, so that the shell's prompt does not cover it.
        if (traits.rows >= 1) out += cursorMove(from, std::min(2, traits.rows), 1);
    } else if (traits.rows >= 1 && traits.columns >= 1) {
        const int row = std::clamp(cursor.row, 1, std::min(screenRows, traits.rows));
        const int column = std::clamp(cursor.column, 1, std::min(screenColumns, traits.columns));
        out += cursorMove(from, row, column);
    }
    out += "\x1b[0m";
    out += defaultCursorShapeSequence(traits);
    out += cursorColourResetSequence(traits);
    out += "\x1b[?25h";
    return out;
}

}  // namespace veltrane
