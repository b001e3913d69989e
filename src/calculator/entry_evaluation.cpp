/*
 * Turns the two typed answers into singles, then either sends the run back to the entry screen or,
 * once the order and range checks pass, hands both values to the partner search.
 */
#include "calculator/entry_evaluation.hpp"

#include <chrono>

#include "console/line_input.hpp"
#include "numeric/text_to_number.hpp"
#include "numeric/real_number.hpp"
#include "calculator/colours.hpp"
#include "console/text_screen.hpp"

namespace veltrane {

namespace {

constexpr int answerColour = colour::yellow;
constexpr auto rangeMessageHold = std::chrono::seconds(2);
constexpr const char* tooSmallMessage = "INPUT VALUE OUT OF RANGE; MUST BE MORE THAT 0.1 OHM!";
constexpr const char* tooLargeMessage = "INPUT VALUE OUT OF RANGE; MUST BE LESS THAN 100 MEGOHMS!";

// The answer as the single it is stored in. The conversion and the store
// report a failure as from the same place, the conversion of this answer.
float answerValue(std::string_view answer, RaiseSite where) {
    return storeSingle(textToNumber(answer, where), where);
}

}  // namespace

EntryOutcome evaluateEntries(Console& console, std::string_view desiredAnswer, std::string_view knownAnswer) {
    const float desired = answerValue(desiredAnswer, RaiseSite::desiredAnswer);
    const float known = answerValue(knownAnswer, RaiseSite::knownAnswer);

    // Equal values restart too. This comes before the range checks, so 0.05 with 0.02 restarts
    // without a message.
    if (compareReals(known, desired) != Comparison::greater) return Restart{};

    // Set ahead of both range checks, so an accepted pair also leaves this colour set.
    setColour(console, answerColour, RaiseSite::rangeMessageColour);
    // Compared as singles, so an answer stored as 0.1f itself passes.
    if (compareReals(desired, 0.1f) == Comparison::less) {
        printText(console, tooSmallMessage, true);
        pauseUnlessKey(console, rangeMessageHold);
        return Restart{};
    }
    // No decade starts at 100,000,000 or above: that value is refused, while 99,999,000 is
    // searched.
    if (!decadeMultiplier(desired)) {
        printText(console, tooLargeMessage, true);
        pauseUnlessKey(console, rangeMessageHold);
        return Restart{};
    }
    return searchPartner(desired, known);
}

}  // namespace veltrane
