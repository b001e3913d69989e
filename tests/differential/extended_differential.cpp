/*
 * Puts the same operands through the software extended-precision arithmetic and through the x87
 * unit, and counts the results whose bits differ. compareWithHardware seeds a generator for each
 * pair number, checkPair draws operands of the asked shape from it, and Checker computes both ways
 * and tallies into one Outcome. The operand makers aim at ties, cancellation, overflow and the
 * subnormal range, which evenly random bits would seldom reach. The comparisons mean something
 * only while the unit rounds to its full 64 bits, which hardwareIsExtended tells and
 * compareWithHardware does not check.
 */
#include "extended_differential.hpp"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "numeric/soft_extended.hpp"

static_assert(LDBL_MANT_DIG == 64, "the differential test needs the x87 format as long double");

namespace veltrane::differential {

// The names end up in the test names, so each must be unique and fit for an identifier.
const std::vector<ShapeName> allShapes = {
    {Shape::anyBits, "AnyBits"},
    {Shape::nearbyBits, "NearbyBits"},
    {Shape::singles, "Singles"},
    {Shape::doubles, "Doubles"},
    {Shape::ties, "Ties"},
    {Shape::oneUnitApart, "OneUnitApart"},
    {Shape::powerOfTwoEdges, "PowerOfTwoEdges"},
    {Shape::subnormalResults, "SubnormalResults"},
    {Shape::singleEdges, "SingleEdges"},
    {Shape::doubleEdges, "DoubleEdges"},
    {Shape::integers, "Integers"},
    {Shape::specials, "Specials"},
};

namespace {

// An exponent field e scales by 2^(e - 16383), so 1.0 has the field 16383. The field 0x7FFF is
// left to infinities and not-a-numbers.
constexpr int bias = 16383;
constexpr int largestBiased = 0x7FFE;
// Unlike float and double, this format stores its leading one.
constexpr std::uint64_t integerBit = std::uint64_t{1} << 63;

// ---- The two formats side by side ----------------------------------------------

long double hardwareOf(SoftExtended v) {
    // The value fills ten bytes, the significand first and then sign and exponent. They are copied
    // field by field because a long double may be larger, with padding that carries nothing.
    long double x = 0;
    std::memcpy(&x, &v.significand, sizeof v.significand);
    std::memcpy(reinterpret_cast<char*>(&x) + sizeof v.significand, &v.signAndExponent, sizeof v.signAndExponent);
    return x;
}

SoftExtended bitsOf(long double x) {
    SoftExtended v;
    std::memcpy(&v.significand, &x, sizeof v.significand);
    std::memcpy(&v.signAndExponent, reinterpret_cast<const char*>(&x) + sizeof v.significand, sizeof v.signAndExponent);
    return v;
}

// Compared as bits and not with ==, so that 0 and -0 differ and a not-a-number can equal itself.
bool sameBits(SoftExtended a, SoftExtended b) {
    return a.significand == b.significand && a.signAndExponent == b.signAndExponent;
}

std::string describe(SoftExtended v) {
    char text[64];
    std::snprintf(text, sizeof text, "%04x:%016llx", v.signAndExponent, static_cast<unsigned long long>(v.significand));
    return text;
}

enum class Operation { add, subtract, multiply, divide };
// Indexed by the value of Operation, so both lists must keep the same order.
constexpr const char* operationNames[] = {"add", "subtract", "multiply", "divide"};

SoftExtended onHardware(Operation operation, SoftExtended a, SoftExtended b) {
    // volatile makes the unit do the arithmetic at run time; a result folded at compile time would
    // not test the hardware.
    volatile long double x = hardwareOf(a);
    volatile long double y = hardwareOf(b);
    volatile long double r = 0;
    switch (operation) {
        case Operation::add: r = x + y; break;
        case Operation::subtract: r = x - y; break;
        case Operation::multiply: r = x * y; break;
        case Operation::divide: r = x / y; break;
    }
    return bitsOf(r);
}

SoftExtended inSoftware(Operation operation, SoftExtended a, SoftExtended b) {
    switch (operation) {
        case Operation::add: return softAdd(a, b);
        case Operation::subtract: return softSubtract(a, b);
        case Operation::multiply: return softMultiply(a, b);
        case Operation::divide: return softDivide(a, b);
    }
    return {};
}

// The unit's own rounding to a whole number, as the program's x87 build
// rounds; in the mode set, the same as nearbyint without its saving of the
// floating-point environment.
long double wholeByTheUnit(long double x) {
    // The instruction works on the top of the register stack, so the operand is read and replaced
    // there.
    __asm__("frndint" : "+t"(x));
    return x;
}

// Holds a reference to the Outcome it counts into, which must outlive it. The checks all end in
// expect.
class Checker {
public:
    explicit Checker(Outcome& outcome) : outcome_(outcome) {}

