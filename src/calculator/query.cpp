/*
 * Builds a reusable set of candidate resistors from the options, then ranks them against one
 * desired and one known value at a time. Preparation filters the values, keeps them ascending and
 * makes their texts in advance; answering only reads the set, so one set can serve many queries.
 * An answer starts at the point where the combinations cross the desired value, or at the screens'
 * own choice, and walks outward on both sides, taking the nearer side at each step. The binary
 * searches and the walk depend on the ascending order.
 */
#include "calculator/query.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "calculator/query_refusal.hpp"
#include "calculator/resistance_text.hpp"
#include "calculator/result_report.hpp"
#include "calculator/series_tables.hpp"
#include "numeric/real_number.hpp"

namespace veltrane {
namespace {

// No value in a query, nor any partner offered, is larger: so that sums,
// ranges and errors stay far inside the single range. The largest exact
// partner a parallel question can need is below 10^16.
constexpr float largestValue = 1e30f;
constexpr float smallestDesired = 0.1f;
constexpr float largestDesired = 100000000.0f;  // where the screens' decades end
constexpr RaiseSite site = RaiseSite::queryArithmetic;

// The margin is relative, one part in a million: excluding 3010 drops whatever lies within about
// 0.003 of it. That covers a last-bit difference between singles, yet stays far narrower than the
// gap between neighbouring series values.
bool isExcluded(float value, const std::vector<float>& excluded) {
    // A marking and a series entry times its decade can differ in the last bit.
    return std::any_of(excluded.begin(), excluded.end(),
                       [&](float x) { return std::fabs(double{x} - double{value}) <= 1e-6 * double{value}; });
}

// Both bounds are inclusive and compared exactly, without the margin that exclusions get: a
// minimum of 100 keeps 100 itself.
bool withinBounds(float value, const QueryOptions& options) {
    if (options.minPartner && value < *options.minPartner) return false;
    if (options.maxPartner && value > *options.maxPartner) return false;
    return !isExcluded(value, options.excluded);
}

// ---- One candidate against the desired value -----------------------------

struct Placed {
    float stored;          // the combination
    bool below;            // the unrounded combination is below the desired value
    float distance;        // from the desired value, as the screens' choice computes it
};

// The side is decided on the unrounded combination but the distance on the stored single, so a
// combination just under the desired value that rounds onto it still counts as below, at distance
// zero.
Placed place(const PartnerSet& set, const PartnerValue& candidate, Extended desired, Extended known) {
    // The parallel case passes entry and multiplier separately instead of their rounded product,
    // so it computes exactly as the screens' walk does. The series case has no such walk to match
    // and uses the stored value.
    const Extended combination = set.connection == Connection::parallel
                                     ? parallelCombination(candidate.entry, candidate.multiplier, known)
                                     : extend(candidate.value) + known;
    const float stored = storeSingle(combination, site);
    const bool below = compareReals(combination, desired) == Comparison::less;
    const float distance =
        below ? storeSingle(desired - extend(stored), site) : storeSingle(extend(stored) - desired, site);
    return {stored, below, distance};
}

// The first candidate whose combination reaches the desired value (the end
// when none does): the combination rises with the partner.
std::size_t firstReaching(const PartnerSet& set, Extended desired, Extended known) {
    // Everything before low is known to fall short and everything from high on to reach. With four
    // values of which the last two reach, middle 2 pulls high down to 2, middle 1 pushes low up to
    // 2, and 2 is returned.
    std::size_t low = 0;
    std::size_t high = set.values.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (place(set, set.values[middle], desired, known).below) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// The error as the screens work it out, and beyond their 16-bit hundredths
// the same rounding to hundredths without the failure.
float errorPercentFor(const SearchResult& result) {
    // The two comparisons are the limits of a signed 16-bit integer. Only hundredths inside them
    // go through the screens' own conversion; candidates far from the desired value can lie
    // outside.
    const Extended hundredths = errorHundredths(result);
    if (compareReals(hundredths, extend(32767.0f)) != Comparison::greater &&
        compareReals(hundredths, extend(-32768.0f)) != Comparison::less) {
        return errorPercentageOf(hundredths);
    }
    // In the default rounding mode nearbyint sends halves to the even neighbour: 40000.5
    // hundredths become 40000, which is 400 percent.
    return storeSingle(std::nearbyint(roundToDouble(hundredths)) / 100.0, site);
}

// The combination with each part at the given factor of its value.
Extended combinationAt(Connection connection, Extended partner, Extended known) {
    // In parallel, 300 and 150 give 45000 / 450 = 100.
    if (connection == Connection::series) return partner + known;
    return partner * known / (partner + known);
}

// The combination and its side come from the caller and are not worked out again, so a partner
// taken from the screens' search keeps exactly the result that search gave.
RankedPartner ranked(const PartnerSet& set, std::size_t index, const Placed& placed, float desired, float known) {
    const PartnerValue& candidate = set.values[index];
    RankedPartner partner;
    partner.index = index;
    partner.partner = candidate.value;
    partner.combined = placed.stored;
    partner.direction = placed.below ? Direction::lower : Direction::higher;
    partner.errorPercent = errorPercentFor({partner.direction, partner.partner, partner.combined, desired});
    const Extended p = extend(candidate.value);
    const Extended k = extend(known);
    // Both connections rise with each part, so the extremes are the parts' extremes.
    partner.low = storeSingle(combinationAt(set.connection, p * set.limits.partnerLow, k * set.limits.knownLow), site);
    // With 300 and 150 in parallel at 1 percent each, low is 297 with 148.5, giving 99, and high
    // is 303 with 151.5, giving 101.
    partner.high =
        storeSingle(combinationAt(set.connection, p * set.limits.partnerHigh, k * set.limits.knownHigh), site);
    // Compared after both limits were rounded to singles, so the flag agrees with the low and high
    // stored beside it. A desired value equal to either limit is covered.
    partner.covers = !(desired < partner.low) && !(desired > partner.high);
    return partner;
}

// The upper limits are written as negated comparisons so that a value that is not a number fails
// them too; a plain >= would let it through.
void checkValues(const PartnerSet& set, float desired, float known) {
    if (desired < smallestDesired) throw QueryRefusal{"DESIRED " + screenNumber(desired) + " is below 0.1 ohm"};
    if (!(desired < largestDesired)) throw QueryRefusal{"DESIRED " + screenNumber(desired) + " is not below 100 megohms"};
    if (!(known < largestValue)) throw QueryRefusal{"KNOWN " + screenNumber(known) + " is not below 1E+30 ohms"};
    // Equal values are refused as well: reaching 100 ohms from a known 100 in parallel would take
    // an infinite partner, and in series a partner of zero.
    if (set.connection == Connection::parallel && !(known > desired)) {
        throw QueryRefusal{"KNOWN " + screenNumber(known) + " is not above DESIRED " + screenNumber(desired) +
                           ": a partner in parallel only lowers it (--connect series adds one in series)"};
    }
    if (set.connection == Connection::series && !(known < desired)) {
        throw QueryRefusal{"KNOWN " + screenNumber(known) + " is not below DESIRED " + screenNumber(desired) +
                           ": a partner in series only raises it (--connect parallel puts one in parallel)"};
    }
}

}  // namespace

PartnerSet preparePartners(const QueryOptions& options) {
    PartnerSet set;
    set.connection = options.connection;
    set.candidates = options.candidates;
    // Checked first because answerQuery casts this count to an unsigned size, where a negative
    // number would turn into a huge one.
    if (options.candidates < 1 || options.candidates > mostCandidates) {
        throw QueryRefusal{"--candidates must be from 1 to " + std::to_string(mostCandidates)};
    }
    float ownTolerance = stockTolerance;
    if (options.stock) {
        set.name = "stock";
        for (float value : *options.stock) {
            // A multiplier of 1 lets stock values go through the same parallel calculation as
            // series entries. The upper limit also drops values that are not numbers, which would
            // break the sort below.
            if (withinBounds(value, options) && value < largestValue) set.values.push_back({value, 1.0f, value});
        }
        std::sort(set.values.begin(), set.values.end(),
                  [](const PartnerValue& a, const PartnerValue& b) { return a.value < b.value; });
        // std::unique removes only neighbouring equals, so it has to follow the sort: 470, 100,
        // 470 becomes 100, 470, and no value can take two ranks.
        set.values.erase(std::unique(set.values.begin(), set.values.end(),
                                     [](const PartnerValue& a, const PartnerValue& b) { return a.value == b.value; }),
                         set.values.end());
    } else {
        const std::optional<ESeries> series = eSeriesNamed(options.series);
        if (!series) throw QueryRefusal{"--series " + quotedText(options.series) + " is none of E3, E6, E12, E24, E48, E96, E192"};
        set.name = std::string(series->name);
        ownTolerance = series->tolerance;
        bool everyValue = true;
        // Nothing sorts this branch, so the ascending order of the set rests on the table's
        // entries and the walk's decades both rising.
        for (std::size_t decade = 0; decade < walkDecadeCount; ++decade) {
            const float multiplier = walkMultiplier(decade);
            for (float entry : series->values) {
                const double product = double{entry} * double{multiplier};  // exact
                // Tested on the double, which two singles multiplied can never overflow, before
                // the product is narrowed. The break leaves only this decade, and passing the
                // limit does not clear everyValue: that flag records bounds and exclusions only.
                if (!(product < double{largestValue})) break;
                const float value = storeSingle(extend(entry) * extend(multiplier), site);
                if (withinBounds(value, options)) {
                    set.values.push_back({entry, multiplier, value});
                } else {
                    everyValue = false;
                }
            }
        }
        // A single value left out is enough to turn the screens' search off, since that search
        // could then pick a partner the options forbid. A stock never sets the flag, whatever it
        // holds.
        set.screensTable = everyValue && series->name == "E96" && options.connection == Connection::parallel;
    }
    // Reached, for example, with a minimum above the maximum, an empty stock, or exclusions that
    // cover the whole stock.
    if (set.values.empty()) throw QueryRefusal{"no partner is left to choose from"};
    set.texts.reserve(set.values.size());
    // Runs after sorting and removal of duplicates because the texts share their index with the
    // values; changing the values later would pair them with the wrong texts.
    for (const PartnerValue& value : set.values) {
        set.texts.push_back({screenNumber(value.value), dataNumber(value.value), markingOf(value.value)});
    }
    // An error's place is its hundredths plus commonErrors: -1000 is at 0, zero at 1000 and +11 at
    // 1011. The cast limits commonErrors to 32767. Zero gets no plus sign.
    for (int hundredths = -commonErrors; hundredths <= commonErrors; ++hundredths) {
        const float error = storeSingle(integerToReal(static_cast<std::int16_t>(hundredths)) / extend(100.0f), site);
        set.errorTexts.push_back((hundredths > 0 ? "+" : "") + screenNumber(error));
        set.errorData.push_back(dataNumber(error));
    }
    set.tolerance = options.tolerance.value_or(ownTolerance);
    // Falls back on the tolerance just settled, not on the series' own: giving only a partner
    // tolerance of 5 makes both 5.
    set.knownTolerance = options.knownTolerance.value_or(set.tolerance);
    const Extended hundred = extend(100.0f);
    const Extended one = extend(1.0f);
    const Extended partnerSpread = extend(set.tolerance) / hundred;
    const Extended knownSpread = extend(set.knownTolerance) / hundred;
    // The order must match the fields of Limits: partner low, partner high, known low, known high.
    // At 5 percent the factors are 0.95 and 1.05.
    set.limits = {one - partnerSpread, one + partnerSpread, one - knownSpread, one + knownSpread};
    set.toleranceData = dataNumber(set.tolerance);
    set.knownToleranceData = dataNumber(set.knownTolerance);
    return set;
}

void answerQuery(const PartnerSet& set, float desired, float known, QueryAnswer& answer) {
    // Throws before the answer is touched, so after a refusal it still holds the previous query's
    // content.
    checkValues(set, desired, known);
    answer.desired = desired;
    answer.known = known;
    answer.partners.clear();
    const Extended d = extend(desired);
    const Extended k = extend(known);
    const auto count = static_cast<std::size_t>(set.candidates);

    // Outward from the stop: the next candidate below and the next above,
    // the nearer taken first, and below before above when they tie, as the
    // screens choose.
    std::size_t below = 0;  // one past the next candidate below
    std::size_t above = 0;  // the next candidate above
    if (set.screensTable) {
        // The screens' answer is the first; the walk's stop lies next to it.
        const SearchResult screens = searchPartner(desired, known);
        // The search gives a value and not a place, so the place is looked up here. For a partner
        // at 5, below becomes 5 and above 6: the next candidates are 4 and 6, and the chosen one
        // cannot come up twice.
        const auto at = std::lower_bound(set.values.begin(), set.values.end(), screens.partner,
                                         [](const PartnerValue& v, float x) { return v.value < x; });
        below = static_cast<std::size_t>(at - set.values.begin());
        above = below + 1;
        // The distance is left at zero because ranked does not read it.
        const Placed chosen{screens.result, screens.direction == Direction::lower, 0.0f};
        answer.partners.push_back(ranked(set, below, chosen, desired, known));
    } else {
        // Nothing is taken yet: with the crossing at 4, the next candidate below is 3 and the next
        // above is 4.
        below = above = firstReaching(set, d, k);
    }
    Placed lower{};
    Placed upper{};
    bool lowerPlaced = false;
    bool upperPlaced = false;
    while (answer.partners.size() < count && (below > 0 || above < set.values.size())) {
        // The comma expression stores the placement and then yields true. A side not taken keeps
        // its placement for the next round, so each candidate is worked out at most once.
        if (!lowerPlaced && below > 0) lowerPlaced = (lower = place(set, set.values[below - 1], d, k), true);
        if (!upperPlaced && above < set.values.size()) upperPlaced = (upper = place(set, set.values[above], d, k), true);
        // The negated comparison gives ties to the lower side. If the lower side has run out, the
        // loop condition guarantees that an upper candidate was placed, so the other branch never
        // uses an empty one.
        if (lowerPlaced && (!upperPlaced || !(lower.distance > upper.distance))) {
            answer.partners.push_back(ranked(set, --below, lower, desired, known));
            lowerPlaced = false;
        } else {
            answer.partners.push_back(ranked(set, above++, upper, desired, known));
            upperPlaced = false;
        }
    }
}

// Both texts become singles before the numeric overload runs, so either form of query passes the
// same range checks.
void answerQuery(const PartnerSet& set, std::string_view desired, std::string_view known, QueryAnswer& answer) {
    const float desiredValue = resistanceFrom(desired, "DESIRED");
    const float knownValue = resistanceFrom(known, "KNOWN");
    answerQuery(set, desiredValue, knownValue, answer);
}

}  // namespace veltrane
