// One query's parts: the answer from the two values' texts, and its line
// written as text and as JSON; beside the search's and the number item's own
// benchmarks, what the batch benchmark's time is made of.
#include <benchmark/benchmark.h>

#include <string>

#include "calculator/query.hpp"
#include "calculator/query_formats.hpp"
#include "numeric/real_number.hpp"

namespace {

const veltrane::PartnerSet& screensSet() {
    static const veltrane::PartnerSet set = [] {
        veltrane::setUpNumericMode();
        return veltrane::preparePartners(veltrane::QueryOptions{});
    }();
    return set;
}

void BM_QueryAnswer(benchmark::State& state) {
    veltrane::QueryAnswer answer;
    for (auto _ : state) {
        veltrane::answerQuery(screensSet(), "1000", "1500", answer);
        benchmark::DoNotOptimize(answer.partners.data());
    }
}
BENCHMARK(BM_QueryAnswer);

void writeLine(benchmark::State& state, veltrane::QueryFormat format) {
    veltrane::QueryAnswer answer;
    veltrane::answerQuery(screensSet(), "1000", "1500", answer);
    std::string out;
    for (auto _ : state) {
        out.clear();
        veltrane::appendAnswer(out, format, screensSet(), {1, "1000", "1500", "1000 1500"}, answer);
        benchmark::DoNotOptimize(out.data());
    }
}
void BM_QueryTextLine(benchmark::State& state) { writeLine(state, veltrane::QueryFormat::text); }
void BM_QueryJsonLine(benchmark::State& state) { writeLine(state, veltrane::QueryFormat::json); }
BENCHMARK(BM_QueryTextLine);
BENCHMARK(BM_QueryJsonLine);


}  // namespace
