// The renderer: exact bytes where shortness is the point (unchanged frames,
// echoes, cursor moves, colour deltas, cursor shapes), and, strongest, its
// output read back by libvterm, which must end up showing exactly the model
// after any sequence of changes, without ever scrolling or wrapping.
#include "terminal/foreground_query.hpp"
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

#include "render_harness.hpp"
#include "support/vterm_terminal.hpp"
#include "terminal/glyphs.hpp"
#include "screen_texts.hpp"
#include "sgr_parameters.hpp"
#include "whole_run.hpp"

namespace veltrane {
namespace {

using namespace render_harness;

// ---- Bytes ----

TEST(RenderBytes, UnchangedOrLookAlikeFrameWritesNothing) {
    // The arguments of traitsOf run in the order true colour, UTF-8, cursor shape control, rows,
    // columns and whether an erase takes the background colour. The tests that leave the tail out
    // work on a grid of 25 rows and 80 columns.
    const TerminalTraits traits = traitsOf(false, true);
    ScreenCells screen = titleLikeScreen();
    const CursorLook cursor{true, 14, 66, CursorShape::underline};
    // pictureShowing hands back a picture that already matches the screen and cursor, so a
    // following renderUpdate returns just the difference. A default TerminalPicture stands for a
    // terminal about which nothing is known, and it gets a full frame.
    TerminalPicture shown = pictureShowing(screen, cursor, traits);
    EXPECT_EQ(renderUpdate(shown, screen, cursor, traits), "");
    // Background bits never show, and codes 0 and 255 look like the space.
    screen.at(1, 1).attribute |= 0x70;
    // The expected empty output rests on both of these cells being blank in the title-like screen.
    // Only then does swapping the space for a code that looks the same leave the picture as it
    // was.
    screen.at(2, 1).character = 0;
    screen.at(2, 2).character = 255;
    EXPECT_EQ(renderUpdate(shown, screen, cursor, traits), "");
}

// A glyph moves the terminal's own cursor one column right, so when the model's cursor also steps
// right no move has to be sent. The colour must match the pen as well, which is why the text, the
// typed cell and the cursor look all use 10.
TEST(RenderBytes, TypedCharacterAtTheCursorIsOneByte) {
    const TerminalTraits traits = traitsOf(true, true);
    ScreenCells screen;
    fill(screen, 10);
    print(screen, 14, 1, "Enter desired PARALLEL resistance? ", 10);
    // The prompt is 35 characters long and starts in column 1, so typing begins in column 36. The
    // fifth member of the look is the colour typed characters will take.
    TerminalPicture shown = pictureShowing(screen, {true, 14, 36, CursorShape::underline, 10}, traits);
    screen.at(14, 36) = {'4', 10};
    EXPECT_EQ(renderUpdate(shown, screen, {true, 14, 37, CursorShape::underline, 10}, traits), "4");
    // One glyph, but two bytes in UTF-8 (CE A9), so the saving here is in having no move and no
    // colour change around it.
    screen.at(14, 37) = {0xEA, 10};  // Ω
    EXPECT_EQ(renderUpdate(shown, screen, {true, 14, 38, CursorShape::underline, 10}, traits), "\u03A9");
}

TEST(RenderBytes, PenIsLeftInTheColourOfTheNextTypedCharacterSoTheFirstIsOneByte) {
    // Cleared in blinking yellow, the prompt in light green, and later text
    // in light red: the frame ends with the pen in the prompt's colour.
    for (const bool erases : {false, true}) {
        const TerminalTraits traits = traitsOf(false, true, CursorShapeControl::decscusr, 25, 80, erases);
        ScreenCells screen;
        // 0x8E is the blink bit 0x80 plus colour 14, so blanks, prompt and later text each have a
        // different attribute. Whichever was drawn last, the pen must be brought back to 10 before
        // the frame ends.
        fill(screen, 0x8E);
        print(screen, 14, 1, "Enter desired PARALLEL resistance? ", 10);
        print(screen, 20, 1, "later text", 12);
        TerminalPicture shown;
        // The bytes are dropped on purpose. The call is made for its effect on shown, which now
        // records where the first frame left the cursor and the pen.
        renderUpdate(shown, screen, {true, 14, 36, CursorShape::underline, 10}, traits);
        screen.at(14, 36) = {'4', 10};
        EXPECT_EQ(renderUpdate(shown, screen, {true, 14, 37, CursorShape::underline, 10}, traits), "4")
            << (erases ? "erasing in the background" : "painting blanks");
    }
}

// No colour is sent because the pen already has 7, and nothing follows the glyph because a hidden
// cursor need not be put anywhere.
TEST(RenderBytes, OneChangedCellFarAwayIsAPositionAndTheGlyph) {
    const TerminalTraits traits = traitsOf(false, true);
    ScreenCells screen;
    fill(screen, 7);
    TerminalPicture shown = pictureShowing(screen, hiddenCursor, traits);
    screen.at(12, 40) = {'X', 7};
    EXPECT_EQ(renderUpdate(shown, screen, hiddenCursor, traits), "\x1b[12;40HX");
}

// Each row of the table weighs bytes. Three columns left is three backspaces (3 bytes against 4
// for ESC[3D), while six left is ESC[6D (4 against 6). Row 6 column 2 is reached by CR, LF and
// ESC[C in 5 bytes, where ESC[6;2H takes 6. Line feeds are expected only from column 1, at the
// start or after a carriage return; straight down from column 10 is ESC[B.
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
        // A fresh picture for each case, since renderUpdate changes the one it is given and the
        // next move would otherwise start where the last one ended.
        TerminalPicture shown = pictureShowing(screen, {true, move.fromRow, move.fromColumn, CursorShape::underline}, traits);
        EXPECT_EQ(renderUpdate(shown, screen, {true, move.toRow, move.toColumn, CursorShape::underline}, traits), move.bytes)
            << move.fromRow << "," << move.fromColumn << " to " << move.toRow << "," << move.toColumn;
    }
}

