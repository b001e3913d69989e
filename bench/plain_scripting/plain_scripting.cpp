// The yardstick for redirected scripting: the same job as VELTRANE's
// redirected run, written the plain way a C++ programmer would write it for
// speed: the whole input read first, answers found by their carriage return,
// strtod, the search in doubles with the stored values in floats, the numbers
// through snprintf, and everything assembled in one output buffer written a
// 64 KiB piece at a time. It writes VELTRANE's bytes for well-formed
// calculations (numbers in plain or exponent notation, values out of range,
// known not above desired, the exit answers; bench/calculations_input makes
// them, also at random), which the race checks; it does no line editing, no
// extended precision and no failure report.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "calculator/build_settings.hpp"  // the lines the screens show by role

namespace {

const float standardValues[96] = {
    1.00f, 1.02f, 1.05f, 1.07f, 1.10f, 1.13f, 1.15f, 1.18f, 1.21f, 1.24f, 1.27f, 1.30f, 1.33f, 1.37f, 1.40f, 1.43f,
    1.47f, 1.50f, 1.54f, 1.58f, 1.62f, 1.65f, 1.69f, 1.74f, 1.78f, 1.82f, 1.87f, 1.91f, 1.96f, 2.00f, 2.05f, 2.10f,
    2.15f, 2.21f, 2.26f, 2.32f, 2.37f, 2.43f, 2.49f, 2.55f, 2.61f, 2.67f, 2.74f, 2.80f, 2.87f, 2.94f, 3.01f, 3.09f,
    3.16f, 3.24f, 3.32f, 3.40f, 3.48f, 3.57f, 3.65f, 3.74f, 3.83f, 3.92f, 4.02f, 4.12f, 4.22f, 4.32f, 4.42f, 4.53f,
    4.64f, 4.75f, 4.87f, 4.99f, 5.11f, 5.23f, 5.36f, 5.49f, 5.62f, 5.76f, 5.90f, 6.04f, 6.19f, 6.34f, 6.49f, 6.65f,
    6.81f, 6.98f, 7.15f, 7.32f, 7.50f, 7.68f, 7.87f, 8.06f, 8.25f, 8.45f, 8.66f, 8.87f, 9.09f, 9.31f, 9.53f, 9.76f,
};

// ---- Output: one buffer ----------------------------------------------------
char out[65536];
std::size_t outLength = 0;

void flush() {
    for (std::size_t done = 0; done < outLength;) {
        const ssize_t wrote = write(STDOUT_FILENO, out + done, outLength - done);
        if (wrote <= 0) std::exit(1);
        done += static_cast<std::size_t>(wrote);
    }
    outLength = 0;
}

void put(const char* text, std::size_t length) {
    if (length > sizeof out - outLength) flush();
    std::memcpy(out + outLength, text, length);
    outLength += length;
}
void put(const char* text) { put(text, std::strlen(text)); }
void put(const std::string& text) { put(text.data(), text.size()); }

std::string centred(const char* line) {
    const std::size_t length = std::strlen(line);
    return std::string(length < 80 ? (80 - length) / 2 : 0, ' ') + line + "\r\n";
}

// The screens, made once.
std::string titleScreen, closingScreen;
const char entryScreen[] =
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

void makeScreens() {
    titleScreen = centred("VELTRANE") + "\r\n" + centred(veltrane::settings::creditLine) + "\r\n\r\n" +
                  centred(veltrane::settings::versionLine) + centred(veltrane::settings::licenceLine) +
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
                  "PRESS ANY KEY TO START\r\n";
    closingScreen = std::string(
                        "     To obtain a copy of the source code for this program, please send\r\n"
                        "     a check or money order for  $2.75  to cover the cost of the disk,\r\n"
                        "     postage and handling to:\r\n"
                        "\r\n\r\n\r\n") +
                    std::string(32, ' ') + veltrane::settings::addressName + "\r\n" + std::string(31, ' ') +
                    veltrane::settings::addressStreet + "\r\n" + std::string(30, ' ') +
                    veltrane::settings::addressTown +
                    "\r\n\r\n\r\n\r\n"
                    "You will receive the latest version of this program (unless you specify an\r\n" +
                    veltrane::settings::closingSecondLine +
                    "\r\n"
                    "with the stand-alone executable file.   Please specify 3 1/2 inch OR 5 1/4\r\n"
                    "inch disk with your order.    Any suggestions or bugs found can be sent to\r\n"
                    "the above address.  Thank you.\r\n";
}

// ---- Input: all of it, first -----------------------------------------------
std::string input;
std::size_t at = 0;

// The prompt and one answer up to its carriage return (line feeds do
// nothing), echoed; the answer is left in place, ended by a NUL for strtod.
// Null at the end of the input.
const char* readAnswer(const char* prompt, std::size_t& length) {
    put(prompt);
    put("? ", 2);
    while (at < input.size() && input[at] == '\n') ++at;
    const std::size_t start = at;
    const void* end = std::memchr(input.data() + at, '\r', input.size() - at);
    if (end == nullptr) return nullptr;
    at = static_cast<std::size_t>(static_cast<const char*>(end) - input.data());
    length = at - start;
    put(input.data() + start, length);
    put("\r\n", 2);
    input[at++] = '\0';
    return input.data() + start;
}

bool isOneOf(const char* answer, std::size_t length, char a, char b) {
    return length == 1 && (answer[0] == a || answer[0] == b);
}

// A number as a screen shows it: 16 significant digits, then 7 of them
// rounded at the 8th, the point placed or an exponent written, a sign
// position in front and a blank behind.
void putNumber(float value) {
    char item[32];
    std::size_t length = 0;
    item[length++] = value < 0 ? '-' : ' ';
    if (value == 0) {
        item[length++] = '0';
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "%.15e", std::fabs(static_cast<double>(value)));
        char digits[8] = {text[0], text[2], text[3], text[4], text[5], text[6], text[7], 0};
        int exponent = std::atoi(text + 18);  // of the first digit
        if (text[8] >= '5') {
            int place = 6;
            while (place >= 0 && digits[place] == '9') digits[place--] = '0';
            if (place < 0) {
                digits[0] = '1';
                ++exponent;
            } else {
                ++digits[place];
            }
        }
        int count = 7;
        while (count > 1 && digits[count - 1] == '0') --count;
        const int last = exponent - count + 1;  // the power of ten of the last digit
        const int before = last + count;         // digits before the point
        if (last >= -7 && last <= 7 && before <= 7) {
            if (before >= count) {
                for (int i = 0; i < count; ++i) item[length++] = digits[i];
                for (int i = count; i < before; ++i) item[length++] = '0';
            } else if (before > 0) {
                for (int i = 0; i < before; ++i) item[length++] = digits[i];
                item[length++] = '.';
                for (int i = before; i < count; ++i) item[length++] = digits[i];
            } else {
                item[length++] = '.';
                for (int i = before; i < 0; ++i) item[length++] = '0';
                for (int i = 0; i < count; ++i) item[length++] = digits[i];
            }
        } else {
            item[length++] = digits[0];
            if (count > 1) {
                item[length++] = '.';
                for (int i = 1; i < count; ++i) item[length++] = digits[i];
            }
            length += static_cast<std::size_t>(
                std::snprintf(item + length, 8, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent)));
        }
    }
    item[length++] = ' ';
    put(item, length);
}

}  // namespace

