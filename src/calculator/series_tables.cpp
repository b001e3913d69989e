/*
 * Finds a series by comparing the text after the E, so e96 matches but E096 does not.
 */
#include "calculator/series_tables.hpp"

namespace veltrane {

std::optional<ESeries> eSeriesNamed(std::string_view name) {
    if (name.empty() || (name.front() != 'E' && name.front() != 'e')) return std::nullopt;
    for (const ESeries& series : eSeries)
        if (series.name.substr(1) == name.substr(1)) return series;
    return std::nullopt;
}

}  // namespace veltrane