// Rewriting the unchanged "b" costs one byte and stepping over it with ESC[C costs three. After
// "C" the cursor is in column 4, so column 20 is 16 steps away and ESC[16C beats sixteen glyphs.
// The closing CR takes the cursor back to column 1, where the model has it.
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

// The model's cursor is in column 80 before and after the change, so a renderer that compared
// columns alone would send just the glyph. The pending wrap makes that position unusable: the
// expected bytes go to column 1 and then 79 columns forward, 1 + 79 = 80.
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

// Both lines use colour 14, so ESC[93m is sent before the first and holds for the second. The
// start of row 3 needs no column in its position, and from the end of "HELLO WORLD" the next row's
// start is CR LF, 2 bytes against 4 for ESC[4H.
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

// PC colours count blue as 1 and red as 4, ANSI the other way round, so 1 becomes 34 and 4 becomes
// 31. Colours 8 to 15 go to the 90s: 12 is 8 + 4, bright red, 91. In exact RGB colour 6 is brown,
// with its green halved to 85. Colour 7 is missing from the table because the pen starts in it and
// no change would be sent.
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
            // Picture and screen are copied for every colour so that the pen starts at 7 each
            // time. With a shared picture the expected bytes would depend on the colour tried
            // before.
            TerminalPicture shown = blank;
            ScreenCells changed = screen;
            changed.at(12, 40) = {'#', static_cast<std::uint8_t>(item.colour)};
            const std::string expected = "\x1b[12;40H\x1b[" +
                                         (trueColour ? "38;2;" + std::string(item.rgb) : std::string(item.ansi)) + "m#";
            EXPECT_EQ(renderUpdate(shown, changed, hiddenCursor, traits), expected) << "colour " << item.colour;
        }
    }
}

// With an empty picture the pen could be anything, so the first colour sequence begins with 0 and
// then names both foreground and background. The space that ends each prefix is the first blank of
// row 1, painted because this terminal is not said to erase in the background.
TEST(RenderBytes, FirstColourAfterAnUnknownPenResetsAndSetsBlackBackground) {
    ScreenCells screen;
    fill(screen, 7);
    for (const auto& [trueColour, prefix] :
         {std::pair{false, "\x1b[?25l\x1b[H\x1b[0;37;40m "},
          std::pair{true, "\x1b[?25l\x1b[H\x1b[0;38;2;170;170;170;48;2;0;0;0m "}}) {
        TerminalPicture shown;
        const std::string bytes = renderUpdate(shown, screen, hiddenCursor, traitsOf(trueColour, true));
        EXPECT_EQ(bytes.substr(0, std::string_view(prefix).size()), prefix);
        // The whole screen has one attribute, so after the opening sequence the remaining cells
        // must not need another.
        EXPECT_EQ(countSgr(bytes), 1);
    }
}

// Blink is tracked apart from colour, so each step sends just the part that differs. A reset with
// 0 would also lose the foreground and the black background, and both would have to be sent again.
TEST(RenderBytes, BlinkTurnsOnAndOffWithoutAFullReset) {
    const TerminalTraits traits = traitsOf(false, true);
    ScreenCells screen;
    fill(screen, 14);
    TerminalPicture shown = pictureShowing(screen, hiddenCursor, traits);
    // 0x8E is blink plus 14 and the pen is already 14, so 5 alone is enough. After the glyph the
    // terminal's cursor stands in column 31, which is why the next two cells come without a move.
    screen.at(20, 30) = {'P', 0x8E};  // blinking yellow
    EXPECT_EQ(renderUpdate(shown, screen, hiddenCursor, traits), "\x1b[20;30H\x1b[5mP");
    screen.at(20, 31) = {'R', 0x8C};  // blinking light red
    EXPECT_EQ(renderUpdate(shown, screen, hiddenCursor, traits), "\x1b[91mR");
    // 0x1E has no blink bit and its low four bits are 14, so both parts differ from 0x8C: 25 ends
    // the blink and 93 sets the colour, joined in one sequence.
    screen.at(20, 32) = {'E', 0x1E};  // steady yellow, background bits ignored
    EXPECT_EQ(renderUpdate(shown, screen, hiddenCursor, traits), "\x1b[25;93mE");
}

