#include "calculator/partner_search.hpp"

#include <array>
#include <cstddef>
#include <optional>

#include "calculator/standard_table.hpp"
#include "numeric/real_number.hpp"

namespace veltrane {

namespace {

constexpr const auto& table = standardTable.entries;
constexpr std::size_t entriesPerDecade = table.size();

// The decade multipliers in the order the walk meets them: 0.1 (the single
// nearest), then each the one before times ten, rounded to single precision
// (exact up to 10^10, rounded from there on). The product of two singles is
// exact in the extended format, so rounding it once to single precision is
// the single-precision multiplication done here. The last is the largest
// below the single range: times ten it overflows.
constexpr std::size_t decadeCount = walkDecadeCount;
constexpr std::array<float, decadeCount> multipliers = [] {
    std::array<float, decadeCount> m{};
    m[0] = 0.1f;
    for (std::size_t g = 1; g < decadeCount; ++g) m[g] = m[g - 1] * 10.0f;
    return m;
}();

// The decade a desired value's walk starts in, by the desired value's own
// decade: 0 (multiplier 0.1) for below 1, up to 8 (10,000,000); none from
// 100,000,000 on.
std::optional<std::size_t> firstDecade(float desired) {
    static constexpr float decadeEnds[] = {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f, 100000.0f, 1000000.0f, 10000000.0f,
                                           100000000.0f};
    for (std::size_t g = 0; g < std::size(decadeEnds); ++g) {
        if (compareReals(desired, decadeEnds[g]) == Comparison::less) return g;
    }
    return std::nullopt;
}

// The entries and the multipliers widened once, for every walk.
const std::array<Extended, entriesPerDecade> extendedEntries = [] {
    std::array<Extended, entriesPerDecade> entries;
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = extend(table[i]);
    return entries;
}();
const std::array<Extended, decadeCount> extendedMultipliers = [] {
    std::array<Extended, decadeCount> widened;
    for (std::size_t g = 0; g < widened.size(); ++g) widened[g] = extend(multipliers[g]);
    return widened;
}();

// A candidate resistor: a table entry times the decade multiplier, at a
// place in the walk (decade times 96 plus entry).
struct Candidate {
    Extended entry;
    Extended multiplier;
    // For the software format, their product as a double: the product of two
    // singles is exact there, as in the extended format, and costs less.
    double value = 0;

