// The partner search on its longest road and on a typical one. Built once
// with the program's extended format and, beside the x87 unit, once more
// with the software one, so both are measured in the same run.
#include <benchmark/benchmark.h>

#include <cmath>

#include "calculator/partner_search.hpp"
#include "extended_format.hpp"
#include "hidden_value.hpp"

namespace {

using veltrane::bench::hideValue;
using veltrane::bench::withFormatEnding;

void searchFor(benchmark::State& state, float desired, float known) {
    for (auto _ : state) {
        hideValue(desired);
        hideValue(known);
        benchmark::DoNotOptimize(veltrane::searchPartner(desired, known));
    }
}

// The known resistor one single step above the desired one: the combination
// reaches the desired value only some seven decades of candidates up.
const auto* const worstCase = benchmark::RegisterBenchmark(withFormatEnding("BM_SearchWorstCase").c_str(), [](benchmark::State& state) {
    searchFor(state, 0.1f, std::nextafterf(0.1f, 1.0f));
});

// The same from 1: seven decades of candidates as well.
const auto* const worstCaseFromOne = benchmark::RegisterBenchmark(withFormatEnding("BM_SearchWorstCaseFromOne").c_str(), [](benchmark::State& state) {
    searchFor(state, 1.0f, std::nextafterf(1.0f, 2.0f));
});

const auto* const typical = benchmark::RegisterBenchmark(withFormatEnding("BM_SearchTypical").c_str(), [](benchmark::State& state) {
    searchFor(state, 1000.0f, 1500.0f);
});

}  // namespace
