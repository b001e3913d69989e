#include "calculator/screens.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "calculator/build_settings.hpp"
#include "calculator/colours.hpp"
#include "console/text_screen.hpp"

namespace veltrane {

namespace {

constexpr std::string_view programTitle = "VELTRANE";

constexpr std::string_view descriptionLines[] = {
    "If you've ever found that the resistor value you need is not a",
    "value you have on hand (or is not a standard value), then this",
    "program is for you!   You enter the value you need to have and",
    "a resistor value that you have on hand  (must be  greater than",
    "the value you need).   This program  will tell you the nearest",
    "standared 1 percent resistor to place in parallel with the one",
    "you  have  to  obtain a parallel resistance that is closest to",
    "the value you need to have.",
};

constexpr std::string_view closingRequestLines[] = {
    "To obtain a copy of the source code for this program, please send",
    "a check or money order for  $2.75  to cover the cost of the disk,",
    "postage and handling to:",
};

// A step of a fixed screen: the screen cleared, a colour set, the cursor
// placed, or a whole line printed.
struct ScreenStep {
    enum class Kind : std::uint8_t { clear, colour, position, line };
    Kind kind = Kind::line;
    int colour = 0;
    int row = 0;
    int column = 0;
    std::string line;
};

// A screen whose text never changes, made once: its steps, and all of its
// lines as a redirected output gets them, each ended by CR LF.
struct FixedScreen {
    std::vector<ScreenStep> steps;
    std::string streamText;
    // Where the steps leave the colour and the cursor: all that a redirected
    // output, which shows no cells, keeps of them.
    int lastColour = -1;
    int lastRow = 0;
    int lastColumn = 0;

    void clear() {
        steps.push_back({ScreenStep::Kind::clear, 0, 0, 0, {}});
        lastRow = 1;
        lastColumn = 1;
    }
    void colour(int number) {
        steps.push_back({ScreenStep::Kind::colour, number, 0, 0, {}});
        lastColour = number;
    }
    void position(int row, int column) {
        steps.push_back({ScreenStep::Kind::position, 0, row, column, {}});
        lastRow = row;
        lastColumn = column;
    }
    void line(std::string text) {
        streamText += text;
        streamText += "\r\n";
        steps.push_back({ScreenStep::Kind::line, 0, 0, 0, std::move(text)});
    }
    void indented(int spaces, std::string_view text) {
        std::string indentedText(static_cast<std::size_t>(spaces), ' ');
        indentedText += text;
        line(std::move(indentedText));
    }
    void emptyLines(int count) {
        for (int i = 0; i < count; ++i) line({});
    }
};

void drawFixedScreen(Console& console, const FixedScreen& screen) {
    // Redirected output gets the lines in one piece, and the colour and the
    // cursor as the steps leave them.
    if (printWholeLines(console, screen.streamText)) {
        if (screen.lastColour >= 0) setColour(console, screen.lastColour, RaiseSite::screenLastColour);
        if (screen.lastRow > 0) {
            console.screen.row = screen.lastRow;
            console.screen.column = screen.lastColumn;
        }
        return;
    }
    for (const ScreenStep& step : screen.steps) {
        switch (step.kind) {
            case ScreenStep::Kind::clear: clearScreen(console); break;
            case ScreenStep::Kind::colour: setColour(console, step.colour, RaiseSite::screenStepColour); break;
            case ScreenStep::Kind::position:
                positionCursor(console, step.row, step.column, RaiseSite::screenStepPosition);
                break;
            case ScreenStep::Kind::line: printText(console, step.line, true); break;
        }
    }
}

void addTitleLine(FixedScreen& screen) {
    screen.colour(colour::lightMagenta);
    screen.line(centred(programTitle));
}

// The circuit: the known resistor above, the one to find below, the
// parallel resistance taken across the middle.
void addDiagram(FixedScreen& screen) {
    const std::string side = "|" + std::string(31, ' ') + "|";
    screen.indented(33, "KNOWN RESISTOR");
    screen.indented(24, "____________/\\/\\/\\/\\___________");
    screen.indented(23, side);
    screen.indented(23, side);
    screen.indented(23, "|----o PARALLEL RESISTANCE o----|");
    screen.indented(23, side);
    screen.indented(23, "|        UNKNOWN RESISTOR       |");
    screen.indented(23, "|____________/\\/\\/\\/\\___________|");
}

FixedScreen titleScreen() {
    FixedScreen screen;
    screen.position(1, 1);
    addTitleLine(screen);

    screen.colour(colour::lightCyan);
    screen.emptyLines(1);
    screen.line(centred(settings::creditLine));
    screen.emptyLines(2);

    screen.colour(colour::lightGreen);
    screen.line(centred(settings::versionLine));
    screen.line(centred(settings::licenceLine));
    screen.emptyLines(2);

    screen.colour(colour::lightRed);
    for (std::string_view line : descriptionLines) screen.indented(8, line);
    screen.emptyLines(2);

    // The start line blinks; light cyan is set first and never shows.
    screen.colour(colour::lightCyan);
    screen.position(20, 30);
    screen.colour(colour::blinking(colour::yellow));
    screen.line("PRESS ANY KEY TO START");
    return screen;
}

FixedScreen entryScreen() {
    FixedScreen screen;
    screen.clear();
    addTitleLine(screen);
    screen.emptyLines(1);

    screen.colour(colour::lightCyan);
    addDiagram(screen);
    screen.emptyLines(1);

    screen.colour(colour::green);
    screen.line("Press X To Exit Program");
    screen.emptyLines(1);
    return screen;
}

FixedScreen closingScreen() {
    FixedScreen screen;
    screen.clear();
    screen.colour(colour::lightRed);
    for (std::string_view line : closingRequestLines) screen.indented(5, line);

    screen.colour(colour::lightMagenta);
    screen.emptyLines(3);
    screen.indented(32, settings::addressName);
    screen.indented(31, settings::addressStreet);
    screen.indented(30, settings::addressTown);

    screen.colour(colour::yellow);
    screen.emptyLines(3);
    screen.line("You will receive the latest version of this program (unless you specify an");
    screen.line(settings::closingSecondLine);
    screen.line("with the stand-alone executable file.   Please specify 3 1/2 inch OR 5 1/4");
    screen.line("inch disk with your order.    Any suggestions or bugs found can be sent to");
    screen.line("the above address.  Thank you.");
    return screen;
}

}  // namespace

std::string centred(std::string_view text) {
    const std::size_t spaces = text.size() < screenColumns ? (screenColumns - text.size()) / 2 : 0;
    std::string line(spaces, ' ');
    line += text;
    return line;
}

// Each screen is made the first time it is drawn and drawn from then on
// without building any text.
void drawTitleScreen(Console& console) {
    static const FixedScreen screen = titleScreen();
    drawFixedScreen(console, screen);
}

void drawEntryScreen(Console& console) {
    static const FixedScreen screen = entryScreen();
    drawFixedScreen(console, screen);
}

void drawClosingScreen(Console& console) {
    static const FixedScreen screen = closingScreen();
    drawFixedScreen(console, screen);
}

}  // namespace veltrane