    Candidate(Extended widenedEntry, Extended widenedMultiplier, double product = 0)
        : entry(widenedEntry), multiplier(widenedMultiplier), value(product) {}
    // From the two singles themselves.
    Candidate(float entrySingle, float multiplierSingle)
        : Candidate(extend(entrySingle), extend(multiplierSingle), double{entrySingle} * double{multiplierSingle}) {}
};

Candidate candidateAt(std::size_t place) {
    const std::size_t decade = place / entriesPerDecade;
    const std::size_t entry = place % entriesPerDecade;
    // Past the last decade the multiplier leaves the single range: the walk
    // fails with "Overflow", as it would on its way there.
    const float multiplier =
        decade < decadeCount ? multipliers[decade]
                             : storeSingle(extendedMultipliers.back() * extend(10.0f), RaiseSite::multiplierPastLastDecade);
    Candidate candidate{extendedEntries[entry], decade < decadeCount ? extendedMultipliers[decade] : extend(multiplier)};
    if constexpr (extendedInSoftware) candidate.value = double{table[entry]} * double{multiplier};
    return candidate;
}

// T[i] x M, exact.
Extended candidateValue(const Candidate& candidate) {
    if constexpr (extendedInSoftware) return Extended(candidate.value);
    return candidate.entry * candidate.multiplier;
}

// The candidate in parallel with the known resistor, unrounded. Kept in
// exactly this order: each step rounds in the extended format.
inline Extended combinationOf(const Candidate& candidate, Extended known) {
    const Extended t = candidate.entry;
    const Extended m = candidate.multiplier;
    return t / (candidateValue(candidate) + known) * known * m;
}

float partnerOf(const Candidate& candidate) {
    if constexpr (extendedInSoftware) return storeSingle(candidate.value, RaiseSite::partnerValue);  // one rounding either way
    return storeSingle(candidate.entry * candidate.multiplier, RaiseSite::partnerValue);
}

// ---- Where the walk stops, to within a place -------------------------------
// The resistor that gives exactly D beside K is D K / (K - D). The walk stops
// on the first candidate whose combination reaches D, which is the first
// candidate at or above that resistor, or in a near tie the one next to it:
// the extended format's roundings decide those, and the walk below checks
// them exactly. The products entry x multiplier are exact in doubles.

// Each decade's largest candidate, and the reciprocal of its multiplier.
struct DecadeBounds {
    double top;
    double perMultiplier;
};
constexpr std::array<DecadeBounds, decadeCount> decadeBounds = [] {
    std::array<DecadeBounds, decadeCount> bounds{};
    for (std::size_t g = 0; g < decadeCount; ++g) {
        bounds[g] = {double{table.back()} * double{multipliers[g]}, 1.0 / double{multipliers[g]}};
    }
    return bounds;
}();

// The first entry at or above each thirty-second of a decade from 1 to 10:
// no slice holds more than two entries, so the entry is at most two on.
constexpr std::size_t slicesPerUnit = 32;
constexpr std::size_t sliceCount = 9 * slicesPerUnit;
constexpr std::array<unsigned char, sliceCount> firstEntryOfSlice = [] {
    std::array<unsigned char, sliceCount> first{};
    std::size_t entry = 0;
    for (std::size_t slice = 0; slice < sliceCount; ++slice) {
        const double start = 1.0 + static_cast<double>(slice) / slicesPerUnit;
        while (entry + 1 < entriesPerDecade && double{table[entry]} < start) ++entry;
        first[slice] = static_cast<unsigned char>(entry);
    }
    return first;
}();

std::size_t estimatedStop(float desired, float known, std::size_t startDecade) {
    const double exactPartner = double{desired} * double{known} / (double{known} - double{desired});
    // Beyond every decade (or no such resistor, for a known value not above
    // the desired one): from the last place on, the walk finds its end.
    if (!(known > desired) || !(exactPartner <= decadeBounds.back().top)) return decadeCount * entriesPerDecade - 1;
    std::size_t decade = startDecade;
    while (decadeBounds[decade].top < exactPartner) ++decade;
    const double multiplier = multipliers[decade];
    const double withinDecade = exactPartner * decadeBounds[decade].perMultiplier;  // near enough to pick the slice
    std::size_t entry = 0;
    if (withinDecade > 1.0) {
        const auto slice = static_cast<std::size_t>((withinDecade - 1.0) * slicesPerUnit);
        entry = firstEntryOfSlice[slice < sliceCount ? slice : sliceCount - 1];
        while (entry + 1 < entriesPerDecade && double{table[entry]} * multiplier < exactPartner) ++entry;
    }
    return decade * entriesPerDecade + entry;
}

// ---- The walk ------------------------------------------------------------------

// Finds the first candidate, walking up from the first of `startDecade`,
// whose combination reaches the desired value, and takes the nearer of it
// and the one before.
//
// The computed combination rises strictly from each candidate to the next:
// neighbouring candidates differ by at least 1.7 %, which moves the
// combination far more than the few roundings in the extended format can,
// for every candidate up to where the search stops and well beyond. So the
// first candidate that reaches is the one that reaches while the one before
// it stays under, wherever the walk begins looking: it begins at the
// estimate above and moves a place at a time, the outcome being the
// candidate-by-candidate walk's with two combinations instead of up to 800.
SearchResult searchFrom(float desired, float known, std::size_t startDecade) {
    const Extended d = extend(desired);
    const Extended k = extend(known);
    const std::size_t first = startDecade * entriesPerDecade;

    std::size_t stop = estimatedStop(desired, known, startDecade);
    if (stop < first) stop = first;
    Extended reached = combinationOf(candidateAt(stop), k);
    std::optional<Extended> under;  // the combination of the candidate before `stop`, once known to stay under
    while (compareReals(reached, d) == Comparison::less) {
        under = reached;
        reached = combinationOf(candidateAt(++stop), k);
    }
    while (!under && stop > first) {
        const Extended before = combinationOf(candidateAt(stop - 1), k);
        if (compareReals(before, d) == Comparison::less) {
            under = before;
        } else {
            reached = before;
            --stop;
        }
    }

    const float upperCombination = storeSingle(reached, RaiseSite::upperCombination);
    const float upperPartner = partnerOf(candidateAt(stop));
    // A known resistor so large that adding the first candidate to it is lost
    // in rounding can stop the search at once: then there is nothing below.
    if (!under) return SearchResult{Direction::higher, upperPartner, upperCombination, desired};

    const float lowerCombination = storeSingle(*under, RaiseSite::lowerCombination);
    const float belowBy = storeSingle(d - extend(lowerCombination), RaiseSite::lowerDistance);
    const float aboveBy = storeSingle(extend(upperCombination) - d, RaiseSite::upperDistance);
    if (compareReals(belowBy, aboveBy) != Comparison::greater) {
        return SearchResult{Direction::lower, partnerOf(candidateAt(stop - 1)), lowerCombination, desired};
    }
    return SearchResult{Direction::higher, upperPartner, upperCombination, desired};
}

}  // namespace

std::optional<float> decadeMultiplier(float desired) {
    const std::optional<std::size_t> decade = firstDecade(desired);
    if (!decade) return std::nullopt;
    return multipliers[*decade];
}

float walkMultiplier(std::size_t decade) { return multipliers.at(decade); }

Extended parallelCombination(float entry, float multiplier, Extended known) {
    return combinationOf({entry, multiplier}, known);
}

SearchResult searchPartner(float desired, float known) { return searchFrom(desired, known, firstDecade(desired).value_or(8)); }

}  // namespace veltrane
