// The yardstick for redirected scripting: the same job as VELTRANE's
// redirected run, written the plain way a C++ programmer would write it:
// answers read up to their carriage return, strtod, the search in doubles
// and the screens through printf. For the whole-run benchmark's input it
// writes the same bytes as VELTRANE, which the comparison checks; it does no
// line editing, no extended precision and no failure report.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "calculator/build_settings.hpp"  // the lines the screens show by role

namespace {

// One decade of the standard 1% values. The search in main() needs them in ascending order and
// exactly 96 of them, since it takes index 96 as the sign to start again at 1.00 with a tenfold
// multiplier: after 9.76 ohms comes 10.0.
const double standardValues[96] = {
    1.00, 1.02, 1.05, 1.07, 1.10, 1.13, 1.15, 1.18, 1.21, 1.24, 1.27, 1.30, 1.33, 1.37, 1.40, 1.43,
    1.47, 1.50, 1.54, 1.58, 1.62, 1.65, 1.69, 1.74, 1.78, 1.82, 1.87, 1.91, 1.96, 2.00, 2.05, 2.10,
    2.15, 2.21, 2.26, 2.32, 2.37, 2.43, 2.49, 2.55, 2.61, 2.67, 2.74, 2.80, 2.87, 2.94, 3.01, 3.09,
    3.16, 3.24, 3.32, 3.40, 3.48, 3.57, 3.65, 3.74, 3.83, 3.92, 4.02, 4.12, 4.22, 4.32, 4.42, 4.53,
    4.64, 4.75, 4.87, 4.99, 5.11, 5.23, 5.36, 5.49, 5.62, 5.76, 5.90, 6.04, 6.19, 6.34, 6.49, 6.65,
    6.81, 6.98, 7.15, 7.32, 7.50, 7.68, 7.87, 8.06, 8.25, 8.45, 8.66, 8.87, 9.09, 9.31, 9.53, 9.76,
};

// An empty string padded to a computed width makes the left margin: the 8 characters of VELTRANE
// get (80 - 8) / 2 = 36 spaces. A line of 80 characters or more starts in the first column.
void printCentred(const char* line) {
    const int length = static_cast<int>(std::strlen(line));
    std::printf("%*s%s\r\n", length < 80 ? (80 - length) / 2 : 0, "", line);
}

void printTitleScreen() {
    printCentred("VELTRANE");
    std::fputs("\r\n", stdout);
    printCentred(veltrane::settings::creditLine);
    std::fputs("\r\n\r\n", stdout);
    printCentred(veltrane::settings::versionLine);
    printCentred(veltrane::settings::licenceLine);
    std::fputs(
        "\r\n"
        "\r\n"
        "        If you've ever found that the resistor value you need is not a\r\n"
        "        value you have on hand (or is not a standard value), then this\r\n"
        "        program is for you!   You enter the value you need to have and\r\n"
        "        a resistor value that you have on hand  (must be  greater than\r\n"
        "        the value you need).   This program  will tell you the nearest\r\n"
        "        standared 1 percent resistor to place in parallel with the one\r\n"
        "        you  have  to  obtain a parallel resistance that is closest to\r\n"
        "        the value you need to have.\r\n"
        "\r\n"
        "\r\n"
        "PRESS ANY KEY TO START\r\n", stdout);
}

const char* const entryScreen =
    "                                    VELTRANE\r\n"
    "\r\n"
    "                                 KNOWN RESISTOR\r\n"
    "                        ____________/\\/\\/\\/\\___________\r\n"
    "                       |                               |\r\n"
    "                       |                               |\r\n"
    "                       |----o PARALLEL RESISTANCE o----|\r\n"
    "                       |                               |\r\n"
    "                       |        UNKNOWN RESISTOR       |\r\n"
    "                       |____________/\\/\\/\\/\\___________|\r\n"
    "\r\n"
    "Press X To Exit Program\r\n"
    "\r\n";

void printClosingScreen() {
    std::fputs(
        "     To obtain a copy of the source code for this program, please send\r\n"
        "     a check or money order for  $2.75  to cover the cost of the disk,\r\n"
        "     postage and handling to:\r\n"
        "\r\n\r\n\r\n", stdout);
    std::printf("%32s%s\r\n%31s%s\r\n%30s%s\r\n", "", veltrane::settings::addressName, "",
                veltrane::settings::addressStreet, "", veltrane::settings::addressTown);
    // Unlike the texts written with fputs, this one is a format string, so a percent sign added to
    // it has to be doubled.
    std::printf("\r\n\r\n\r\n"
                "You will receive the latest version of this program (unless you specify an\r\n"
                "%s\r\n"
                "with the stand-alone executable file.   Please specify 3 1/2 inch OR 5 1/4\r\n"
                "inch disk with your order.    Any suggestions or bugs found can be sent to\r\n"
                "the above address.  Thank you.\r\n",
                veltrane::settings::closingSecondLine);
}

// All of standard input, and the index of its next unread byte. main() fills the first and skips
// the title's key; readAnswer() then moves the index on from one answer to the next.
std::string input;
std::size_t at = 0;

// One answer up to its carriage return (line feeds do nothing), echoed as
// typed; false at the end of the input.
bool readAnswer(const char* prompt, std::string& answer) {
    std::printf("%s? ", prompt);
    answer.clear();
    while (at < input.size()) {
        const char c = input[at++];
        if (c == '\r') {
            std::printf("%s\r\n", answer.c_str());
            return true;
        }
        if (c != '\n') answer += c;
    }
    // The input ended before a carriage return: what was gathered so far is not echoed, and main()
    // returns at once without using it.
    return false;
}

// A number as a screen shows it: seven significant digits, no zero before
// the point, exponent notation for the large and the small.
void printNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7G", value);
    const char* digits = text;
    // %G writes 0.11 with its zero, which is stepped over here to show .11; a plain 0 has no point
    // after it and stays. With seven digits 1001.10865 becomes 1001.109, and 10000000 becomes
    // 1E+07.
    if (digits[0] == '0' && digits[1] == '.') ++digits;
    std::printf(" %s ", digits);
}

}  // namespace

