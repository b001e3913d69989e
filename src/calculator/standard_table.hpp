#pragma once
// The 96 mantissas of the E96 series of standard 1 % resistor values.
#include <array>

namespace veltrane {

struct StandardTable {
    std::array<float, 96> entries{};  // entry i (1 to 96) at entries[i - 1]
};

// Fills the table on first use; the program calls it before the title screen.
const StandardTable& standardTable();

// Entry i, for i from 1 to 96.
float standardValue(int index);

}  // namespace veltrane
