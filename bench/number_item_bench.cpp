// Results to number items (answers to numbers: text_to_number_bench.cpp).
#include <benchmark/benchmark.h>

#include <cfloat>
#include <string_view>

#include "hidden_value.hpp"
#include "numeric/number_item.hpp"

namespace {

void formatItems(benchmark::State& state, float value) {
    for (auto _ : state) {
        // The value is the same in every pass. Hiding it makes the compiler assume it may have
        // changed, so the conversion is worked out again each time and not once before the loop.
        veltrane::bench::hideValue(value);
        benchmark::DoNotOptimize(veltrane::numberItemOf(value));  // what the report prints
    }
}

void BM_FormatNumberItemWhole(benchmark::State& state) { formatItems(state, 3010.0f); }
void BM_FormatNumberItemFraction(benchmark::State& state) { formatItems(state, 1001.108642578125f); }
void BM_FormatNumberItemExponent(benchmark::State& state) { formatItems(state, 1.001109e7f); }
// The literal rounds to 2^-149, the smallest positive float and a subnormal one.
void BM_FormatNumberItemSmallest(benchmark::State& state) { formatItems(state, 1.401298e-45f); }
BENCHMARK(BM_FormatNumberItemWhole);
BENCHMARK(BM_FormatNumberItemFraction);
BENCHMARK(BM_FormatNumberItemExponent);
BENCHMARK(BM_FormatNumberItemSmallest);

}  // namespace
