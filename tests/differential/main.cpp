// As many operand pairs as asked, on every core, against the x87 unit.
//   veltrane_extended_differential [pairs, default 10000000] [first pair, default 0]
// Every shape gets an equal share; a progress line shows on standard error.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "extended_differential.hpp"

using namespace veltrane::differential;

namespace {

// Splits the requested operand pairs evenly over the shapes, cuts the shares into chunks and lets
// one thread per core work through them. The threads draw chunk numbers from an atomic counter,
// add their results to shared totals under a lock, and only then raise the count of finished pairs
// that the main thread polls for its progress line. At the end the totals are read without the
// lock, so the threads must be joined first. Exit status 0 means no mismatch, 1 a mismatch, 2 bad
// arguments or unsuitable hardware.
constexpr std::uint64_t chunk = 20000;  // pairs of one shape a thread takes at a time

struct Totals {
    std::mutex lock;
    Outcome sum;
};

void add(Totals& totals, const Outcome& part) {
    std::lock_guard<std::mutex> hold(totals.lock);
    totals.sum.pairs += part.pairs;
    totals.sum.operations += part.operations;
    // This test has to come before the addition below, or no message would ever be kept. The one
    // kept is from the first failing chunk to arrive, which need not hold the lowest pair number.
    if (part.mismatches != 0 && totals.sum.mismatches == 0) totals.sum.firstMismatch = part.firstMismatch;
    totals.sum.mismatches += part.mismatches;
}

}  // namespace

// A whole number of decimal digits only (no sign, no blanks), or nothing.
std::optional<std::uint64_t> countFrom(const char* text) {
    // strtoull skips leading blanks and accepts a sign, turning "-1" into the largest value, so
    // the first character must be a digit. Empty text is turned away here too.
    if (text[0] < '0' || text[0] > '9') return std::nullopt;
    char* end = nullptr;
    // strtoull leaves errno alone on success, so an old ERANGE would reject a good number.
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno == ERANGE) return std::nullopt;
    return value;
}

int main(int argc, char** argv) {
    const auto wantedArgument = argc > 1 ? countFrom(argv[1]) : std::optional<std::uint64_t>(10000000);
    const auto startArgument = argc > 2 ? countFrom(argv[2]) : std::optional<std::uint64_t>(0);
    if (argc > 3 || !wantedArgument || !startArgument) {
        std::fprintf(stderr, "usage: %s [pairs] [first pair], both whole numbers\n", argv[0]);
        return 2;
    }
    const std::uint64_t wanted = *wantedArgument;
    const std::uint64_t start = *startArgument;
    if (!hardwareIsExtended()) {
        std::fprintf(stderr, "this machine's long double is not the x87 format in full precision\n");
        return 2;
    }
    // The shapes take turns, chunk by chunk; the first `wanted % shapes` get one pair more.
    const std::uint64_t shapes = allShapes.size();
    auto pairsOf = [&](std::uint64_t shape) { return wanted / shapes + (shape < wanted % shapes ? 1 : 0); };
    // Shape 0 has the largest share, so its rounded-up chunk count is enough for the others. With
    // 12 shapes and 10000000 pairs the shares are 833334 or 833333, which gives 42 chunks per
    // shape, the last with 13334 or 13333 pairs.
    const std::uint64_t chunksPerShape = (pairsOf(0) + chunk - 1) / chunk;
    const std::uint64_t chunks = chunksPerShape * shapes;

    std::atomic<std::uint64_t> nextChunk{0};
    std::atomic<std::uint64_t> pairsDone{0};
    Totals totals;
    auto work = [&] {
        for (std::uint64_t c; (c = nextChunk.fetch_add(1)) < chunks;) {
            const ShapeName& shape = allShapes[c % shapes];
            const std::uint64_t index = c / shapes;
            const std::uint64_t done = index * chunk;
            const std::uint64_t count = std::min(chunk, pairsOf(c % shapes) - std::min(done, pairsOf(c % shapes)));
            // Happens when the extra pair alone needs a chunk: shares of 20001 and 20000 give two
            // chunks per shape, and the second is empty for the smaller share.
            if (count == 0) continue;
            const std::uint64_t first = start + done;
            const Outcome part = compareWithHardware(shape.shape, first, count);
            if (part.mismatches != 0) {
                std::fprintf(stderr, "\n%s, pairs %llu to %llu: %s\n", std::string(shape.name).c_str(),
                             static_cast<unsigned long long>(first), static_cast<unsigned long long>(first + count - 1),
                             part.firstMismatch.c_str());
            }
            add(totals, part);
            pairsDone += count;
        }
    };

    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    const auto began = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < cores; ++i) threads.emplace_back(work);
    const std::uint64_t total = wanted;
    // The chunk sizes add up to `wanted`, so the count gets there and the loop ends; with 0 pairs
    // it ends after one progress line.
    for (;;) {
        const std::uint64_t done = pairsDone.load();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::fprintf(stderr, "\r%llu of %llu operand pairs (%.0f%%) on %u cores, %.0f s   ",
                     static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                     total == 0 ? 100.0 : 100.0 * static_cast<double>(done) / static_cast<double>(total), cores, seconds);
        if (done >= total) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    for (auto& thread : threads) thread.join();
    std::fprintf(stderr, "\n");

    const Outcome& sum = totals.sum;
    std::printf("%llu operand pairs, %llu operations compared with the x87 unit, %llu mismatches\n",
                static_cast<unsigned long long>(sum.pairs), static_cast<unsigned long long>(sum.operations),
                static_cast<unsigned long long>(sum.mismatches));
    if (sum.mismatches != 0) std::printf("first: %s\n", sum.firstMismatch.c_str());
    return sum.mismatches == 0 ? 0 : 1;
}
