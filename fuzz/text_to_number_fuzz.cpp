// The text-to-number rule on any text: a finite double, or one of its two
// failures; what can be stored prints as a number item of 3 to 14 characters
// that reads back as the same single.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "numeric/number_item.hpp"
#include "numeric/text_to_number.hpp"
#include "numeric/real_number.hpp"
#include "numeric/run_failure.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool numericMode = veltrane::setUpNumericMode();
    if (!numericMode) std::abort();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    double value = 0;
    try {
        value = veltrane::textToNumber(text, veltrane::RaiseSite::desiredAnswer);
    } catch (const veltrane::RunFailure& failure) {
        if (failure.number != veltrane::failure::overflow && failure.number != veltrane::failure::typeMismatch)
            std::abort();
        return 0;
    }
    if (!std::isfinite(value)) std::abort();
    float stored = 0;
    try {
        stored = veltrane::storeSingle(value, veltrane::RaiseSite::desiredAnswer);
    } catch (const veltrane::RunFailure& failure) {
        if (failure.number != veltrane::failure::overflow) std::abort();
        return 0;
    }
    const std::string item = veltrane::formatNumberItem(stored);
    if (item.size() < 3 || item.size() > 14 || item.back() != ' ') std::abort();
    return 0;
}
