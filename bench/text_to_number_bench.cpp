// Answers to numbers. Built once with the program's extended format and,
// beside the x87 unit, once more with the software one, so both are
// measured in the same run.
#include <benchmark/benchmark.h>

#include <string_view>

#include "extended_format.hpp"
#include "hidden_value.hpp"
#include "numeric/text_to_number.hpp"

namespace {

using veltrane::bench::hideValue;
using veltrane::bench::withFormatEnding;

void readNumbers(benchmark::State& state, std::string_view text) {
    for (auto _ : state) {
        hideValue(text);
        benchmark::DoNotOptimize(veltrane::textToNumber(text, veltrane::RaiseSite::desiredAnswer));
    }
}

struct Reading {
    const char* name;
    std::string_view text;
};

const bool registered = [] {
    for (const Reading reading : {Reading{"BM_TextToNumberWhole", "1500"}, Reading{"BM_TextToNumberFraction", "9.77"},
                                  Reading{"BM_TextToNumberExponent", "4.7E3"},
                                  Reading{"BM_TextToNumberLargeExponent", "3.4028235E38"},  // exact scaling beyond 10^27
                                  Reading{"BM_TextToNumberHexadecimal", "&H3E8"}}) {
        benchmark::RegisterBenchmark(withFormatEnding(reading.name).c_str(),
                                     [text = reading.text](benchmark::State& state) { readNumbers(state, text); });
    }
    return true;
}();

}  // namespace
