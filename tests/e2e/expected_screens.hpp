#pragma once
// What the user should see, written down from the product's own texts: the
// screens as rows, columns and colour numbers, and the same output as the
// byte stream of a run with redirected output.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pty_session.hpp"
#include "screen_texts.hpp"

namespace veltrane::e2e {

// Colour numbers of the PC text palette; 16 to 31 blink.
enum Colour : int {
    green = 2,
    lightGrey = 7,
    lightGreen = 10,
    lightCyan = 11,
    lightRed = 12,
    lightMagenta = 13,
    yellow = 14,
    blinkingYellow = 30,
};

Rgb paletteRgb(int colour);       // the exact RGB of colour 0 to 15
int ansiIndexOf(int colour);      // the ANSI index that shows colour 0 to 15

// A text at a row and column, in one colour.
struct ScreenLine {
    int row;
    int column;
    std::string text;
    int colour;
};

// A line centred on 80 columns. When the free columns are odd the extra
// space may go before or after the text; both are accepted, the same way
// for every centred line of one run.
enum class Centring { extraSpaceAfter, extraSpaceBefore };
int centredColumn(const std::string& text, Centring centring);

using screen_texts::againPrompt;
using screen_texts::descriptionLines;
using screen_texts::desiredPrompt;
using screen_texts::hitAnyKey;
using screen_texts::knownPrompt;
using screen_texts::pressAnyKey;
using screen_texts::programTitle;

std::vector<ScreenLine> titleScreen(Centring centring);
std::vector<ScreenLine> entryScreenHead();     // rows 1 to 12, before the first prompt
std::vector<ScreenLine> closingScreen();

// The report lines on rows 18 to 21 for a desired and known answer.
struct ReportCase {
    const char* desired;
    const char* known;
    std::string partnerLine;
    std::string resultLine;
    std::string errorLine;  // empty when left out
    friend void PrintTo(const ReportCase& report, std::ostream* out) {
        *out << "desired " << report.desired << ", known " << report.known;
    }
};

// Redirected output.
std::string transcriptOf(const std::vector<ScreenLine>& lines);  // rows in order, blank rows as line ends
std::string titleTranscript(Centring centring);
std::string entryTranscriptToFirstPrompt();  // ends with the first prompt's "? "
std::string closingTranscript();
std::string reportTranscript(const ReportCase& report);

// Checks a whole screen: the given lines and blanks everywhere else, texts
// and colours, for the rows the terminal has.
struct ColourMode {
    bool trueColour = true;
};
::testing::AssertionResult screenShows(const PtySession& session, const std::vector<ScreenLine>& lines,
                                       ColourMode mode, int firstRow = 1, int lastRow = 25,
                                       bool blankElsewhere = true);
// A text at a row and column in a colour (colours of blanks are not looked at).
::testing::AssertionResult textAt(const PtySession& session, const ScreenLine& line, ColourMode mode);
// The cell shows colour `colour` (blink included) on black.
::testing::AssertionResult cellHasColour(const PtySession& session, int row, int column, int colour,
                                         ColourMode mode);

}  // namespace veltrane::e2e
