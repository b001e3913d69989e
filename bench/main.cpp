// The benchmarks, and after them each benchmark measured in both extended
// formats side by side: the software format's time over the x87 unit's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "extended_format.hpp"

namespace {

using veltrane::bench::softwareEnding;
using veltrane::bench::x87Ending;

// The console's report as usual, with the times of both formats kept for
// the closing table.
class FormatRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.benchmark_name();
            const double nanoseconds = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto ending : {x87Ending, softwareEnding}) {
                if (name.ends_with(ending)) {
                    auto& pair = times_[name.substr(0, name.size() - ending.size())];
                    (ending == x87Ending ? pair.hardware : pair.software) = nanoseconds;
                }
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        bool header = false;
        for (const auto& [name, pair] : times_) {
            if (pair.hardware <= 0 || pair.software <= 0) continue;
            if (!header) {
                std::printf("\n%-32s %12s %12s %8s\n", "Software against x87", "x87 ns", "software ns", "ratio");
                header = true;
            }
            std::printf("%-32s %12.1f %12.1f %8.2f\n", name.c_str(), pair.hardware, pair.software, pair.software / pair.hardware);
        }
    }

private:
    struct Pair {
        double hardware = 0;
        double software = 0;
    };
    std::map<std::string, Pair> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FormatRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
