/*
 * Checks the message for each failure number, the address made from a source position, and the
 * exception that raiseFailure throws.
 */
#include "numeric/run_failure.hpp"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(FailureMessages, EachNumberHasItsMessageAndOthersAreUnprintable) {
    const std::pair<int, const char*> cases[] = {
        {5, "Illegal function call"}, {6, "Overflow"},          {11, "Division by zero"},
        {13, "Type mismatch"},        {62, "Input past end of file"}, {1, "Unprintable error"},
        {255, "Unprintable error"},
    };
    for (const auto& [number, message] : cases) EXPECT_EQ(failureMessage(number), message) << number;
}

TEST(CodeLocation, SamePlaceSameAddressOtherLineOtherAddress) {
    // The default argument is evaluated where the lambda is called, so two calls on one line yield
    // the same place.
    auto here = [](std::source_location where = std::source_location::current()) { return codeLocationOf(where); };
    const CodeLocation first[2] = {here(), here()};
    EXPECT_EQ(first[0], first[1]);
    const CodeLocation other = here();
    EXPECT_NE(first[0], other);
    EXPECT_EQ(first[0].segment, other.segment);
}

TEST(RaiseFailure, CarriesNumberAndPlaceOfTheCall) {
    try {
        raiseFailure(failure::typeMismatch);
        FAIL() << "raiseFailure returned";
    } catch (const RunFailure& raised) {
        EXPECT_EQ(raised.number, failure::typeMismatch);
        // The offset is the line of the raiseFailure call, four lines up. Adding or removing a
        // line between the two means changing the 4.
        EXPECT_EQ(raised.where.offset, __LINE__ - 4);
    }
}

}  // namespace
}  // namespace veltrane