    // The account is a function so that its text is built only for the first mismatch, not for the
    // great number of results that agree.
    void expect(bool same, const std::function<std::string()>& account) {
        ++outcome_.operations;
        if (same) return;
        if (outcome_.mismatches++ == 0) outcome_.firstMismatch = account();
    }

    void operation(Operation operation, SoftExtended a, SoftExtended b) {
        const SoftExtended hardware = onHardware(operation, a, b);
        const SoftExtended software = inSoftware(operation, a, b);
        expect(sameBits(software, hardware), [&] {
            return std::string(operationNames[static_cast<int>(operation)]) + "(" + describe(a) + ", " + describe(b) +
                   "): hardware " + describe(hardware) + ", software " + describe(software);
        });
    }

    void comparison(SoftExtended a, SoftExtended b) {
        const long double x = hardwareOf(a), y = hardwareOf(b);
        // A not-a-number fails all three tests and so comes out as unordered.
        const std::partial_ordering hardware = x < y    ? std::partial_ordering::less
                                               : x > y  ? std::partial_ordering::greater
                                               : x == y ? std::partial_ordering::equivalent
                                                        : std::partial_ordering::unordered;
        expect(softCompare(a, b) == hardware, [&] { return "compare(" + describe(a) + ", " + describe(b) + ")"; });
    }

    void narrowing(SoftExtended a) {
        const long double x = hardwareOf(a);
        // Both conversions start from the extended value: reaching single by way of double would
        // round twice and could differ in a tie.
        const auto single = static_cast<float>(x);
        const auto wide = static_cast<double>(x);
        expect(std::bit_cast<std::uint32_t>(softToFloat(a)) == std::bit_cast<std::uint32_t>(single),
               [&] { return "to single(" + describe(a) + ")"; });
        expect(std::bit_cast<std::uint64_t>(softToDouble(a)) == std::bit_cast<std::uint64_t>(wide),
               [&] { return "to double(" + describe(a) + ")"; });
    }

    void wholeNumber(SoftExtended a) {
        const SoftExtended software = softRoundToWhole(a);
        // Software must match both the library and the bare instruction; the two together count as
        // one operation.
        expect(sameBits(software, bitsOf(std::nearbyint(hardwareOf(a)))) && sameBits(software, bitsOf(wholeByTheUnit(hardwareOf(a)))),
               [&] { return "round to whole(" + describe(a) + ")"; });
    }

    void exponentLoad(SoftExtended a, int power) {
        expect(sameBits(softLoadExponent(a, power), bitsOf(std::ldexp(hardwareOf(a), power))),
               [&] { return "load exponent(" + describe(a) + ", " + std::to_string(power) + ")"; });
    }

    void single(float f) {
        // Widening the argument to long double is exact, so any difference lies in the software
        // conversion.
        expect(sameBits(softFromFloat(f), bitsOf(f)), [&] { return "from single " + std::to_string(f); });
    }
    void wide(double d) {
        expect(sameBits(softFromDouble(d), bitsOf(d)), [&] { return "from double " + std::to_string(d); });
    }
    // A 64-bit significand holds every signed or unsigned 64-bit integer, so neither integer
    // conversion has anything to round.
    void integer(std::int64_t i) {
        expect(sameBits(softFromInteger(i), bitsOf(static_cast<long double>(i))),
               [&] { return "from integer " + std::to_string(i); });
    }
    void unsignedInteger(std::uint64_t u) {
        expect(sameBits(softFromUnsigned(u), bitsOf(static_cast<long double>(u))),
               [&] { return "from unsigned " + std::to_string(u); });
    }