// True colour is asked for here and then overruled, so the test also shows that colours = false
// wins over trueColour. The bytes of three frames and the finish are gathered and judged together
// by their SGR parameters.
TEST(RenderBytes, WithoutColoursOnlyBlinkAndResetsAreSent) {
    TerminalTraits traits = traitsOf(true, true);
    traits.colours = false;
    ScreenCells screen = titleLikeScreen();
    TerminalPicture shown;
    std::string bytes = renderUpdate(shown, screen, hiddenCursor, traits);
    // A colour change alone sends nothing; blink on and off still go.
    screen.at(3, 30).attribute = 14;
    // This clears the blink of the start line's first letter. The pen was left with blink off, so
    // the letter is rewritten steady without another 25.
    screen.at(20, 30).attribute = 0x0E;
    bytes += renderUpdate(shown, screen, hiddenCursor, traits);
    // Blink comes back on one cell, which accounts for the one extra 5 counted below. The finish
    // then ends it with the reset 0, so no 25 matches it.
    screen.at(20, 30).attribute = 0x8C;
    bytes += renderUpdate(shown, screen, hiddenCursor, traits);
    bytes += renderFinish(shown, hiddenCursor, traits);
    const std::vector<int> parameters = sgrParameters(bytes);
    for (int parameter : parameters)
        EXPECT_TRUE(parameter == 0 || parameter == 5 || parameter == 25) << "SGR " << parameter << " in " << bytes;
    // On for each word of the start line and off for each blank after it
    // (a blank never blinks); on again for the cell.
    const std::string_view startLine = screen_texts::pressAnyKey;
    // A word begins at a character that is not a space and is either the first or preceded by a
    // space. Counting from the text itself keeps the expectation right if the wording of the start
    // line changes.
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
            // libvterm reports 0 for a cell that was erased or not yet written and a space for one
            // that was written. Comparing the raw value therefore also demands that every blank
            // was painted.
            ASSERT_EQ(cell.chars[0], expectedGlyph(wanted.character, traits)) << row << "," << column;
            // A blank carries no blink, whatever its attribute.
            ASSERT_EQ(static_cast<bool>(cell.attrs.blink), wanted.character != ' ' && blinks(wanted.attribute))
                << row << "," << column;
            // libvterm marks a colour as default until an SGR colour replaces it, so these two
            // checks fail on any foreground or background sequence, even one that happens to look
            // like the default.
            ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) << row << "," << column;
            ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << row << "," << column;
        }
}

// One picture is carried through all the steps of a case, so their order matters: each expected
// string is the difference from the step before.
TEST(RenderBytes, CursorShapesAndVisibilityAreSentOnlyWhenTheyChange) {
    // DECSCUSR has no half block, so the steady block (2) is expected for it next to the steady
    // underline (4). The Linux console has its own sequence with sizes, and there 4 is the lower
    // half. With none, a shape change must produce no bytes at all.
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
        // The position and shape go out before the cursor is shown, so it does not appear for a
        // moment in the wrong place or form.
        EXPECT_EQ(show, "\x1b[23;54H" + std::string(item.underline) + "\x1b[?25h");
        EXPECT_EQ(renderUpdate(shown, screen, {true, 23, 54, CursorShape::halfBlock}, traits), item.halfBlock);
        EXPECT_EQ(renderUpdate(shown, screen, {true, 23, 54, CursorShape::halfBlock}, traits), "");
        EXPECT_EQ(renderUpdate(shown, screen, {false, 23, 54, CursorShape::halfBlock}, traits), "\x1b[?25l");
        // Moving or reshaping a hidden cursor is invisible and must cost nothing. The picture goes
        // on holding what the terminal really has, row 23, column 54 and the half block, so
        // showing it there again takes just the one sequence.
        EXPECT_EQ(renderUpdate(shown, screen, {false, 3, 4, CursorShape::underline}, traits), "");
        // Shown again in the shape it already has: no shape sequence.
        EXPECT_EQ(renderUpdate(shown, screen, {true, 23, 54, CursorShape::halfBlock}, traits), "\x1b[?25h");
    }
}

TEST(RenderBytes, FirstFrameErasesOnceInBlackWhereTheTerminalErasesInTheBackground) {
    // The erase comes with the colour of the first text, which then needs none.
    const ScreenCells screen = titleLikeScreen();
    // The colours come before ESC[J because such a terminal fills erased cells with the current
    // background, here black. From the home position ESC[J clears the whole screen, and the blanks
    // before the name are then skipped: 36 columns forward from column 1 is column 37.
    for (const auto& [trueColour, start] :
         {std::pair{false, "\x1b[?25l\x1b[0;95;40m\x1b[H\x1b[J\x1b[36CVELTRANE"},
          std::pair{true, "\x1b[?25l\x1b[0;38;2;255;85;255;48;2;0;0;0m\x1b[H\x1b[J\x1b[36CVELTRANE"}}) {
        TerminalPicture shown;
        const std::string bytes =
            renderUpdate(shown, screen, hiddenCursor, traitsOf(trueColour, true, CursorShapeControl::decscusr, 25, 80, true));
        EXPECT_EQ(bytes.substr(0, std::string_view(start).size()), start) << visibleBytes(bytes.substr(0, 40));
        // First and last occurrence being the same position means there is just one. Both would
        // also agree if there were none, but the comparison with start has already required it.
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
        // The half block is shown first so that the finish has a changed shape and changed colours
        // to undo.
        emulator.feed(renderUpdate(shown, screen, {true, 14, 66, CursorShape::halfBlock}, traits));
        // The look passed in is hidden, yet the finish must show the cursor: the shell that takes
        // over needs it. Just the end of the bytes is compared, because a move to row 21 comes
        // before it.
        const std::string bytes = renderFinish(shown, {false, 21, 1, CursorShape::underline}, traits);
        EXPECT_TRUE(onlyListedSequences(bytes));
        // Without this stop a shorter result would make the subtraction below wrap round, and
        // substr would throw instead of reporting a failed expectation.
        ASSERT_GE(bytes.size(), item.tail.size());
        EXPECT_EQ(bytes.substr(bytes.size() - item.tail.size()), item.tail);
        emulator.feed(bytes);
        EXPECT_TRUE(emulator.cursorVisible);
        // The emulator counts rows and columns from 0 and the model from 1, so row 21, column 1
        // reads back as 20 and 0.
        EXPECT_EQ(emulator.cursor().row, 20);
        EXPECT_EQ(emulator.cursor().col, 0);
        EXPECT_EQ(emulator.cell(20, 30).chars[0], U'P');  // the picture stays
    }
}

