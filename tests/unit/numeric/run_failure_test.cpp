/*
 * Checks that a failure number gives its message, that a raise site gives its code location, and
 * that raiseFailure throws a RunFailure carrying both. The rules for the table of raise sites are
 * tried at compile time on small made-up tables, so a rule that stops catching its fault breaks
 * the build instead of a test run.
 */
#include "numeric/run_failure.hpp"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(FailureMessages, EachNumberHasItsMessageAndOthersAreUnprintable) {
    // The numbers 1 and 255 have no message of their own and share the fallback text.
    const std::pair<int, const char*> cases[] = {
        {5, "Illegal function call"}, {6, "Overflow"},          {11, "Division by zero"},
        {13, "Type mismatch"},        {62, "Input past end of file"}, {1, "Unprintable error"},
        {255, "Unprintable error"},
    };
    for (const auto& [number, message] : cases) EXPECT_EQ(failureMessage(number), message) << number;
}

// The addresses reports show: fixed, so that a transcript changes only when
// a site is added or removed. A change here changes what users see.
TEST(CodeLocation, EachSiteHasItsFixedAddress) {
    const std::pair<RaiseSite, CodeLocation> cases[] = {
        {RaiseSite::desiredAnswer, {0x1036, 0x0047}},
        {RaiseSite::knownAnswer, {0x1036, 0x005E}},
        {RaiseSite::inputPastEnd, {0x1162, 0x03D4}},
        {RaiseSite::arithmetic, {0x1243, 0x0019}},
    };
    for (const auto& [site, where] : cases) {
        EXPECT_EQ(codeLocationOf(site), where) << static_cast<int>(site);
    }
}

// The table's rules catch the faults they are there for.
namespace checks = raise_site_checks;
// Made from bare values, so that the small tables do not depend on which real sites exist or how
// they are ordered.
constexpr RaiseSite first = RaiseSite{0}, second = RaiseSite{1}, third = RaiseSite{2};
constexpr RaiseSiteRow inOrder[] = {{first, {0x1000, 0x10}}, {second, {0x1000, 0x20}}, {third, {0x1100, 0x08}}};
constexpr RaiseSiteRow sharedAddress[] = {{first, {0x1000, 0x10}}, {second, {0x1000, 0x10}}};
// The addresses still rise here; only the order of the sites is wrong.
constexpr RaiseSiteRow rowsSwapped[] = {{second, {0x1000, 0x10}}, {first, {0x1000, 0x20}}};
// The third row returns to 0x1000 after 0x1100. Its offset 0x20 is above 0x08, so comparing
// offsets alone would miss it.
constexpr RaiseSiteRow fileApart[] = {{first, {0x1000, 0x10}}, {second, {0x1100, 0x08}}, {third, {0x1000, 0x20}}};
constexpr RaiseSiteRow offsetsBackwards[] = {{first, {0x1000, 0x20}}, {second, {0x1000, 0x10}}};
static_assert(checks::rowsFollowTheEnumeration(inOrder) && checks::everyAddressUnique(inOrder) &&
              checks::addressesRiseInTableOrder(inOrder));
static_assert(!checks::everyAddressUnique(sharedAddress));
static_assert(!checks::rowsFollowTheEnumeration(rowsSwapped));
static_assert(!checks::addressesRiseInTableOrder(fileApart));
static_assert(!checks::addressesRiseInTableOrder(offsetsBackwards));

TEST(RaiseFailure, CarriesNumberAndAddressOfTheSite) {
    for (const RaiseSite site : {RaiseSite::knownAnswer, RaiseSite::numberItemValue}) {
        try {
            raiseFailure(failure::typeMismatch, site);
            // Without this, a raiseFailure that returned would let the test pass with nothing
            // checked.
            FAIL() << "raiseFailure returned";
        } catch (const RunFailure& raised) {
            EXPECT_EQ(raised.number, failure::typeMismatch);
            EXPECT_EQ(raised.where, codeLocationOf(site));
        }
    }
}

}  // namespace
}  // namespace veltrane