    // Every operation on the pair.
    void pair(SoftExtended a, SoftExtended b, int power) {
        // This checks the operand makers: an infinity from a shape meant to be finite counts as a
        // mismatch, and the pair is still run.
        expect(std::isfinite(hardwareOf(a)) && std::isfinite(hardwareOf(b)),
               [&] { return "operands " + describe(a) + ", " + describe(b) + " are not both finite"; });
        anyPair(a, b, power);
    }

    // The same for operands that may be infinite or not-a-number.
    void anyPair(SoftExtended a, SoftExtended b, int power) {
        // One pair makes 16 checks here: 8 for the four operations in both orders, 1 comparison, 3
        // for each operand alone and 1 exponent load. Coming through pair adds one more.
        ++outcome_.pairs;
        for (const Operation operation : {Operation::add, Operation::subtract, Operation::multiply, Operation::divide}) {
            this->operation(operation, a, b);
            this->operation(operation, b, a);
        }
        comparison(a, b);
        for (const SoftExtended v : {a, b}) {
            narrowing(v);
            wholeNumber(v);
        }
        exponentLoad(a, power);
    }

private:
    Outcome& outcome_;
};

// ---- Operands ---------------------------------------------------------------------

// SplitMix64: a short, well-mixed stream for each pair.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        // The step is odd, so the state passes through all 2^64 values before it repeats.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // n must not be zero, as it is the divisor.
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    // Both ends are included: between(-1, 1) draws below(3) and gives -1, 0 or 1. low must not
    // exceed high.
    int between(int low, int high) { return low + static_cast<int>(below(static_cast<std::uint64_t>(high - low + 1))); }
    bool coin() { return (next() & 1U) != 0; }
};

// Significands with the patterns that reach the corners of rounding: all
// random, runs of ones or zeros at the bottom, very few bits.
std::uint64_t significandBits(Random& random) {
    const std::uint64_t bits = random.next();
    switch (random.below(4)) {
        case 0: return bits;
        case 1: return bits | ((std::uint64_t{1} << random.below(64)) - 1);      // ones at the bottom
        case 2: return bits & ~((std::uint64_t{1} << random.below(64)) - 1);     // zeros at the bottom
        // Two bits, or one when both shifts agree. The integer bit is settled later, by
        // withFields.
        default: return (std::uint64_t{1} << random.below(64)) | (std::uint64_t{1} << random.below(64));
    }
}

// A valid encoding: the integer bit set for normals, clear for subnormals.
SoftExtended withFields(bool negative, int biased, std::uint64_t significand) {
    // Callers may ask for fields past either end. A field of -69 becomes 0, a subnormal, and 32800
    // becomes 32766, so no infinity is made.
    biased = biased < 0 ? 0 : (biased > largestBiased ? largestBiased : biased);
    significand = biased == 0 ? significand & ~integerBit : significand | integerBit;
    return {significand, static_cast<std::uint16_t>((negative ? 0x8000U : 0U) | static_cast<unsigned>(biased))};
}

int biasedOf(SoftExtended v) { return v.signAndExponent & 0x7FFF; }

SoftExtended anyFinite(Random& random) {
    return withFields(random.coin(), random.between(0, largestBiased), significandBits(random));
}

SoftExtended near(Random& random, int biased, int spread) {
    return withFields(random.coin(), biased + random.between(-spread, spread), significandBits(random));
}

// One unit in the last place up or down, across a change of binade; the
// other way at the end of the range (the program meets no infinite operand).
SoftExtended neighbour(SoftExtended v, bool up) {
    const long double x = hardwareOf(v);
    const long double next = std::nextafter(x, up ? HUGE_VALL : -HUGE_VALL);
    return bitsOf(std::isfinite(next) ? next : std::nextafter(x, up ? -HUGE_VALL : HUGE_VALL));
}

// An extended value close to `centre`: its low significand bits moved by a few units.
SoftExtended around(Random& random, long double centre) {
    SoftExtended v = bitsOf(centre);
    const int place = static_cast<int>(random.below(64));
    // The units are counted at a random bit place, so the step can suit a narrower format too. At
    // centre 1.0, place 11 and 3 units give 3 * 2^-52, three last places of a double. A delta of
    // zero leaves the centre itself.
    const std::uint64_t delta = random.below(std::uint64_t{1} << random.below(8)) << place;
    // biased - bias - 63 is the exponent of the centre's last place when the centre is normal.
    const long double shift = std::ldexp(static_cast<long double>(delta), biasedOf(v) - bias - 63);
    const long double moved = random.coin() ? centre + shift : centre - shift;
    return bitsOf(std::isfinite(moved) ? moved : centre);
}

SoftExtended nearOne(Random& random) { return around(random, random.coin() ? 1.0L : 0.5L); }

struct Pair {
    SoftExtended a, b;
};

Pair tie(Random& random) {
    // Staying within 8000 binades of 1 leaves room for a second operand some 64 binades lower that
    // is still normal.
    const SoftExtended a = near(random, bias, 8000);
    switch (random.below(3)) {
        case 0: {  // a sum half a unit in the last place off a representable value
            // At 64 binades below, a bare integer bit weighs exactly half of a's last place, and
            // low bits added to it tip the sum just past the tie. At 63 it weighs a whole last
            // place, at 65 a quarter.
            const int below = 64 + random.between(-1, 1);
            const std::uint64_t sig = random.coin() ? integerBit : (integerBit | random.below(4));
            return {a, withFields(random.coin(), biasedOf(a) - below, sig)};
        }
        case 1: {  // a 65-bit product of odd factors, its last bit a half
            // x has 33 bits and y has 32, so the product has 64 or 65. It is odd, so a product of
            // 65 bits lies exactly between two 64-bit significands. The shifts below bring each
            // leading one up to the integer bit.
            const std::uint64_t x = (random.next() >> 31) | (std::uint64_t{1} << 32) | 1U;
            const std::uint64_t y = (random.next() >> 32) | (std::uint64_t{1} << 31) | 1U;
            return {withFields(random.coin(), random.between(bias - 4000, bias + 4000), x << 31),
                    withFields(random.coin(), random.between(bias - 4000, bias + 4000), y << 32)};
        }
        default: {  // exactly halfway between two singles or two doubles
            const int kept = random.coin() ? 24 : 53;
            // With 24 bits kept, the low 40 are cleared and half is 2^39; with 53 kept, the low 11
            // are cleared and half is 2^10.
            const std::uint64_t high = random.next() & ~((std::uint64_t{1} << (64 - kept)) - 1);
            const std::uint64_t half = std::uint64_t{1} << (63 - kept);
            // The first range runs just past both ends of the normal singles, the second past
            // those of the doubles, subnormals included. There fewer bits are kept and the tie
            // moves.
            const int biased = random.coin() ? random.between(bias - 130, bias + 130) : random.between(bias - 1080, bias + 1030);
            // Now and then one or two units at the very bottom break the tie by the least amount.
            const std::uint64_t off = random.below(3) == 0 ? random.below(3) : 0;
            return {withFields(random.coin(), biased, high | half | off), nearOne(random)};
        }
    }
}

Pair edges(Random& random, const std::vector<long double>& centres) {
    // centres must not be empty, since below would then divide by zero.
    const long double centre = centres[random.below(centres.size())];
    SoftExtended a = around(random, centre);
    if (random.coin()) a = softNegate(a);
    // Near 1, so that the sum, product and quotient stay close to the edge too.
    SoftExtended b = random.below(3) == 0 ? around(random, centre) : nearOne(random);
    if (random.coin()) b = softNegate(b);
    return {a, b};
}

// The places where singles and doubles end, overflow and turn subnormal.
const std::vector<long double> singleCentres = {
    FLT_MAX, 0x1p128L, 0x1.ffffffp127L, FLT_MIN, 0x1p-149L, 0x1p-150L, 0x1.8p-149L, 0x1p-127L, 0x1.fffffcp-127L, 1e38L, 1e-38L,
};
// Halfway points are listed beside the limits: 0x1.fffffffffffff8p1023 lies between DBL_MAX and
// 2^1024, where rounding turns to overflow, and 2^-1075 is half the smallest subnormal, where it
// turns to zero.
const std::vector<long double> doubleCentres = {
    DBL_MAX, 0x1p1024L, 0x1.fffffffffffff8p1023L, DBL_MIN, 0x1p-1074L, 0x1p-1075L, 0x1.8p-1074L, 0x1p-1023L, 1e308L, 1e-308L,
};

Pair pairOf(Shape shape, Random& random) {
    switch (shape) {
        case Shape::anyBits: return {anyFinite(random), anyFinite(random)};
        // Two independent exponents mostly lie thousands of binades apart, where a sum is little
        // more than the larger operand. Within 70 the significands overlap or just miss each
        // other.
        case Shape::nearbyBits: {
            const SoftExtended a = anyFinite(random);
            return {a, near(random, biasedOf(a), 70)};
        }
        case Shape::singles:
        case Shape::doubles:
        case Shape::specials: return {};  // made from their own bits, below
        case Shape::ties: return tie(random);
        case Shape::oneUnitApart: {
            const SoftExtended a = near(random, random.between(0, largestBiased), 0);
            SoftExtended b = neighbour(a, random.coin());
            // Either sign is useful: equal signs make the subtraction cancel almost entirely,
            // opposite signs the addition.
            if (random.coin()) b = softNegate(b);
            return {a, b};
        }
        case Shape::powerOfTwoEdges: {
            auto edge = [&] {
                const std::uint64_t few = random.below(std::uint64_t{1} << random.below(12));
                // few is below 2048. Added to the integer bit it gives a value at or just above a
                // power of two; inverted, one just below the next.
                const std::uint64_t sig = random.coin() ? integerBit | few : ~few;
                return withFields(random.coin(), bias + random.between(-3000, 3000), sig);
            };
            return {edge(), random.coin() ? edge() : nearOne(random)};
        }
        case Shape::subnormalResults: {
            switch (random.below(3)) {
                case 0: {  // product near the bottom of the range
                    const int ea = random.between(-16000, 0);
                    // The exponents are chosen to add up to between -16452 and -16378, a stretch
                    // that holds both the smallest normal, 2^-16382, and the smallest subnormal,
                    // 2^-16445.
                    const int eb = -16382 - ea + random.between(-70, 4);
                    return {near(random, ea + bias, 0), near(random, eb + bias, 0)};
                }
                case 1: {  // quotient near the bottom
                    const int ea = random.between(-16445, -8000);
                    // Here ea - eb runs over that same stretch, from -16452 to -16378. An ea of
                    // -16383 or less is clamped to a subnormal dividend.
                    const int eb = ea + 16382 + random.between(-4, 70);
                    return {near(random, ea + bias, 0), near(random, eb + bias, 0)};
                }
                default: return {near(random, 0, 2), near(random, 0, 2)};  // subnormals and the smallest normals
            }
        }
        case Shape::singleEdges: return edges(random, singleCentres);
        case Shape::doubleEdges: return edges(random, doubleCentres);
        case Shape::integers: {
            const auto whole = static_cast<long double>(static_cast<std::int64_t>(random.next() >> random.below(64)) *
                                                        (random.coin() ? 1 : -1));
            // A whole number and a half is a tie for rounding to whole, and below 2^63 the half
            // still fits in the significand. The neighbour taken half the time falls just beside
            // the tie.
            SoftExtended half = bitsOf(whole + 0.5L);
            if (random.coin()) half = neighbour(half, random.coin());
            return {half, bitsOf(whole)};
        }
    }
    return {};
}

// Zeros, infinities, quiet and signalling not-a-numbers with any payload,
// the x87's default not-a-number, and now and then a finite value beside them.
SoftExtended special(Random& random) {
    const bool negative = random.coin();
    const auto sign = static_cast<std::uint16_t>(negative ? 0x8000U : 0U);
    switch (random.below(6)) {
        case 0: return {0, sign};
        case 1: return {integerBit, static_cast<std::uint16_t>(sign | 0x7FFFU)};
        case 2: return {integerBit | (integerBit >> 1) | (random.coin() ? 0 : random.next() >> 2), static_cast<std::uint16_t>(sign | 0x7FFFU)};
        // The shift by two leaves the quiet bit clear, and the lowest bit is forced on because an
        // empty payload would make this an infinity.
        case 3: return {integerBit | ((random.next() >> 2) | 1U), static_cast<std::uint16_t>(sign | 0x7FFFU)};
        // The sign is fixed here, whatever was drawn, because the unit's default not-a-number is
        // negative.
        case 4: return {integerBit | (integerBit >> 1), 0xFFFF};
        default: return anyFinite(random);
    }
}

int powerFor(Random& random) {
    // The finite range spans about 32800 binades, so a power of 40000 either way can overflow even
    // the smallest subnormal or bring the largest value to zero.
    return random.below(4) == 0 ? random.between(-40000, 40000) : random.between(-70, 70);
}

void checkPair(Shape shape, Random& random, Checker& check) {
    if (shape == Shape::singles) {
        auto single = [&] {
            float f = 0;
            // Infinities and not-a-numbers are drawn again, because pair would count them as
            // mismatches.
            do {
                f = std::bit_cast<float>(static_cast<std::uint32_t>(random.next()));
            } while (!std::isfinite(f));
            // The conversion is checked before its result becomes an operand, so a wrong one is
            // reported under its own name first.
            check.single(f);
            return softFromFloat(f);
        };
        const SoftExtended a = single(), b = single();
        check.pair(a, b, powerFor(random));
        return;
    }
    if (shape == Shape::doubles) {
        auto wide = [&] {
            double d = 0;
            do {
                d = std::bit_cast<double>(random.next());
            } while (!std::isfinite(d));
            check.wide(d);
            return softFromDouble(d);
        };
        const SoftExtended a = wide(), b = wide();
        check.pair(a, b, powerFor(random));
        return;
    }
    if (shape == Shape::specials) {
        // Goes straight to anyPair, since pair demands finite operands.
        check.anyPair(special(random), special(random), powerFor(random));
        return;
    }
    // There is no return in this branch: the conversions come on top of the pair that pairOf makes
    // below.
    if (shape == Shape::integers) {
        const auto i = static_cast<std::int64_t>(random.next() >> random.below(64)) * (random.coin() ? 1 : -1);
        check.integer(i);
        check.integer(static_cast<std::int16_t>(random.next()));
        check.integer(static_cast<std::int64_t>(random.next()));
        // The random shift favours no length in bits, so small numbers turn up as well as huge
        // ones.
        check.unsignedInteger(random.next() >> random.below(64));
    }
    const Pair p = pairOf(shape, random);
    check.pair(p.a, p.b, powerFor(random));
}

}  // namespace

bool hardwareIsExtended() {
    volatile long double one = 1.0L;
    volatile long double tiny = 0x1p-63L;
    // The sum needs all 64 bits of significand. A unit set to round to 53 bits gives back 1, which
    // the compile-time check of the format cannot notice.
    return one + tiny != one;
}

Outcome compareWithHardware(Shape shape, std::uint64_t first, std::uint64_t count) {
    Outcome outcome;
    Checker check(outcome);
    for (std::uint64_t n = first; n < first + count; ++n) {
        // Nothing carries over from one pair to the next, so runs over 0 to 999 and 1000 to 1999
        // check the same pairs as one run of 2000, and a failing number can be run alone.
        Random random{n * 0x2545F4914F6CDD1DULL + static_cast<std::uint64_t>(shape) * 0x9E3779B97F4A7C15ULL};
        random.next();
        checkPair(shape, random, check);
    }
    return outcome;
}

}  // namespace veltrane::differential