// Styles 0, 1, 2 and 6 come back as given. Values beyond the range are pulled to its ends, 9 to 6
// and -1 to 0, so an odd value still yields a sequence the terminal knows.
TEST(RenderBytes, FinishGivesTheTerminalsOwnCursorStyleBack) {
    const ScreenCells screen = titleLikeScreen();
    for (const auto& [style, reset] : {std::pair{0, "\x1b[0 q"}, std::pair{1, "\x1b[1 q"}, std::pair{2, "\x1b[2 q"},
                                       std::pair{6, "\x1b[6 q"}, std::pair{9, "\x1b[6 q"}, std::pair{-1, "\x1b[0 q"}}) {
        TerminalTraits traits = traitsOf(true, true, CursorShapeControl::decscusr);
        traits.defaultCursorStyle = style;
        TerminalPicture shown;
        renderUpdate(shown, screen, {true, 14, 66, CursorShape::underline}, traits);
        // The cursor is already where the program left it, so no move is expected and the bytes
        // can be compared whole.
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

// This terminal is not said to erase in the background, so all 25 x 80 cells are painted and the
// size cannot drop much below 2,000. The limits leave room for small changes in the text and catch
// a renderer that repeats colours or positions for each cell.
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
    // Clears the damage counted while the emulator was set up, so that from here on just the
    // renderer's writes are seen.
    emulator.damagedCellsPerRow.assign(25, 0);
    ScreenCells screen;
    fill(screen, 0x1F);
    // Every row is filled to column 80 with a letter of its own, B in row 1 up to Z in row 25. A
    // scroll by one line would put the wrong letter in each row, and a glyph too many at a row's
    // end would wrap.
    for (int row = 1; row <= screenRows; ++row) print(screen, row, 1, std::string(80, static_cast<char>('A' + row)), 14);
    TerminalPicture shown;
    // The model's cursor is on row 25, which this terminal is not known to have, so it must be
    // hidden rather than moved to a nearby row. The second frame moves it to row 24, column 80,
    // the last cell that can be drawn.
    emulator.feed(renderUpdate(shown, screen, {true, 25, 10, CursorShape::underline}, traits));
    EXPECT_TRUE(showsModel(emulator, screen, {true, 25, 10, CursorShape::underline}, traits, 24));
    EXPECT_FALSE(emulator.cursorVisible);
    emulator.feed(renderUpdate(shown, screen, {true, 24, 80, CursorShape::underline}, traits));
    EXPECT_TRUE(showsModel(emulator, screen, {true, 24, 80, CursorShape::underline}, traits, 24));
    // Index 24 is row 25, counted from 0.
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

    // The grid needs 24 rows and 80 columns. The sizes fail by rows, by columns, by a single
    // column and by a single row, so a limit that is off by one in either direction is caught.
    for (const auto& [rows, columns] : {std::pair{20, 100}, std::pair{30, 60}, std::pair{25, 79}, std::pair{23, 80}}) {
        emulator.resize(rows, columns);
        const TerminalTraits small = traitsOf(false, true, CursorShapeControl::decscusr, rows, columns);
        // After a resize the terminal may have moved or dropped cells, so the old picture no
        // longer holds. An empty one makes the renderer start again from an unknown screen.
        shown = TerminalPicture{};  // what the host hands over after a resize
        const std::string notice = renderUpdate(shown, screen, cursor, small);
        EXPECT_TRUE(onlyListedSequences(notice));
        emulator.feed(notice);
        EXPECT_TRUE(shown.tooSmallNotice);
        EXPECT_EQ(emulator.rowText(1, 41), "VELTRANE needs a window of at least 80x24");
        // The notice must also clear what was there before: the emulator still held cells of the
        // earlier picture when it was resized.
        EXPECT_EQ(emulator.rowText(2, columns), std::string(static_cast<std::size_t>(columns), ' '));
        EXPECT_FALSE(emulator.cursorVisible);
        // Nothing more while it stays too small, whatever the model does.
        EXPECT_EQ(renderUpdate(shown, titleLikeScreen(), {false, 1, 1, CursorShape::underline}, small), "");
        emulator.feed(renderFinish(shown, cursor, small));
        // Ending while the notice stands puts the cursor at the start of row 2, just below it. The
        // model's own position, row 14, column 66, has no meaning on this screen.
        EXPECT_EQ(emulator.cursor().row, 1);
        EXPECT_EQ(emulator.cursor().col, 0);
    }
    emulator.resize(25, 80);
    shown = TerminalPicture{};
    // The notice flag went with the old picture, so this call draws the full grid instead of
    // staying silent as it does while the window is too small.
    emulator.feed(renderUpdate(shown, screen, cursor, large));
    EXPECT_TRUE(showsModel(emulator, screen, cursor, large, 25));
    EXPECT_FALSE(shown.tooSmallNotice);
}

// The calls must come in this order at the end: renderLeftover swaps the notice for the screen's
// top left part, then renderFinish places the cursor on it. A 20x60 terminal gets rows 1 to 20 and
// columns 1 to 60; a 23x100 one gets 23 rows and 80 columns, with blanks to the right.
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
                // Outside the drawn part a plain blank is expected, so any remains of the notice
                // there would fail.
                const Cell wanted = drawn ? screen.at(row, column) : Cell{' ', 7};
                // Here it does not matter whether a blank was erased or painted, so the 0 that
                // libvterm gives for an erased cell is read as a space.
                ASSERT_EQ(cell.chars[0] == 0 ? U' ' : cell.chars[0], expectedGlyph(wanted.character, small))
                    << row << "," << column;
                if (drawn && wanted.character != ' ') {
                    ASSERT_TRUE(showsForeground(cell.fg, foregroundOf(wanted.attribute), small)) << row << "," << column;
                }
            }
        EXPECT_EQ(emulator.linesScrolledOff, 0);
        EXPECT_TRUE(emulator.cursorVisible);
        // The cursor belongs on row 21. With 20 rows it is held to the last drawn one, min(21, 20)
        // - 1 = 19 counted from 0, while 25 rows leave it at index 20.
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
    // The notice has 41 characters and the terminal 20 columns, so it is cut after the 20th. The
    // blank second row below shows that the rest did not wrap onto it.
    EXPECT_EQ(emulator.rowText(1, 20), "VELTRANE needs a win");
    EXPECT_EQ(emulator.rowText(2, 20), std::string(20, ' '));
    EXPECT_EQ(emulator.linesScrolledOff, 0);
}

