// The error percentage's rounding to a whole number of hundredths. Built once
// with the program's extended format and, beside the x87 unit, once more with
// the software one, so both are measured in the same run.
#include <benchmark/benchmark.h>

#include "extended_format.hpp"
#include "hidden_value.hpp"
#include "numeric/real_number.hpp"

namespace {

using veltrane::bench::hideValue;
using veltrane::bench::withFormatEnding;

// The report's hundredths for 1000 wanted and 1001.108642578125 found.
const auto* const rounding = benchmark::RegisterBenchmark(withFormatEnding("BM_RoundToInteger").c_str(), [](benchmark::State& state) {
    veltrane::Extended hundredths = veltrane::extend(1001.108642578125f) * veltrane::extend(10000.0f) /
                                        veltrane::extend(1000.0f) - veltrane::extend(10000.0f);
    for (auto _ : state) {
        hideValue(hundredths);
        benchmark::DoNotOptimize(veltrane::roundToInteger(hundredths, veltrane::RaiseSite::errorHundredths));
    }
});

}  // namespace
