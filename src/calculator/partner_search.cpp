#include "calculator/partner_search.hpp"

#include <cstddef>
#include <optional>

#include "calculator/standard_table.hpp"
#include "numeric/real_number.hpp"

namespace veltrane {

std::optional<float> decadeMultiplier(float desired) {
    struct Decade {
        float below;
        float multiplier;
    };
    static constexpr Decade decades[] = {
        {1.0f, 0.1f},          {10.0f, 1.0f},           {100.0f, 10.0f},
        {1000.0f, 100.0f},     {10000.0f, 1000.0f},     {100000.0f, 10000.0f},
        {1000000.0f, 100000.0f}, {10000000.0f, 1000000.0f}, {100000000.0f, 10000000.0f},
    };
    for (const Decade& decade : decades) {
        if (compareReals(extend(desired), extend(decade.below)) == Comparison::less) return decade.multiplier;
    }
    return std::nullopt;
}

namespace {

// A candidate resistor: a table entry times the decade multiplier.
struct Candidate {
    float entry;
    float multiplier;
};

// The candidate in parallel with the known resistor, unrounded. Kept in
// exactly this order: each step rounds in the extended format.
Extended combinationOf(Candidate candidate, Extended known) {
    const Extended t = extend(candidate.entry);
    const Extended m = extend(candidate.multiplier);
    return t / (t * m + known) * known * m;
}

struct Neighbour {
    float combination = 0;
    float partner = 0;
};

Neighbour neighbourOf(Candidate candidate, Extended known) {
    return {storeSingle(combinationOf(candidate, known)),
            storeSingle(extend(candidate.entry) * extend(candidate.multiplier))};
}

bool reaches(Candidate candidate, Extended known, Extended desired) {
    return compareReals(combinationOf(candidate, known), desired) != Comparison::less;
}

// The first table index whose candidate in decade `multiplier` reaches the
// desired value, given that the decade's last one does.
std::size_t firstReachingIndex(float multiplier, Extended known, Extended desired) {
    const auto& table = standardTable.entries;
    std::size_t below = 0;                 // candidates before `below` stay under
    std::size_t reached = table.size() - 1;  // this one reaches
    while (below < reached) {
        const std::size_t middle = below + (reached - below) / 2;
        if (reaches(Candidate{table[middle], multiplier}, known, desired)) {
            reached = middle;
        } else {
            below = middle + 1;
        }
    }
    return reached;
}

// Finds the first candidate, walking up from `multiplier`, whose combination
// reaches the desired value, and takes the nearer of it and the one before.
//
// The computed combination rises strictly from each candidate to the next:
// neighbouring candidates differ by at least 1.7 %, which moves the
// combination far more than the few roundings in the extended format can,
// for every candidate up to where the search stops. So a whole decade can be
// passed over when its largest candidate stays under, and the first one that
// reaches can be found by halving: the outcome is the candidate-by-candidate
// walk's, with about 15 combinations instead of up to 800.
SearchResult searchFrom(float desired, float known, float multiplier) {
    const auto& table = standardTable.entries;
    const Extended d = extend(desired);
    const Extended k = extend(known);

    float m = multiplier;
    std::optional<Candidate> lower;
    while (!reaches(Candidate{table.back(), m}, k, d)) {
        lower = Candidate{table.back(), m};
        m = storeSingle(extend(m) * extend(10.0f));
    }
    const std::size_t index = firstReachingIndex(m, k, d);
    if (index > 0) lower = Candidate{table[index - 1], m};
    const Neighbour upper = neighbourOf(Candidate{table[index], m}, k);

    // A known resistor so large that adding the first candidate to it is lost
    // in rounding can stop the search at once: then there is nothing below.
    if (!lower) return SearchResult{Direction::higher, upper.partner, upper.combination, desired};

    const Neighbour below = neighbourOf(*lower, k);
    const float belowBy = storeSingle(d - extend(below.combination));
    const float aboveBy = storeSingle(extend(upper.combination) - d);
    if (compareReals(extend(belowBy), extend(aboveBy)) != Comparison::greater) {
        return SearchResult{Direction::lower, below.partner, below.combination, desired};
    }
    return SearchResult{Direction::higher, upper.partner, upper.combination, desired};
}

}  // namespace

SearchResult searchPartner(float desired, float known) {
    return searchFrom(desired, known, decadeMultiplier(desired).value_or(10000000.0f));
}

}  // namespace veltrane