TEST(RenderInEmulator, RepaintOnALargerTerminalClearsWhatLiesOutsideTheGrid) {
    const TerminalTraits traits = traitsOf(true, true, CursorShapeControl::decscusr, 30, 100);
    Emulator emulator(30, 100, true);
    // Fills 29 of the 30 rows. A line feed on the last row would scroll, so the loop stops with
    // the cursor there.
    for (int row = 0; row < 29; ++row) emulator.feed(std::string(100, '%') + "\r\n");
    emulator.linesScrolledOff = 0;
    const ScreenCells screen = titleLikeScreen();
    TerminalPicture shown;
    emulator.feed(renderUpdate(shown, screen, hiddenCursor, traits));
    EXPECT_TRUE(showsModel(emulator, screen, hiddenCursor, traits, 25));
    // Walks the cells outside the 80 by 25 grid: from column 81 on rows 1 to 25 and the full width
    // of rows 26 to 30. They must read 0, that is erased, which painted spaces would not.
    for (int row = 1; row <= 30; ++row)
        for (int column = row <= 25 ? 81 : 1; column <= 100; ++column)
            ASSERT_EQ(emulator.cell(row, column).chars[0], 0u) << row << "," << column;
}

// A random walk over the kinds of change the console makes: single cells,
// cleared screens, scrolled windows, typed characters, cursor moves and
// shapes, and frames that change nothing.
void changeAtRandom(std::mt19937& random, ScreenCells& screen, CursorLook& cursor) {
    // Both ends are included. The standard fixes the numbers mt19937 yields but not how
    // uniform_int_distribution uses them, so a seed replays the same walk just with the same
    // standard library.
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Beside plain colours the list has the awkward ones: blinking (0x8E, 0x8C), background bits
    // that must be ignored (0x1F), black on black steady and blinking (0x00, 0x80), and 0xF1 with
    // blink and background bits together.
    const std::uint8_t attributes[] = {7, 2, 10, 11, 12, 13, 14, 0x8E, 0x8C, 0x1F, 0x00, 0x80, 0xF1};
    auto anyAttribute = [&] { return attributes[pick(0, static_cast<int>(std::size(attributes)) - 1)]; };
    // One time in four any code from 0 to 255, which brings in control codes, box characters and
    // the codes that look like a space; otherwise printable ASCII.
    auto anyCharacter = [&] { return static_cast<std::uint8_t>(pick(0, 3) == 0 ? pick(0, 255) : pick(32, 126)); };
    switch (pick(0, 7)) {
        case 0:
            for (int count = pick(1, 6); count > 0; --count)
                screen.at(pick(1, screenRows), pick(1, screenColumns)) = {anyCharacter(), anyAttribute()};
            break;
        case 1: fill(screen, anyAttribute()); break;
        case 2: {  // the text window scrolls
            const std::uint8_t attribute = anyAttribute();
            // Rows are copied from the top down, so each is read before it is overwritten. Going
            // upwards would spread the bottom row over the whole window. The rows below
            // windowBottomRow stay as they are.
            for (int row = 1; row < windowBottomRow; ++row)
                for (int column = 1; column <= screenColumns; ++column) screen.at(row, column) = screen.at(row + 1, column);
            for (int column = 1; column <= screenColumns; ++column) screen.at(windowBottomRow, column) = {' ', attribute};
            break;
        }
        case 3: {  // a line of text, sometimes up to the last column
            const int row = pick(1, screenRows);
            // Half of the lines start in column 60 or later, so that many of them reach column 80,
            // where the terminal waits to wrap.
            const int column = pick(0, 1) ? pick(1, screenColumns) : pick(60, screenColumns);
            const std::uint8_t attribute = anyAttribute();
            // The length is drawn again on every pass, so a line goes on after n cells with a
            // chance of (40 - n) in 40. Short lines are common and long ones rare, and at least
            // one cell is written.
            for (int at = column; at <= screenColumns && at < column + pick(1, 40); ++at)
                screen.at(row, at) = {anyCharacter(), attribute};
            break;
        }
        case 4:  // typing at a visible cursor
            screen.at(cursor.row, cursor.column) = {anyCharacter(), anyAttribute()};
            cursor.visible = true;
            // From column 80 typing goes on in column 1 of the next row. On the last row it stays
            // there, since the model does not scroll by itself.
            if (cursor.column < screenColumns) ++cursor.column;
            else cursor = {true, std::min(cursor.row + 1, screenRows), 1, cursor.shape};
            break;
        case 5:
            // The last column is picked on purpose one time in four, far more often than an even
            // draw would, because a cursor there is the hardest to place after a write.
            cursor = {pick(0, 3) != 0, pick(1, screenRows), pick(0, 3) == 0 ? screenColumns : pick(1, screenColumns),
                      pick(0, 1) ? CursorShape::underline : CursorShape::halfBlock};
            break;
        case 6: cursor.visible = !cursor.visible; break;
        default: break;  // nothing changes
    }
}