// There are two ways out of the dialogue. Input that runs dry returns straight away, without the
// closing screen; an X at either resistor prompt, or anything but a lone A at the last one, breaks
// out of the loop to it.
int main() {
    char chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;) input.append(chunk, got);

    printTitleScreen();
    // Any byte counts as the key, so it is passed over without a look. Empty input ends the run
    // after the title.
    if (at++ >= input.size()) return 0;  // the title's key

    std::string desiredAnswer, knownAnswer, againAnswer;
    for (;;) {
        std::fputs(entryScreen, stdout);
        if (!readAnswer("Enter desired PARALLEL resistance IN OHMS (DO NOT USE K or Meg)", desiredAnswer)) return 0;
        std::fputs("\r\n", stdout);
        if (desiredAnswer == "X" || desiredAnswer == "x") break;
        if (!readAnswer("Enter  KNOWN  resistor  value IN OHMS (DO NOT USE K or Meg)", knownAnswer)) return 0;
        std::fputs("\r\n", stdout);
        if (knownAnswer == "X" || knownAnswer == "x") break;

        // strtod takes the number at the front and ignores what follows, so 1500 ohms reads as
        // 1500; text without a number gives 0.
        const double desired = std::strtod(desiredAnswer.c_str(), nullptr);
        const double known = std::strtod(knownAnswer.c_str(), nullptr);
        // The search relies on this: a parallel combination cannot exceed the known resistor, so
        // it could not reach a desired value above it. Written as a negation, the test also turns
        // away a NaN. It comes before the range checks, so 0.05 desired with 0.01 known brings
        // back the entry screen without a message.
        if (!(known > desired)) continue;
        if (desired < 0.1) {
            std::fputs("INPUT VALUE OUT OF RANGE; MUST BE MORE THAT 0.1 OHM!\r\n", stdout);
            continue;
        }
        if (desired >= 1e8) {
            std::fputs("INPUT VALUE OUT OF RANGE; MUST BE LESS THAN 100 MEGOHMS!\r\n", stdout);
            continue;
        }

        // Upwards from the desired value's decade until the combination reaches it.
        double multiplier = 0.1;
        while (multiplier * 10 <= desired) multiplier *= 10;
        // A combination is smaller than either of its resistors, so partners below the desired
        // value's decade need no trial. For 1000 desired the multiplier has stopped at 1000, and
        // the first partner is 1000 ohms.
        double lowerResult = 0, lowerPartner = 0, upperResult = 0, upperPartner = 0;
        for (int index = 0;; ++index) {
            if (index == 96) {
                index = 0;
                multiplier *= 10;
            }
            const double partner = standardValues[index] * multiplier;
            const double combined = partner * known / (partner + known);
            if (combined >= desired) {
                upperResult = combined;
                upperPartner = partner;
                break;
            }
            // The combination grows with the partner, so the latest one that falls short is also
            // the nearest from below.
            lowerResult = combined;
            lowerPartner = partner;
        }
        // For 1000 desired and 1500 known, 2940 ohms gives 993.24 and 3010 gives 1001.11: 6.76
        // below against 1.11 above, so the upper one wins. A tie goes to the lower.
        const bool lower = desired - lowerResult <= upperResult - desired;
        const double result = lower ? lowerResult : upperResult;

        std::fputs("The closest standard-value 1% resistor is", stdout);
        printNumber(lower ? lowerPartner : upperPartner);
        std::fputs("ohm(s).\r\n\r\n", stdout);
        std::fputs("This will result in a parallel resistance of", stdout);
        printNumber(result);
        std::fputs(" ohms\r\n", stdout);
        // The factor 10000 makes the difference count in hundredths of a percent: 1001.10865 for
        // 1000 gives 11.0865, rounded to 11 and shown as .11. The sign is dropped because the
        // words after the number tell the direction. A difference that rounds to 0 gets no error
        // line.
        const double error = std::fabs(std::rint(result * 10000 / desired - 10000) / 100);
        if (error >= 0.01) {
            std::fputs("or an error of only", stdout);
            printNumber(error);
            std::fputs(lower ? "percent lower than desired.\r\n" : "percent higher than desired.\r\n", stdout);
        }

        if (!readAnswer("Calculate (a)nother or any other key to end program", againAnswer)) return 0;
        if (againAnswer != "a" && againAnswer != "A") break;
    }
    printClosingScreen();
    return 0;
}
