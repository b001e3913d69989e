/*
 * Holds the screens the tests expect and compares a live session with them. A screen is a list of
 * placed, coloured texts that serves two paths: screenShows lays it over blank rows and checks
 * characters and colours, while transcriptOf flattens it into the bytes of a redirected run. The
 * flattening walks downwards only, so the lists keep their rows in ascending order. Colour checks
 * end in colourMismatch, which compares exact RGB values or ANSI indexes, depending on the mode.
 */
#include "expected_screens.hpp"

#include <sstream>

#include "calculator/build_settings.hpp"

namespace veltrane::e2e {

namespace {

// Indexed by colour number. Entry n + 8 is entry n with 0x55 added to each channel, except for 6
// and 14, because brown has its green lowered to 0x55.
constexpr Rgb palette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// The PC palette puts blue at 1 and red at 4 (cyan 3, brown 6); ANSI has
// them the other way round.
constexpr int ansiIndex[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

const std::string crlf = "\r\n";

// A negative count gives an empty string; cast unchecked, it would turn into a huge size and make
// the constructor throw.
std::string spaces(int count) { return std::string(static_cast<std::size_t>(count > 0 ? count : 0), ' '); }

std::string hex(const Rgb& rgb) {
    // Six hex digits and the terminator need seven bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", rgb.red, rgb.green, rgb.blue);
    return text;
}

// Why the cell does not show `colour` on black, or empty.
std::string colourMismatch(const CellView& cell, int colour, ColourMode mode) {
    std::ostringstream problem;
    // The low four bits pick the colour and 16 or more adds blinking, so 30 is colour 14, yellow,
    // blinking.
    const int base = colour & 15;
    const bool blinks = colour >= 16;
    if (mode.trueColour) {
        // A cell left in the terminal's default colour fails even if its value happens to be
        // equal, because the program has to set the colour itself.
        if (!isRgb(cell.foreground) || isDefaultColour(cell.foreground) || !(rgbOf(cell.foreground) == paletteRgb(base))) {
            problem << "foreground " << describeColour(cell.foreground) << ", wanted rgb " << hex(paletteRgb(base)) << "; ";
        }
        if (!isRgb(cell.background) || isDefaultColour(cell.background) || !(rgbOf(cell.background) == Rgb{})) {
            problem << "background " << describeColour(cell.background) << ", wanted rgb 000000; ";
        }
    } else {
        if (!isIndexed(cell.foreground) || isDefaultColour(cell.foreground) || indexOf(cell.foreground) != ansiIndexOf(base)) {
            problem << "foreground " << describeColour(cell.foreground) << ", wanted index " << ansiIndexOf(base) << "; ";
        }
        if (!isIndexed(cell.background) || isDefaultColour(cell.background) || indexOf(cell.background) != 0) {
            problem << "background " << describeColour(cell.background) << ", wanted index 0; ";
        }
    }
    if (cell.blink != blinks) problem << (blinks ? "not blinking; " : "blinking; ");
    // Bright colours must come from the colour number alone; many terminals brighten bold text,
    // which would hide a wrong number.
    if (cell.bold) problem << "bold; ";
    if (cell.reverse) problem << "reverse; ";
    return problem.str();
}

}  // namespace

// The mask drops the blink part, so 30 looks up entry 14 and no number can index outside the
// table.
Rgb paletteRgb(int colour) { return palette[colour & 15]; }
// For example, light red 12 becomes index 9 and yellow 14 becomes 11; green 2 stays 2.
int ansiIndexOf(int colour) { return ansiIndex[colour & 15]; }

// A text of 13 characters leaves 67 free columns: 33 go before it for extraSpaceAfter, giving
// column 34, and 34 for extraSpaceBefore, giving column 35. With an even number free both
// centrings agree.
int centredColumn(const std::string& text, Centring centring) {
    const int free = 80 - static_cast<int>(text.size());
    const int before = centring == Centring::extraSpaceAfter ? free / 2 : (free + 1) / 2;
    return before + 1;
}

std::vector<ScreenLine> titleScreen(Centring centring) {
    const std::string credit = settings::creditLine;
    const std::string version = settings::versionLine;
    const std::string licence = settings::licenceLine;
    std::vector<ScreenLine> lines{
        {1, centredColumn(programTitle, centring), programTitle, lightMagenta},
        {3, centredColumn(credit, centring), credit, lightCyan},
        {6, centredColumn(version, centring), version, lightGreen},
        {7, centredColumn(licence, centring), licence, lightGreen},
    };
    // The description runs down from row 10, one row for each text, all starting at column 9.
    int row = 10;
    for (const char* text : descriptionLines) lines.push_back({row++, 9, text, lightRed});
    // Must stay the last entry, since titleTranscript removes it with pop_back.
    lines.push_back({20, 30, pressAnyKey, blinkingYellow});
    return lines;
}

std::vector<ScreenLine> entryScreenHead() {
    // The sides are 33 characters wide and fill columns 24 to 56. The top edge on row 4 is only 31
    // wide and starts at column 25, between them.
    const std::string side = "|" + spaces(31) + "|";
    return {
        {1, 37, programTitle, lightMagenta},
        {3, 34, "KNOWN RESISTOR", lightCyan},
        {4, 25, "____________/\\/\\/\\/\\___________", lightCyan},
        {5, 24, side, lightCyan},
        {6, 24, side, lightCyan},
        {7, 24, "|----o PARALLEL RESISTANCE o----|", lightCyan},
        {8, 24, side, lightCyan},
        {9, 24, "|        UNKNOWN RESISTOR       |", lightCyan},
        {10, 24, "|____________/\\/\\/\\/\\___________|", lightCyan},
        {12, 1, "Press X To Exit Program", green},
    };
}

// Rows left out, such as 4 to 6, are expected blank on the screen and become bare line ends in the
// transcript.
std::vector<ScreenLine> closingScreen() {
    return {
        {1, 6, "To obtain a copy of the source code for this program, please send", lightRed},
        {2, 6, "a check or money order for  $2.75  to cover the cost of the disk,", lightRed},
        {3, 6, "postage and handling to:", lightRed},
        {7, 33, settings::addressName, lightMagenta},
        {8, 32, settings::addressStreet, lightMagenta},
        {9, 31, settings::addressTown, lightMagenta},
        {13, 1, "You will receive the latest version of this program (unless you specify an", yellow},
        {14, 1, settings::closingSecondLine, yellow},
        {15, 1, "with the stand-alone executable file.   Please specify 3 1/2 inch OR 5 1/4", yellow},
        {16, 1, "inch disk with your order.    Any suggestions or bugs found can be sent to", yellow},
        {17, 1, "the above address.  Thank you.", yellow},
    };
}

std::string transcriptOf(const std::vector<ScreenLine>& lines) {
    std::string out;
    int row = 1;
    for (const auto& line : lines) {
        // Fills the gap down to the line's row: a first line on row 3 is preceded by two line
        // ends. A line whose row has already been passed would simply be written next, so order
        // matters and a row can hold only one entry.
        for (; row < line.row; ++row) out += crlf;
        out += spaces(line.column - 1) + line.text + crlf;
        ++row;
    }
    return out;
}

std::string titleTranscript(Centring centring) {
    auto lines = titleScreen(centring);
    // Takes off the start line, which is written back below after two line ends and without its
    // column indent.
    lines.pop_back();
    // The start line is placed by moving the cursor, which writes nothing
    // to a redirected output.
    return transcriptOf(lines) + crlf + crlf + pressAnyKey + crlf;
}

// The head ends on row 12 with a line end, so one more leaves row 13 blank and puts the prompt on
// row 14. Nothing follows the prompt, as the answer is typed on the same line.
std::string entryTranscriptToFirstPrompt() { return transcriptOf(entryScreenHead()) + crlf + desiredPrompt; }

std::string closingTranscript() { return transcriptOf(closingScreen()); }

std::string reportTranscript(const ReportCase& report) {
    std::string out = report.partnerLine + crlf + crlf + report.resultLine + crlf;
    // An absent error line must not leave a line end behind, or the transcript would be one row
    // too long.
    if (!report.errorLine.empty()) out += report.errorLine + crlf;
    return out;
}

::testing::AssertionResult cellHasColour(const PtySession& session, int row, int column, int colour,
                                         ColourMode mode) {
    const std::string problem = colourMismatch(session.cell(row, column), colour, mode);
    if (problem.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row " << row << " column " << column << " (colour " << colour
                                         << "): " << problem;
}

::testing::AssertionResult textAt(const PtySession& session, const ScreenLine& line, ColourMode mode) {
    std::ostringstream failures;
    const std::string rowText = session.rowText(line.row);
    const auto start = static_cast<std::size_t>(line.column - 1);
    // Colours are examined only when the text is right, since the colours of wrong characters
    // would say nothing useful.
    if (rowText.compare(start, line.text.size(), line.text) != 0) {
        failures << "row " << line.row << " column " << line.column << ": wanted \"" << line.text << "\"\n  row is \""
                 << rowText << "\"\n";
    } else {
        for (std::size_t i = 0; i < line.text.size(); ++i) {
            // A blank shows no foreground, so its colour cannot be seen and is not held against
            // the program.
            if (line.text[i] == ' ') continue;
            const int column = line.column + static_cast<int>(i);
            const std::string problem = colourMismatch(session.cell(line.row, column), line.colour, mode);
            if (!problem.empty()) {
                failures << "row " << line.row << " column " << column << " '" << line.text[i] << "' (colour "
                         << line.colour << "): " << problem << "\n";
                break;  // one cell per line says enough
            }
        }
    }
    if (failures.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failures.str();
}

::testing::AssertionResult screenShows(const PtySession& session, const std::vector<ScreenLine>& lines,
                                       ColourMode mode, int firstRow, int lastRow, bool blankElsewhere) {
    std::ostringstream failures;
    // On a terminal with 24 rows, row 25 is left out of both passes rather than reported as
    // missing.
    const int last = std::min(lastRow, session.rows());
    for (int row = firstRow; row <= last; ++row) {
        // Starts from a blank row of full width and lays each text over it, so several entries may
        // share a row. Replacing equal lengths keeps the width as long as the text ends within the
        // row.
        std::string wanted = spaces(session.columns());
        bool any = false;
        for (const auto& line : lines) {
            if (line.row != row) continue;
            any = true;
            wanted.replace(static_cast<std::size_t>(line.column - 1), line.text.size(), line.text);
        }
        // Without blankElsewhere only rows that have an entry are compared, but those still in
        // full, blanks included.
        if (!any && !blankElsewhere) continue;
        const std::string shown = session.rowText(row);
        if (shown != wanted) {
            failures << "row " << row << ":\n  wanted \"" << wanted << "\"\n  shown  \"" << shown << "\"\n";
        }
    }
    for (const auto& line : lines) {
        if (line.row < firstRow || line.row > last) continue;
        auto result = textAt(session, line, mode);
        // A row whose text was already reported gets no colour message as well. The colon keeps
        // row 1 from matching row 11, and textAt writes "row 1 column", so colour failures of two
        // entries on one row are both kept.
        if (!result && failures.str().find("row " + std::to_string(line.row) + ":") == std::string::npos) {
            failures << result.message();
        }
    }
    if (failures.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failures.str() << "screen:\n" << session.screenText();
}

}  // namespace veltrane::e2e