// One kind of terminal for the random walk. The renderer's traits and the emulator are both built
// from it, so the two agree on UTF-8 and on how an erase is coloured.
struct EmulatorCase {
    const char* name;
    bool trueColour, utf8;
    CursorShapeControl shapes;
    int terminalRows;
    bool erases = false;  // the terminal erases in the current background
    // GoogleTest finds this by argument lookup and prints the name in a failure, where it would
    // otherwise dump the bytes of the struct.
    friend void PrintTo(const EmulatorCase& item, std::ostream* out) { *out << item.name; }
};

class RenderRandomWalk : public ::testing::TestWithParam<EmulatorCase> {};

// Each case runs 20 seeds of 300 steps, 6,000 frames, and compares after every frame. Errors of
// the picture carried in shown can build up over many steps, and checking each time makes the
// reported seed and step the first ones that went wrong.
TEST_P(RenderRandomWalk, EmulatorAlwaysEndsUpShowingTheModel) {
    const EmulatorCase& item = GetParam();
    const TerminalTraits traits = traitsOf(item.trueColour, item.utf8, item.shapes, item.terminalRows, 80, item.erases);
    const int drawnRows = std::min(item.terminalRows, screenRows);
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        // One row more than the renderer is told of, to catch any write there.
        // An emulator that erases as the renderer was told the terminal does.
        Emulator emulator(item.terminalRows + (item.terminalRows < screenRows ? 1 : 0), 80, item.utf8, item.erases);
        // Keeps the size and sets every count to 0, so damage from creating the emulator is not
        // put down to the renderer.
        emulator.damagedCellsPerRow.assign(emulator.damagedCellsPerRow.size(), 0);
        ScreenCells screen;
        CursorLook cursor;
        TerminalPicture shown;
        for (int step = 0; step < 300; ++step) {
            const ScreenCells before = screen;
            const CursorLook cursorBefore = cursor;
            changeAtRandom(random, screen, cursor);
            const std::string bytes = renderUpdate(shown, screen, cursor, traits);
            // Step 0 is left out because the first frame must be painted even if the random change
            // did nothing. The reverse is not asked: a change that cannot be seen may also give no
            // bytes.
            if (step > 0 && screen == before && cursor == cursorBefore) {
                ASSERT_EQ(bytes, "");
            }
            if (!traits.utf8) {
                // A terminal without UTF-8 would show the bytes of a multi-byte character as
                // several glyphs, so every byte must be below 0x80.
                ASSERT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char byte) { return (byte & 0x80) == 0; }));
            }
            ASSERT_TRUE(onlyListedSequences(bytes));
            emulator.feed(bytes);
            ASSERT_TRUE(showsModel(emulator, screen, cursor, traits, drawnRows)) << "seed " << seed << " step " << step;
        }
        // The damage count also rises for erased cells, so it can be held to 0 just where the
        // renderer does not erase. For the others the text of the extra row is checked instead.
        if (item.terminalRows < screenRows && !item.erases) {
            EXPECT_EQ(emulator.damagedCellsPerRow.back(), 0) << "seed " << seed;
        } else if (item.terminalRows < screenRows) {
            // An erase reaches the row the renderer does not know of; nothing
            // may be written there.
            EXPECT_EQ(emulator.rowText(item.terminalRows + 1, 80), std::string(80, ' ')) << "seed " << seed;
        }
    }
}

