#pragma once
// The report of a successful search: partner, combined resistance, error.
#include "calculator/partner_search.hpp"
#include "console/console.hpp"
#include "numeric/real_number.hpp"

namespace veltrane {

void printReport(Console& console, const SearchResult& result);

// The error in percent, a whole number of hundredths, signed.
float errorPercentage(const SearchResult& result);
// The same before its rounding to hundredths (which fails with "Overflow"
// outside -32768 to 32767 hundredths).
Extended errorHundredths(const SearchResult& result);
// The error percentage from those hundredths.
float errorPercentageOf(Extended hundredths);

}  // namespace veltrane
