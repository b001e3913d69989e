#pragma once
// The software extended format against the x87 unit: operand pairs of many
// shapes, each put through every operation of both, with every result bit
// compared, infinities and not-a-numbers included.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::differential {

enum class Shape {
    anyBits,          // any sign, exponent and significand, subnormals included
    nearbyBits,       // as anyBits, with the exponents close enough for sums to mix
    singles,          // stored singles, as the program's expressions start from
    doubles,          // doubles, as the text-to-number rule's values
    ties,             // exact ties at the rounding place of sums, products and conversions
    oneUnitApart,     // neighbours: cancellation, quotients next to 1
    powerOfTwoEdges,  // quotients and products just below and above a power of two
    subnormalResults, // products, quotients and sums in the subnormal range
    singleEdges,      // around the largest single, its overflow point and the subnormal singles
    doubleEdges,      // the same for doubles
    integers,         // 16-bit and 64-bit whole numbers, and halves for the rounding to whole numbers
    specials,         // zeros, infinities and not-a-numbers, with each other and with finite values
};

struct ShapeName {
    Shape shape;
    std::string_view name;
};
extern const std::vector<ShapeName> allShapes;
inline void PrintTo(const ShapeName& shape, std::ostream* out) { *out << shape.name; }

struct Outcome {
    std::uint64_t pairs = 0;       // operand pairs tried
    std::uint64_t operations = 0;  // operations compared
    std::uint64_t mismatches = 0;
    std::string firstMismatch;     // a readable account of the first one
};

// Whether this machine's long double is the x87 format in full precision.
bool hardwareIsExtended();

// Pairs `first` to `first + count - 1` of `shape`: the same numbers give the
// same operands on every run.
Outcome compareWithHardware(Shape shape, std::uint64_t first, std::uint64_t count);

}  // namespace veltrane::differential