int main() {
    char chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;) input.append(chunk, got);
    makeScreens();

    put(titleScreen);
    if (at++ >= input.size()) {  // the title's key
        flush();
        return 0;
    }

    for (;;) {
        put(entryScreen, sizeof entryScreen - 1);
        std::size_t length = 0;
        const char* desiredAnswer =
            readAnswer("Enter desired PARALLEL resistance IN OHMS (DO NOT USE K or Meg)", length);
        if (desiredAnswer == nullptr) break;
        put("\r\n", 2);
        if (isOneOf(desiredAnswer, length, 'X', 'x')) {
            put(closingScreen);
            break;
        }
        const char* knownAnswer = readAnswer("Enter  KNOWN  resistor  value IN OHMS (DO NOT USE K or Meg)", length);
        if (knownAnswer == nullptr) break;
        put("\r\n", 2);
        if (isOneOf(knownAnswer, length, 'X', 'x')) {
            put(closingScreen);
            break;
        }

        const float desired = static_cast<float>(std::strtod(desiredAnswer, nullptr));
        const float known = static_cast<float>(std::strtod(knownAnswer, nullptr));
        if (!(known > desired)) continue;
        if (desired < 0.1f) {
            put("INPUT VALUE OUT OF RANGE; MUST BE MORE THAT 0.1 OHM!\r\n");
            continue;
        }
        if (desired >= 1e8f) {
            put("INPUT VALUE OUT OF RANGE; MUST BE LESS THAN 100 MEGOHMS!\r\n");
            continue;
        }

        // Upwards from the desired value's decade until the combination reaches it.
        float multiplier = 0.1f;
        for (float decade = 1; desired >= decade; decade *= 10) multiplier = decade;
        float lowerResult = 0, lowerPartner = 0, upperResult = 0, upperPartner = 0;
        for (int index = 0;; ++index) {
            if (index == 96) {
                index = 0;
                multiplier *= 10;
            }
            // In the extended format and in this order, as VELTRANE rounds
            // it: in doubles an exact tie or an exact hit can come out on the
            // other side.
            const long double entry = standardValues[index];
            const long double combined = entry / (entry * multiplier + known) * known * multiplier;
            const float partner = static_cast<float>(double{standardValues[index]} * multiplier);
            if (combined >= desired) {
                upperResult = static_cast<float>(combined);
                upperPartner = partner;
                break;
            }
            lowerResult = static_cast<float>(combined);
            lowerPartner = partner;
        }
        const bool lower = static_cast<float>(desired - lowerResult) <= static_cast<float>(upperResult - desired);
        const float result = lower ? lowerResult : upperResult;

        put("The closest standard-value 1% resistor is");
        putNumber(lower ? lowerPartner : upperPartner);
        put("ohm(s).\r\n\r\n");
        put("This will result in a parallel resistance of");
        putNumber(result);
        put(" ohms\r\n");
        const float error = std::fabs(static_cast<float>(std::rint(double{result} * 10000 / desired - 10000) / 100));
        if (error >= 0.01f) {
            put("or an error of only");
            putNumber(error);
            put(lower ? "percent lower than desired.\r\n" : "percent higher than desired.\r\n");
        }

        std::size_t againLength = 0;
        const char* againAnswer = readAnswer("Calculate (a)nother or any other key to end program", againLength);
        if (againAnswer == nullptr) break;
        if (!isOneOf(againAnswer, againLength, 'a', 'A')) {
            put(closingScreen);
            break;
        }
    }
    flush();
    return 0;
}
