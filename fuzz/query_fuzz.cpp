// A batch line as a query: the two values as any text, the options' choice
// from the first byte. It is answered or refused, never a failure report;
// an answer is ranked, in range, and written in every format.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calculator/query.hpp"
#include "calculator/query_formats.hpp"
#include "calculator/query_refusal.hpp"
#include "numeric/real_number.hpp"

namespace {

veltrane::PartnerSet setFor(std::uint8_t choice) {
    static const char* const series[] = {"E3", "E6", "E12", "E24", "E48", "E96", "E192", "E96"};
    veltrane::QueryOptions options;
    options.series = series[choice & 7];
    options.connection = (choice & 8) ? veltrane::Connection::series : veltrane::Connection::parallel;
    options.candidates = (choice & 16) ? 7 : 1;
    if (choice & 32) options.stock = std::vector<float>{0.1f, 47.0f, 1000.0f, 2200.0f, 1e29f};
    return veltrane::preparePartners(options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool numericMode = veltrane::setUpNumericMode();
    if (!numericMode || size < 1) return 0;
    static veltrane::PartnerSet sets[64] = {};
    static bool made[64] = {};
    const std::uint8_t choice = data[0] & 63;
    if (!made[choice]) {
        sets[choice] = setFor(choice);
        made[choice] = true;
    }
    const veltrane::PartnerSet& set = sets[choice];
    const std::string_view line(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t blank = line.find(' ');
    const std::string_view desired = line.substr(0, blank);
    const std::string_view known = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    veltrane::QueryAnswer answer;
    try {
        veltrane::answerQuery(set, desired, known, answer);
    } catch (const veltrane::QueryRefusal& refusal) {
        if (refusal.message.empty()) std::abort();
        return 0;
    }  // anything else (a failure report) ends the fuzzer: a fault
    if (answer.partners.empty()) std::abort();
    double last = 0;
    for (const veltrane::RankedPartner& p : answer.partners) {
        const double distance = std::fabs(double{p.combined} - double{answer.desired});
        if (distance < last * (1 - 1e-6) || !(p.low <= p.combined) || !(p.combined <= p.high)) std::abort();
        last = distance;
    }
    std::string out;
    for (veltrane::QueryFormat format : {veltrane::QueryFormat::text, veltrane::QueryFormat::csv, veltrane::QueryFormat::json})
        veltrane::appendAnswer(out, format, set, {1, desired, known, line}, answer);
    return 0;
}
