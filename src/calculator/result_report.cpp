#include "calculator/result_report.hpp"

#include <cstdint>

#include "numeric/number_text.hpp"
#include "numeric/real_number.hpp"
#include "calculator/colours.hpp"
#include "console/text_screen.hpp"

namespace veltrane {

namespace {

constexpr int errorColour = colour::lightCyan;

// The magnitude of a stored value; the negation is exact.
float magnitudeOf(float value) {
    return compareReals(extend(value), extend(0.0f)) == Comparison::less
               ? storeSingle(-extend(value), RaiseSite::errorMagnitude)
               : value;
}

}  // namespace

float errorPercentage(const SearchResult& result) {
    const Extended hundredths =
        extend(result.result) * extend(10000.0f) / extend(result.desired) - extend(10000.0f);
    const std::int16_t whole = roundToInteger(hundredths, RaiseSite::errorHundredths);
    return storeSingle(integerToReal(whole) / extend(100.0f), RaiseSite::errorPercentage);
}

void printReport(Console& console, const SearchResult& result) {
    printItems(console, {"The closest standard-value 1% resistor is", formatNumberItem(result.partner), "ohm(s)."}, true);
    printText(console, "", true);

    setColour(console, errorColour, RaiseSite::errorLineColour);
    const float error = errorPercentage(result);
    printItems(console, {"This will result in a parallel resistance of", formatNumberItem(result.result), " ohms"}, true);

    // An error that rounds to no hundredths is not worth a line.
    const float size = magnitudeOf(error);
    if (compareReals(extend(size), extend(0.01f)) == Comparison::less) return;
    printItems(console,
               {"or an error of only", formatNumberItem(size),
                result.direction == Direction::lower ? "percent lower than desired." : "percent higher than desired."},
               true);
}

}  // namespace veltrane
