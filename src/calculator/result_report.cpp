/*
 * Prints a search result's partner, combined resistance and error, the error being computed in
 * extended precision as hundredths of a percent, rounded to an integer and divided by 100.
 */
#include "calculator/result_report.hpp"

#include <cstdint>

#include "numeric/number_item.hpp"
#include "numeric/real_number.hpp"
#include "calculator/colours.hpp"
#include "console/text_screen.hpp"

namespace veltrane {

namespace {

constexpr int errorColour = colour::lightCyan;

// The magnitude of a stored value; the negation is exact.
float magnitudeOf(float value) {
    return compareReals(value, 0.0f) == Comparison::less ? storeSingle(-extend(value), RaiseSite::errorMagnitude)
                                                         : value;
}

}  // namespace

Extended errorHundredths(const SearchResult& result) {
    static const Extended tenThousand = extend(10000.0f);  // the constants widened once
    // Desired 1000 and result 1001 give 10010 - 10000, or 10 hundredths, which is 0.1 percent. A
    // result below the desired value comes out negative.
    return extend(result.result) * tenThousand / extend(result.desired) - tenThousand;
}

float errorPercentageOf(Extended hundredths) {
    static const Extended hundred = extend(100.0f);
    // The rounding happens here, on whole hundredths: 12.4 becomes 12, and so 0.12 percent.
    const std::int16_t whole = roundToInteger(hundredths, RaiseSite::errorHundredths);
    return storeSingle(integerToReal(whole) / hundred, RaiseSite::errorPercentage);
}

float errorPercentage(const SearchResult& result) { return errorPercentageOf(errorHundredths(result)); }

void printReport(Console& console, const SearchResult& result) {
    printLineWithNumber(console, "The closest standard-value 1% resistor is", numberItemOf(result.partner), "ohm(s).");
    printText(console, "", true);

    setColour(console, errorColour, RaiseSite::errorLineColour);
    // Worked out before the next line prints, so an overflow in the rounding stops the report
    // after the partner line.
    const float error = errorPercentage(result);
    printLineWithNumber(console, "This will result in a parallel resistance of", numberItemOf(result.result), " ohms");

    // An error that rounds to no hundredths is not worth a line.
    const float size = magnitudeOf(error);
    // The error is a whole number of hundredths, so below 0.01 means zero.
    if (compareReals(size, 0.01f) == Comparison::less) return;
    // The wording follows the search's direction, and the size is printed without its sign.
    if (result.direction == Direction::lower) {
        printLineWithNumber(console, "or an error of only", numberItemOf(size), "percent lower than desired.");
    } else {
        printLineWithNumber(console, "or an error of only", numberItemOf(size), "percent higher than desired.");
    }
}

}  // namespace veltrane
