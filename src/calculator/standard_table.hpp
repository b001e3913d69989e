#pragma once
// The 96 mantissas of the E96 series of standard 1 % resistor values.
#include <array>
#include <cstddef>

namespace veltrane {

struct StandardTable {
    std::array<float, 96> entries{};  // entry i (1 to 96) at entries[i - 1]
};

// The E96 series for one decade, ascending. Each literal is the single
// nearest its two-decimal text, which is what the search must compute with.
inline constexpr StandardTable standardTable{{
    1.00f, 1.02f, 1.05f, 1.07f, 1.10f, 1.13f, 1.15f, 1.18f, 1.21f, 1.24f, 1.27f, 1.30f,
    1.33f, 1.37f, 1.40f, 1.43f, 1.47f, 1.50f, 1.54f, 1.58f, 1.62f, 1.65f, 1.69f, 1.74f,
    1.78f, 1.82f, 1.87f, 1.91f, 1.96f, 2.00f, 2.05f, 2.10f, 2.15f, 2.21f, 2.26f, 2.32f,
    2.37f, 2.43f, 2.49f, 2.55f, 2.61f, 2.67f, 2.74f, 2.80f, 2.87f, 2.94f, 3.01f, 3.09f,
    3.16f, 3.24f, 3.32f, 3.40f, 3.48f, 3.57f, 3.65f, 3.74f, 3.83f, 3.92f, 4.02f, 4.12f,
    4.22f, 4.32f, 4.42f, 4.53f, 4.64f, 4.75f, 4.87f, 4.99f, 5.11f, 5.23f, 5.36f, 5.49f,
    5.62f, 5.76f, 5.90f, 6.04f, 6.19f, 6.34f, 6.49f, 6.65f, 6.81f, 6.98f, 7.15f, 7.32f,
    7.50f, 7.68f, 7.87f, 8.06f, 8.25f, 8.45f, 8.66f, 8.87f, 9.09f, 9.31f, 9.53f, 9.76f,
}};

// Entry i, for i from 1 to 96.
constexpr float standardValue(int index) { return standardTable.entries.at(static_cast<std::size_t>(index - 1)); }

}  // namespace veltrane