// The names become part of the test names, which GoogleTest limits to letters, digits and
// underscores and which must differ from one another.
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
    test_support::VtermTerminal terminal{25, 80};
    // Cleared so that the callbacks not set below are null, which libvterm takes as not wanted.
    VTermStateCallbacks callbacks{};
    // Positions are counted from 0, in the order of writing, and a cell written twice appears
    // twice. That is what sets this apart from the emulator, which shows just the final state.
    std::vector<std::pair<VTermPos, char32_t>> written;

    // The terminal keeps the address of this object to pass to the callback, so a recorder must
    // stay where it was built: a copy would go on recording into the first one.
    GlyphRecorder() {
        // The callback has to be a plain C function pointer, which a lambda gives when it captures
        // nothing. The recorder therefore comes in through the user pointer.
        callbacks.putglyph = [](VTermGlyphInfo* info, VTermPos position, void* self) {
            static_cast<GlyphRecorder*>(self)->written.emplace_back(position, info->chars[0]);
            return 1;
        };
        terminal.useState(callbacks, this);
    }

    void feed(std::string_view bytes) { terminal.feed(bytes); }
};

// The pictures the program asks the terminal to show when the title's key,
// the first answer's first key and the again-prompt's answer are taken.
struct ProgramScreen {
    const char* name;
    // Held by value, so a screen outlives the host it was seen on.
    ScreenCells cells;
    CursorLook cursor;
};

std::vector<ProgramScreen> programScreens() {
    // The host plays a whole run from typed keys and keeps what was on the screen when each was
    // taken. Looking up 'k', '1' and 'b' therefore gives the title, the first question and the
    // again-prompt. A change to the script must keep these keys in step with the lookups below.
    testing::WatchedHost host;
    host.script.type("k1000\r1500\rb\r");
    testing::runWith(host, testing::onConsole);
    const testing::Sight& title = host.sightAt('k');
    const testing::Sight& entry = host.sightAt('1');
    const testing::Sight& report = host.sightAt('b');
    // The references point into the local host, so cells and cursors are copied into the result
    // before it goes away.
    return {{"title", title.cells, title.cursor}, {"entry", entry.cells, entry.cursor}, {"report", report.cells, report.cursor}};
}

TerminalTraits traitsOfTerm(const char* term, bool trueColour) {
    // The traits are worked out from settings as a real start would supply them, not filled in by
    // hand. Whether the terminal erases in the background thus follows from its name, and the
    // tests cover that choice too.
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
            // The emulator erases the way the traits say, so a wrong use of ESC[J shows up as
            // cells with the wrong background.
            Emulator emulator(25, 80, true, traits.erasesInBackground);
            emulator.feed(shellLeftovers);
            // One picture serves all three screens, so the entry and report screens are drawn as
            // changes to the one before, on top of what the shell left behind.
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
    // The last argument makes this emulator erase in its default colours although the traits
    // promise the background colour. The mismatch is the point, and showsModel has to notice it.
    Emulator emulator(25, 80, true, false);
    TerminalPicture shown;
    emulator.feed(renderUpdate(shown, title.cells, title.cursor, traits));
    EXPECT_FALSE(showsModel(emulator, title.cells, title.cursor, traits, 25));
}

// The emulator's final state cannot tell a painted blank from a skipped one that was erased to the
// same look, so this test records every glyph as it is written.
TEST(RenderProgramScreens, FirstFrameOnATerminalThatErasesInBlackPaintsNoBlankBeyondAShortGap) {
    const ProgramScreen title = programScreens().front();
    const TerminalTraits traits = traitsOfTerm("xterm-256color", false);
    GlyphRecorder recorder;
    TerminalPicture shown;
    recorder.feed(renderUpdate(shown, title.cells, title.cursor, traits));
    int text = 0;
    // Counts the cells that hold something other than a space; each of them should cost exactly
    // one glyph.
    for (const Cell& cell : title.cells.cells) text += cell.character != ' ';
    int blanks = 0;
    for (const auto& [position, glyph] : recorder.written) {
        if (glyph != U' ') continue;
        ++blanks;
        // A blank is written only where it is shorter than moving over it:
        // between two texts on its row, at most three cells apart.
        const int row = position.row + 1, column = position.col + 1;
        // Looks outwards for the nearest text on each side, ending at 0 or 81 if there is none.
        // With text in columns 10 and 14 the gap is 14 - 10 - 1 = 3: three blanks are 3 bytes and
        // ESC[3C is 4. At four blanks both cost 4, so the move has nothing to lose.
        int before = column - 1, after = column + 1;
        while (before >= 1 && title.cells.at(row, before).character == ' ') --before;
        while (after <= screenColumns && title.cells.at(row, after).character == ' ') ++after;
        EXPECT_TRUE(before >= 1 && after <= screenColumns && after - before - 1 <= 3)
            << "blank written at " << row << "," << column;
    }
    // Taking the blanks away leaves the text glyphs. A higher number than the count from the model
    // means a cell was drawn twice, a lower one that some were missed.
    EXPECT_EQ(static_cast<int>(recorder.written.size()) - blanks, text) << "every text cell once";
}

