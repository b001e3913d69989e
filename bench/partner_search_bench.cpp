// The partner search on its longest road and on a typical one.
#include <benchmark/benchmark.h>

#include <cmath>

#include "calculator/partner_search.hpp"
#include "calculator/standard_table.hpp"

namespace {

void searchFor(benchmark::State& state, float desired, float known) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(desired);
        benchmark::DoNotOptimize(known);
        benchmark::DoNotOptimize(veltrane::searchPartner(desired, known));
    }
}

// The known resistor one single step above the desired one: the combination
// reaches the desired value only some seven decades of candidates up.
void BM_SearchWorstCase(benchmark::State& state) { searchFor(state, 0.1f, std::nextafterf(0.1f, 1.0f)); }
BENCHMARK(BM_SearchWorstCase);

void BM_SearchTypical(benchmark::State& state) { searchFor(state, 1000.0f, 1500.0f); }
BENCHMARK(BM_SearchTypical);

}  // namespace
