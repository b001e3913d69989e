/*
 * Cuts a typed answer down to the single value in it, returned as a view that is valid only while
 * the caller's text is.
 */
#include "console/answer_split.hpp"

#include "numeric/text_to_number.hpp"

namespace veltrane {

namespace {

constexpr char quote = '"';
constexpr char separator = ',';

std::size_t skipBlanks(std::string_view text, std::size_t from) {
    while (from < text.size() && isLeadingBlank(text[from])) ++from;
    return from;
}

}  // namespace

std::optional<std::string_view> splitAnswer(std::string_view answer) {
    const std::size_t start = skipBlanks(answer, 0);
    if (start == answer.size()) return std::string_view{};

    if (answer[start] == quote) {
        const std::size_t close = answer.find(quote, start + 1);
        // An unclosed quote takes everything to the end, trailing spaces included.
        if (close == std::string_view::npos) return answer.substr(start + 1);
        if (skipBlanks(answer, close + 1) != answer.size()) return std::nullopt;
        return answer.substr(start + 1, close - start - 1);
    }

    const std::size_t end = answer.find(separator, start);
    // A comma outside quotes means a second value, so "1,500" is refused whole.
    if (end != std::string_view::npos) return std::nullopt;
    std::string_view value = answer.substr(start);
    value.remove_suffix(value.size() - (value.find_last_not_of(' ') + 1));
    return value;
}

}  // namespace veltrane
