#pragma once
// Every place in the program that a run-time failure can be raised from, and
// the code location its report shows there. The locations are fixed here,
// not taken from the source, so that an edit elsewhere never changes a
// report: the segment stands for the source file, the offset for the place
// in it, in the order of the file. A new site takes an address of its own
// (a new offset in its file's segment, or a new segment for a new file); the
// address of a site that goes is not given again.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

namespace veltrane {

// The place of the failing call as the report shows it, hhhh:hhhh.
struct CodeLocation {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    friend constexpr bool operator==(const CodeLocation&, const CodeLocation&) = default;
};

enum class RaiseSite : std::uint8_t {
    // calculator/program_flow.cpp
    entryQuestionsColour,
    againPromptColour,
    againPromptPosition,
    // calculator/screens.cpp
    screenLastColour,  // the colour the steps leave, after lines written whole
    screenStepColour,
    screenStepPosition,
    // calculator/entry_evaluation.cpp: the conversion and the store of an
    // answer share its site
    desiredAnswer,
    knownAnswer,
    rangeMessageColour,
    // calculator/partner_search.cpp
    multiplierPastLastDecade,
    partnerValue,  // either format's way of making it
    upperCombination,
    lowerCombination,
    lowerDistance,
    upperDistance,
    // calculator/result_report.cpp
    errorMagnitude,
    errorHundredths,
    errorPercentage,
    errorLineColour,
    // calculator/query.cpp: every store of a query (a query refuses rather
    // than fails; one that failed would say so in its answer)
    queryArithmetic,
    // calculator/resistance_text.cpp: a value's conversion and store
    resistanceValue,
    // console/line_input.cpp
    inputPastEnd,
    // numeric/real_number.cpp: every operator of the extended format
    arithmetic,
    // numeric/number_item.cpp
    numberItemValue,

    siteCount  // not a site: the number of rows below
};

struct RaiseSiteRow {
    RaiseSite site;
    CodeLocation where;
};

// One row per site, in the order of the enumeration.
inline constexpr RaiseSiteRow raiseSiteTable[] = {
    {RaiseSite::entryQuestionsColour, {0x0F2A, 0x00B4}},
    {RaiseSite::againPromptColour, {0x0F2A, 0x016F}},
    {RaiseSite::againPromptPosition, {0x0F2A, 0x0181}},

    {RaiseSite::screenLastColour, {0x0F91, 0x0271}},
    {RaiseSite::screenStepColour, {0x0F91, 0x02A6}},
    {RaiseSite::screenStepPosition, {0x0F91, 0x02C3}},

    {RaiseSite::desiredAnswer, {0x1036, 0x0047}},
    {RaiseSite::knownAnswer, {0x1036, 0x005E}},
    {RaiseSite::rangeMessageColour, {0x1036, 0x0089}},

    {RaiseSite::multiplierPastLastDecade, {0x1075, 0x0112}},
    {RaiseSite::partnerValue, {0x1075, 0x01E6}},
    {RaiseSite::upperCombination, {0x1075, 0x04A2}},
    {RaiseSite::lowerCombination, {0x1075, 0x0521}},
    {RaiseSite::lowerDistance, {0x1075, 0x0543}},
    {RaiseSite::upperDistance, {0x1075, 0x0566}},

    {RaiseSite::errorMagnitude, {0x10F8, 0x0031}},
    {RaiseSite::errorHundredths, {0x10F8, 0x0098}},
    {RaiseSite::errorPercentage, {0x10F8, 0x00B2}},
    {RaiseSite::errorLineColour, {0x10F8, 0x0107}},

    {RaiseSite::queryArithmetic, {0x1118, 0x0020}},

    {RaiseSite::resistanceValue, {0x1130, 0x0020}},

    {RaiseSite::inputPastEnd, {0x1162, 0x03D4}},

    {RaiseSite::arithmetic, {0x1243, 0x0019}},

    {RaiseSite::numberItemValue, {0x12D5, 0x0044}},
};

constexpr CodeLocation codeLocationOf(RaiseSite site) {
    return raiseSiteTable[static_cast<std::size_t>(site)].where;
}

// The table's rules, kept by the build.
namespace raise_site_checks {

using Rows = std::span<const RaiseSiteRow>;

constexpr bool rowsFollowTheEnumeration(Rows rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<std::size_t>(rows[i].site) != i) return false;
    }
    return true;
}

constexpr bool everyAddressUnique(Rows rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
            if (rows[i].where == rows[j].where) return false;
        }
    }
    return true;
}

// A file's rows stand together, segments rising from file to file and
// offsets within a file.
constexpr bool addressesRiseInTableOrder(Rows rows) {
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const CodeLocation before = rows[i - 1].where;
        const CodeLocation here = rows[i].where;
        if (here.segment < before.segment || (here.segment == before.segment && here.offset <= before.offset))
            return false;
    }
    return true;
}

static_assert(rowsFollowTheEnumeration(raiseSiteTable), "a raise site without its row, or rows out of order");
static_assert(static_cast<std::size_t>(RaiseSite::siteCount) == std::size(raiseSiteTable),
              "a raise site without its row, or a row without its site");
static_assert(everyAddressUnique(raiseSiteTable), "two raise sites share an address");
static_assert(addressesRiseInTableOrder(raiseSiteTable), "a file's rows apart, or addresses out of the table's order");

}  // namespace raise_site_checks

}  // namespace veltrane
