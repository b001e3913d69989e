#pragma once
// The E series of preferred resistor values for one decade, E3 to E192, as
// the standard lists them. E3 to E24 keep their historical values, which are
// not all the rounded formula's; E48 to E192 are 10^(i/n) to two decimals,
// but for E192's 9.20. E96 is the screens' own table.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "calculator/standard_table.hpp"

namespace veltrane {

namespace series_values {

inline constexpr std::array<float, 3> e3{1.0f, 2.2f, 4.7f};
inline constexpr std::array<float, 6> e6{1.0f, 1.5f, 2.2f, 3.3f, 4.7f, 6.8f};
inline constexpr std::array<float, 12> e12{1.0f, 1.2f, 1.5f, 1.8f, 2.2f, 2.7f, 3.3f, 3.9f, 4.7f, 5.6f, 6.8f, 8.2f};
inline constexpr std::array<float, 24> e24{1.0f, 1.1f, 1.2f, 1.3f, 1.5f, 1.6f, 1.8f, 2.0f, 2.2f, 2.4f, 2.7f, 3.0f,
                                           3.3f, 3.6f, 3.9f, 4.3f, 4.7f, 5.1f, 5.6f, 6.2f, 6.8f, 7.5f, 8.2f, 9.1f};
inline constexpr std::array<float, 48> e48{
    1.00f, 1.05f, 1.10f, 1.15f, 1.21f, 1.27f, 1.33f, 1.40f, 1.47f, 1.54f, 1.62f, 1.69f,
    1.78f, 1.87f, 1.96f, 2.05f, 2.15f, 2.26f, 2.37f, 2.49f, 2.61f, 2.74f, 2.87f, 3.01f,
    3.16f, 3.32f, 3.48f, 3.65f, 3.83f, 4.02f, 4.22f, 4.42f, 4.64f, 4.87f, 5.11f, 5.36f,
    5.62f, 5.90f, 6.19f, 6.49f, 6.81f, 7.15f, 7.50f, 7.87f, 8.25f, 8.66f, 9.09f, 9.53f,
};
inline constexpr const std::array<float, 96>& e96 = standardTable.entries;
inline constexpr std::array<float, 192> e192{
    1.00f, 1.01f, 1.02f, 1.04f, 1.05f, 1.06f, 1.07f, 1.09f, 1.10f, 1.11f, 1.13f, 1.14f,
    1.15f, 1.17f, 1.18f, 1.20f, 1.21f, 1.23f, 1.24f, 1.26f, 1.27f, 1.29f, 1.30f, 1.32f,
    1.33f, 1.35f, 1.37f, 1.38f, 1.40f, 1.42f, 1.43f, 1.45f, 1.47f, 1.49f, 1.50f, 1.52f,
    1.54f, 1.56f, 1.58f, 1.60f, 1.62f, 1.64f, 1.65f, 1.67f, 1.69f, 1.72f, 1.74f, 1.76f,
    1.78f, 1.80f, 1.82f, 1.84f, 1.87f, 1.89f, 1.91f, 1.93f, 1.96f, 1.98f, 2.00f, 2.03f,
    2.05f, 2.08f, 2.10f, 2.13f, 2.15f, 2.18f, 2.21f, 2.23f, 2.26f, 2.29f, 2.32f, 2.34f,
    2.37f, 2.40f, 2.43f, 2.46f, 2.49f, 2.52f, 2.55f, 2.58f, 2.61f, 2.64f, 2.67f, 2.71f,
    2.74f, 2.77f, 2.80f, 2.84f, 2.87f, 2.91f, 2.94f, 2.98f, 3.01f, 3.05f, 3.09f, 3.12f,
    3.16f, 3.20f, 3.24f, 3.28f, 3.32f, 3.36f, 3.40f, 3.44f, 3.48f, 3.52f, 3.57f, 3.61f,
    3.65f, 3.70f, 3.74f, 3.79f, 3.83f, 3.88f, 3.92f, 3.97f, 4.02f, 4.07f, 4.12f, 4.17f,
    4.22f, 4.27f, 4.32f, 4.37f, 4.42f, 4.48f, 4.53f, 4.59f, 4.64f, 4.70f, 4.75f, 4.81f,
    4.87f, 4.93f, 4.99f, 5.05f, 5.11f, 5.17f, 5.23f, 5.30f, 5.36f, 5.42f, 5.49f, 5.56f,
    5.62f, 5.69f, 5.76f, 5.83f, 5.90f, 5.97f, 6.04f, 6.12f, 6.19f, 6.26f, 6.34f, 6.42f,
    6.49f, 6.57f, 6.65f, 6.73f, 6.81f, 6.90f, 6.98f, 7.06f, 7.15f, 7.23f, 7.32f, 7.41f,
    7.50f, 7.59f, 7.68f, 7.77f, 7.87f, 7.96f, 8.06f, 8.16f, 8.25f, 8.35f, 8.45f, 8.56f,
    8.66f, 8.76f, 8.87f, 8.98f, 9.09f, 9.20f, 9.31f, 9.42f, 9.53f, 9.65f, 9.76f, 9.88f,
};

template <std::size_t n>
constexpr bool oneAscendingDecade(const std::array<float, n>& values) {
    if (values.front() != 1.0f || !(values.back() < 10.0f)) return false;
    for (std::size_t i = 1; i < n; ++i)
        if (!(values[i - 1] < values[i])) return false;
    return true;
}

// Each series is every other value of the next one up, but for E24 to E48,
// where the historical values part from the formula's.
template <std::size_t n>
constexpr bool everyOtherOf(const std::array<float, n / 2>& coarse, const std::array<float, n>& fine) {
    for (std::size_t i = 0; i < coarse.size(); ++i)
        if (coarse[i] != fine[2 * i]) return false;
    return true;
}

static_assert(oneAscendingDecade(e3) && oneAscendingDecade(e6) && oneAscendingDecade(e12) && oneAscendingDecade(e24));
static_assert(oneAscendingDecade(e48) && oneAscendingDecade(e96) && oneAscendingDecade(e192));
static_assert(everyOtherOf(e3, e6) && everyOtherOf(e6, e12) && everyOtherOf(e12, e24));
static_assert(everyOtherOf(e48, e96));
// E192's one exception to the formula, 9.20, falls between two E96 values.
static_assert(everyOtherOf(e96, e192));

}  // namespace series_values

struct ESeries {
    std::string_view name;        // "E96"
    std::span<const float> values;  // one decade, ascending from 1
    float tolerance;              // the series' own, percent
};

inline constexpr std::array<ESeries, 7> eSeries{{
    {"E3", series_values::e3, 20.0f},
    {"E6", series_values::e6, 20.0f},
    {"E12", series_values::e12, 10.0f},
    {"E24", series_values::e24, 5.0f},
    {"E48", series_values::e48, 2.0f},
    {"E96", series_values::e96, 1.0f},
    {"E192", series_values::e192, 0.5f},
}};

// The series of a name, E3 to E192 (the letter in either case); none for any other.
std::optional<ESeries> eSeriesNamed(std::string_view name);

}  // namespace veltrane