TEST(RenderProgramScreens, FirstFrameOnGnuScreenWritesEveryCell) {
    const ProgramScreen title = programScreens().front();
    const TerminalTraits traits = traitsOfTerm("screen", false);
    GlyphRecorder recorder;
    TerminalPicture shown;
    const std::string bytes = renderUpdate(shown, title.cells, title.cursor, traits);
    recorder.feed(bytes);
    // Marks cells instead of counting glyphs, so a cell written twice does not hide one that was
    // left out. The index is row x 80 + column from 0, 2,000 entries in all.
    std::vector<bool> seen(static_cast<std::size_t>(screenRows * screenColumns), false);
    for (const auto& [position, glyph] : recorder.written) seen[static_cast<std::size_t>(position.row * screenColumns + position.col)] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), screenRows * screenColumns);
    // An erase here would leave the default background, not black, so the renderer must do without
    // it on this terminal.
    EXPECT_EQ(bytes.find("\x1b[J"), std::string::npos);
}

TEST(RenderProgramScreens, TitleAndEntryScreenStayWithinTheirBytesOnXterm) {
    const std::vector<ProgramScreen> screens = programScreens();
    for (const bool trueColour : {false, true}) {
        const TerminalTraits traits = traitsOfTerm("xterm-256color", trueColour);
        TerminalPicture shown;
        // The title has to be rendered first: the entry screen is measured as the change from it,
        // which is what a user's terminal receives after the title's key.
        const std::size_t title = renderUpdate(shown, screens[0].cells, screens[0].cursor, traits).size();
        const std::size_t entry = renderUpdate(shown, screens[1].cells, screens[1].cursor, traits).size();
        // True colour gets a higher limit on the title because each colour is longer, for example
        // 38;2;255;85;255 in place of 95.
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
    // The reset depends on what the terminal can do. xterm has a sequence that restores the cursor
    // colour (OSC 112). For the rxvt and mlterm kinds the old colour must be named again, either
    // as a palette number taken from defaultForeground or as the text kept in savedForeground.
    const struct {
        CursorColourControl control;
        int foreground;
        std::string_view reset;
    } cases[] = {
        {CursorColourControl::xterm, 0, "\x1b]112\x07"},
        {CursorColourControl::rxvtPalette, 0, "\x1b]12;0\x07"},
        {CursorColourControl::rxvtPalette, 15, "\x1b]12;15\x07"},
        {CursorColourControl::rxvtForeground, 0, "\x1b]12;rgb:0000/0000/0000\x07"},
        {CursorColourControl::mltermForeground, 0, "\x1b]10;rgb:0000/0000/0000\x07"},
        {CursorColourControl::none, 0, ""},
    };
    for (const auto& item : cases) {
        TerminalTraits traits = traitsOf(false, true);
        traits.cursorColours = item.control;
        traits.defaultForeground = item.foreground;
        // Set for every kind, though just the two Foreground ones give it back, so the other cases
        // also show that it is not sent where it does not belong.
        traits.savedForeground = "rgb:0000/0000/0000";
        // mlterm's cursor takes the default foreground's colour (OSC 10).
        const std::string osc = item.control == CursorColourControl::mltermForeground ? "\x1b]10;" : "\x1b]12;";
        TerminalPicture shown = pictureShowing(screen, hiddenCursor, traits);
        const CursorLook grey{true, 23, 54, CursorShape::underline, 7};
        // Colour 7 is 170 in each channel, aa in hexadecimal. BEL (07) ends the sequence.
        const std::string set = item.control == CursorColourControl::none ? "" : osc + "rgb:aa/aa/aa\x07";
        EXPECT_EQ(renderUpdate(shown, screen, grey, traits), "\x1b[23;54H\x1b[4 q" + set + "\x1b[?25h");
        // The cursor colour is remembered in the picture like the shape, so an unchanged look
        // sends nothing.
        EXPECT_EQ(renderUpdate(shown, screen, grey, traits), "");
        const CursorLook yellow{true, 23, 54, CursorShape::underline, 14};
        if (item.control != CursorColourControl::none) {
            // The pen changes along with the cursor: 93 prepares it for the next typed character,
            // and ff/ff/55 is the same yellow as 255;255;85.
            EXPECT_EQ(renderUpdate(shown, screen, yellow, traits), "\x1b[93m" + osc + "rgb:ff/ff/55\x07");
        }
        const std::string finish = renderFinish(shown, yellow, traits);
        EXPECT_TRUE(onlyListedSequences(finish)) << visibleBytes(finish);
        // Pen, shape and colour are given back before the cursor is shown. For the kind without
        // colour control the reset is empty and the rest stays the same.
        EXPECT_EQ(finish, "\x1b[0m\x1b[0 q" + std::string(item.reset) + "\x1b[?25h");
    }
    // What is asked at start, for the colours given back, is listed too.
    EXPECT_TRUE(onlyListedSequences(foregroundQuery));
}

}  // namespace
}  // namespace veltrane
