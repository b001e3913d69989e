// The two number conversions a calculation makes: answers to numbers and
// results to number items.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <string_view>

#include "numeric/number_text.hpp"

namespace {

void formatItems(benchmark::State& state, float value) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        // Nothing else uses the result, so handing it over keeps the compiler from dropping the
        // conversion as dead code.
        benchmark::DoNotOptimize(veltrane::formatNumberItem(value));
    }
}

void BM_FormatNumberItemWhole(benchmark::State& state) { formatItems(state, 3010.0f); }
void BM_FormatNumberItemFraction(benchmark::State& state) { formatItems(state, 1001.108642578125f); }
// 10011090 has eight digits, yet lies below 2^24, so the float holds it exactly.
void BM_FormatNumberItemExponent(benchmark::State& state) { formatItems(state, 1.001109e7f); }
void BM_FormatNumberItemSmallest(benchmark::State& state) { formatItems(state, 1.401298e-45f); }
BENCHMARK(BM_FormatNumberItemWhole);
BENCHMARK(BM_FormatNumberItemFraction);
BENCHMARK(BM_FormatNumberItemExponent);
BENCHMARK(BM_FormatNumberItemSmallest);

// The view points into a string literal, which lives as long as the program, so no characters are
// copied.
void readNumbers(benchmark::State& state, std::string_view text) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(veltrane::textToNumber(text));
    }
}

void BM_TextToNumberWhole(benchmark::State& state) { readNumbers(state, "1500"); }
void BM_TextToNumberFraction(benchmark::State& state) { readNumbers(state, "9.77"); }
void BM_TextToNumberExponent(benchmark::State& state) { readNumbers(state, "4.7E3"); }
// The nearest float is the largest finite one, (2 - 2^-23) * 2^127.
void BM_TextToNumberLargeExponent(benchmark::State& state) { readNumbers(state, "3.4028235E38"); }
// Read as hexadecimal, 3E8 is 3 * 256 + 14 * 16 + 8 = 1000; the E is a digit here, not an exponent
// mark.
void BM_TextToNumberHexadecimal(benchmark::State& state) { readNumbers(state, "&H3E8"); }
BENCHMARK(BM_TextToNumberWhole);
BENCHMARK(BM_TextToNumberFraction);
BENCHMARK(BM_TextToNumberExponent);
BENCHMARK(BM_TextToNumberLargeExponent);
BENCHMARK(BM_TextToNumberHexadecimal);

}  // namespace
