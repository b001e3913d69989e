#pragma once
// The report of a successful search: partner, combined resistance, error.
#include "calculator/partner_search.hpp"
#include "console/console.hpp"

namespace veltrane {

void printReport(Console& console, const SearchResult& result);

// The error in percent, a whole number of hundredths, signed.
float errorPercentage(const SearchResult& result);

}  // namespace veltrane
