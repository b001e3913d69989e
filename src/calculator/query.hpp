#pragma once
// A query: the ranked partners for a held resistor, from an E series or the
// values on hand, in parallel or in series, each with the range the parts'
// tolerances give. Pure: the command line reads and writes, this answers.
//
// Asked the screens' question (E96, parallel, nothing left out), the first
// partner is the screens' own answer, from the screens' own search; the
// others follow outward from it, by how close they come.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/partner_search.hpp"

namespace veltrane {

enum class Connection { parallel, series };

// How a query is asked, as the options say it.
struct QueryOptions {
    std::string series = "E96";    // E3 to E192; ignored with a stock
    std::optional<std::vector<float>> stock;  // the values on hand instead of a series
    std::vector<float> excluded;
    std::optional<float> minPartner;
    std::optional<float> maxPartner;
    Connection connection = Connection::parallel;
    int candidates = 1;
    std::optional<float> tolerance;       // the partner's, percent; default the series'
    std::optional<float> knownTolerance;  // the held part's; default the partner's
};

inline constexpr int mostCandidates = 1000;
inline constexpr int commonErrors = 1000;  // hundredths of a percent
inline constexpr float stockTolerance = 1.0f;  // percent, for values on hand

// A candidate resistor: a table entry times a decade multiplier (values on
// hand: the value times 1), and the resistor that makes.
struct PartnerValue {
    float entry;
    float multiplier;
    float value;
};

// A partner as the answers write it, made once.
struct PartnerTexts {
    std::string screen;   // as the screens write it: 3010, .11, 3.01E+07
    std::string data;     // as a JSON number: 0.11
    std::string marking;  // 3k01
};

// The options made ready for many queries: the partners to choose from,
// ascending, and the tolerances.
struct PartnerSet {
    std::string name;  // "E96", or "stock"
    std::vector<PartnerValue> values;
    std::vector<PartnerTexts> texts;  // of each value
    // The errors nearest zero as the answers write them, made once: from
    // -commonErrors to +commonErrors hundredths ("+.11", and "0.11").
    std::vector<std::string> errorTexts;
    std::vector<std::string> errorData;
    bool screensTable = false;  // every E96 value: the screens' search applies
    Connection connection = Connection::parallel;
    int candidates = 1;
    float tolerance = 1.0f;
    float knownTolerance = 1.0f;
    // Each part's factors at its limits: 1 - tolerance / 100 and 1 + tolerance / 100.
    struct Limits {
        Extended partnerLow, partnerHigh, knownLow, knownHigh;
    } limits;
    std::string toleranceData;  // the two as JSON numbers
    std::string knownToleranceData;
};

// Raises QueryRefusal for options that leave nothing to choose from.
PartnerSet preparePartners(const QueryOptions& options);

struct RankedPartner {
    std::size_t index = 0;  // in the set's values
    float partner = 0;
    float combined = 0;
    Direction direction = Direction::lower;
    float errorPercent = 0;  // signed, whole hundredths
    float low = 0;           // the combination with both parts at their limits
    float high = 0;
    bool covers = false;     // low <= desired <= high
};

struct QueryAnswer {
    float desired = 0;
    float known = 0;
    std::vector<RankedPartner> partners;  // best first; fewer than asked when the set runs out
};

// The ranked partners for these values, into `answer` (its storage reused).
// Raises QueryRefusal for values out of range or the wrong way round.
void answerQuery(const PartnerSet& set, float desired, float known, QueryAnswer& answer);

// The same from the values' texts (plain ohms or markings).
void answerQuery(const PartnerSet& set, std::string_view desired, std::string_view known, QueryAnswer& answer);

}  // namespace veltrane
