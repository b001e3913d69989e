/*
 * Feeds typed lines to splitAnswer and checks that spaces and quotes around a single value are
 * dropped, and that a comma outside quotes or text behind the closing quote gives no value.
 */
#include "console/answer_split.hpp"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

struct SplitCase {
    const char* typed;
    const char* value;  // nullptr: not valid, "Redo from start"
};

TEST(SplitAnswer, OneValueQuotedOrPlainTrimmedOfSpaces) {
    const SplitCase cases[] = {
        {"1000", "1000"},
        {"  x  ", "x"},
        {"\"x\"", "x"},
        {"\" x \"", " x "},
        {"\"x", "x"},
        {"  \" x", " x"},
        {"5\"6", "5\"6"},
        {"\"1,000\"", "1,000"},
        {"\"x\"   ", "x"},
        {"x  y  ", "x  y"},
        {"", ""},
        {"     ", ""},
        {"\"\"", ""},
        {"\"", ""},
        {"1.5%\t", "1.5%\t"},  // only spaces are removed at the end
    };
    for (const SplitCase& c : cases) {
        const std::optional<std::string_view> value = splitAnswer(c.typed);
        // An empty optional must end the test here, since the next line dereferences it.
        ASSERT_TRUE(value.has_value()) << '[' << c.typed << ']';
        EXPECT_EQ(*value, c.value) << '[' << c.typed << ']';
    }
}

TEST(SplitAnswer, MoreThanOneValueOrTextAfterTheClosingQuoteIsNotValid) {
    // A quote guards a comma just when it opens the value: a"b",c begins with a, so its comma
    // still splits.
    const char* const cases[] = {"1,000", "x,", ",x", ",", "  ,  ", "\"x\" y", "\"x\",", "\"x\"\"", "a\"b\",c"};
    for (const char* typed : cases) EXPECT_FALSE(splitAnswer(typed).has_value()) << '[' << typed << ']';
}

TEST(SplitAnswer, KeepsEveryCodeAsItIs) {
    const Text typed = "\x01\xFE\x7F";
    EXPECT_EQ(splitAnswer(typed), typed);
}

}  // namespace
}  // namespace veltrane
