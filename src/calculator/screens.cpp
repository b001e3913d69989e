#include "calculator/screens.hpp"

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

void printLine(Console& console, std::string_view text) { printText(console, text, true); }

void printEmptyLines(Console& console, int count) {
    for (int i = 0; i < count; ++i) printLine(console, "");
}

void printIndented(Console& console, int spaces, std::string_view text) {
    std::string line(static_cast<std::size_t>(spaces), ' ');
    line += text;
    printLine(console, line);
}

void printTitleLine(Console& console) {
    setColour(console, colour::lightMagenta);
    printLine(console, centred(programTitle));
}

// The circuit: the known resistor above, the one to find below, the
// parallel resistance taken across the middle.
void printDiagram(Console& console) {
    const std::string side = "|" + std::string(31, ' ') + "|";
    printIndented(console, 33, "KNOWN RESISTOR");
    printIndented(console, 24, "____________/\\/\\/\\/\\___________");
    printIndented(console, 23, side);
    printIndented(console, 23, side);
    printIndented(console, 23, "|----o PARALLEL RESISTANCE o----|");
    printIndented(console, 23, side);
    printIndented(console, 23, "|        UNKNOWN RESISTOR       |");
    printIndented(console, 23, "|____________/\\/\\/\\/\\___________|");
}

}  // namespace

std::string centred(std::string_view text) {
    const std::size_t spaces = text.size() < screenColumns ? (screenColumns - text.size()) / 2 : 0;
    std::string line(spaces, ' ');
    line += text;
    return line;
}

void drawTitleScreen(Console& console) {
    positionCursor(console, 1, 1);
    printTitleLine(console);

    setColour(console, colour::lightCyan);
    printEmptyLines(console, 1);
    printLine(console, centred(settings::creditLine));
    printEmptyLines(console, 2);

    setColour(console, colour::lightGreen);
    printLine(console, centred(settings::versionLine));
    printLine(console, centred(settings::licenceLine));
    printEmptyLines(console, 2);

    setColour(console, colour::lightRed);
    for (std::string_view line : descriptionLines) printIndented(console, 8, line);
    printEmptyLines(console, 2);

    // The start line blinks; light cyan is set first and never shows.
    setColour(console, colour::lightCyan);
    positionCursor(console, 20, 30);
    setColour(console, colour::blinking(colour::yellow));
    printLine(console, "PRESS ANY KEY TO START");
}

void drawEntryScreen(Console& console) {
    clearScreen(console);
    printTitleLine(console);
    printEmptyLines(console, 1);

    setColour(console, colour::lightCyan);
    printDiagram(console);
    printEmptyLines(console, 1);

    setColour(console, colour::green);
    printLine(console, "Press X To Exit Program");
    printEmptyLines(console, 1);
}

void drawClosingScreen(Console& console) {
    clearScreen(console);
    setColour(console, colour::lightRed);
    for (std::string_view line : closingRequestLines) printIndented(console, 5, line);

    setColour(console, colour::lightMagenta);
    printEmptyLines(console, 3);
    printIndented(console, 32, settings::addressName);
    printIndented(console, 31, settings::addressStreet);
    printIndented(console, 30, settings::addressTown);

    setColour(console, colour::yellow);
    printEmptyLines(console, 3);
    printLine(console, "You will receive the latest version of this program (unless you specify an");
    printLine(console, settings::closingSecondLine);
    printLine(console, "with the stand-alone executable file.   Please specify 3 1/2 inch OR 5 1/4");
    printLine(console, "inch disk with your order.    Any suggestions or bugs found can be sent to");
    printLine(console, "the above address.  Thank you.");
}

}  // namespace veltrane
