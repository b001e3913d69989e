// The 128-bit steps of the numeric rules, in whichever form this build has
// them: the compiler's unsigned __int128 or two 64-bit halves.
#include "numeric/wide_unsigned.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <random>

namespace veltrane {
namespace {

constexpr std::uint64_t all = ~std::uint64_t{0};
constexpr std::uint64_t top = std::uint64_t{1} << 63;

// Uses only operations that both forms of the type offer, so the shift by 64 and the "|" are
// exercised by nearly each check below.
Uint128 wide(std::uint64_t high, std::uint64_t low) { return (Uint128{high} << 64) | Uint128{low}; }

// Looking at the halves separately shows which one a lost carry has spoiled.
void expectHalves(Uint128 value, std::uint64_t high, std::uint64_t low) {
    EXPECT_EQ(highHalf(value), high) << std::hex << "high half, expected " << high;
    EXPECT_EQ(lowHalf(value), low) << std::hex << "low half, expected " << low;
}

// Results wrap modulo 2^128, as the sum of all ones and 1 shows. In wide(5, 3) - wide(2, 5) the
// low half 3 - 5 wraps to 2^64 - 2 and borrows one from the high half, leaving 2.
TEST(WideUnsigned, AddAndSubtractCarryAcrossTheHalves) {
    expectHalves(wide(0, all) + Uint128{1U}, 1, 0);
    expectHalves(wide(1, top) + wide(2, top), 4, 0);
    expectHalves(wide(all, all) + Uint128{1U}, 0, 0);
    expectHalves(wide(1, 0) - Uint128{1U}, 0, all);
    expectHalves(wide(5, 3) - wide(2, 5), 2, all - 1);
    expectHalves(Uint128{} - Uint128{1U}, all, all);
    EXPECT_EQ(wide(1, 0) - Uint128{1U}, Uint128{all});
    EXPECT_NE(wide(1, 0), Uint128{});
}

// 0 and 64 are the edges for a type made of halves: C++ leaves a shift of a 64-bit value by 64
// undefined, so these counts cannot go through the same formula as 1 or 63.
TEST(WideUnsigned, ShiftsByZeroToOneHundredTwentySevenPlaces) {
    const Uint128 value = wide(0x8123456789ABCDEFULL, 0xFEDCBA9876543211ULL);
    struct Shift {
        int places;
        std::uint64_t leftHigh, leftLow, rightHigh, rightLow;
    };
    const Shift shifts[] = {
        {0, 0x8123456789ABCDEFULL, 0xFEDCBA9876543211ULL, 0x8123456789ABCDEFULL, 0xFEDCBA9876543211ULL},
        {1, 0x02468ACF13579BDFULL, 0xFDB97530ECA86422ULL, 0x4091A2B3C4D5E6F7ULL, 0xFF6E5D4C3B2A1908ULL},
        {63, 0xFF6E5D4C3B2A1908ULL, top, 1, 0x02468ACF13579BDFULL},
        {64, 0xFEDCBA9876543211ULL, 0, 0, 0x8123456789ABCDEFULL},
        {127, top, 0, 0, 1},
    };
    for (const Shift& s : shifts) {
        // expectHalves reports its own lines, so the trace is what tells the rows apart.
        SCOPED_TRACE(s.places);
        expectHalves(value << s.places, s.leftHigh, s.leftLow);
        expectHalves(value >> s.places, s.rightHigh, s.rightLow);
    }
}

TEST(WideUnsigned, ProductsOfSixtyFourBitValues) {
    struct Product {
        std::uint64_t a, b, high, low;
    };
    // The first row is (2^64 - 1)^2 = 2^128 - 2^65 + 1, hence all - 1 above and 1 below. With top
    // | 1 the square is 2^126 + 2^64 + 1, which puts 2^62 + 1 in the high half.
    const Product products[] = {
        {all, all, all - 1, 1},
        {std::uint64_t{1} << 32, std::uint64_t{1} << 32, 1, 0},
        {0x1FFFFFFFFULL, 0xFFFFFFFF00000001ULL, 0x1FFFFFFFDULL, 0x2FFFFFFFFULL},  // carries out of the middle column
        {0xFFFFFFFF00000000ULL, 0xFFFFFFFFULL, 0xFFFFFFFEULL, std::uint64_t{1} << 32},
        {top | 1, top | 1, (top >> 1) | 1, 1},
        {0, all, 0, 0},
    };
    for (const Product& p : products) expectHalves(multiplyWide(p.a, p.b), p.high, p.low);
}

// The quotient fits 64 bits only while the high half of the dividend is below the divisor, and
// each row keeps to that. A new row must too.
TEST(WideUnsigned, QuotientsThatFitSixtyFourBits) {
    struct Division {
        std::uint64_t high, low, divisor, quotient, remainder;
    };
    const Division divisions[] = {
        {all - 1, all, all, all, all - 1},  // the largest quotient
        {0, all, 1, all, 0},
        {5, 0x124, 7, 0xB6DB6DB6DB6DB705ULL, 1},
        // Both quotient digits first estimated too large, each corrected twice.
        {0x80000000AB669028ULL, 0xE927DB486F62E63AULL, 0x80000000AB669029ULL, all, 0x6927DB491AC97663ULL},
        {0, 0, 3, 0, 0},
    };
    for (const Division& d : divisions) {
        const WideQuotient q = divideWide(wide(d.high, d.low), d.divisor);
        EXPECT_EQ(q.quotient, d.quotient) << std::hex << d.high << ':' << d.low << " / " << d.divisor;
        EXPECT_EQ(q.remainder, d.remainder) << std::hex << d.high << ':' << d.low << " / " << d.divisor;
    }
}

#if !defined(VELTRANE_NATIVE_INT128) && defined(__SIZEOF_INT128__)
// The halves forced on a compiler that has the built-in type: each step
// against it, on divisors and shifts of every size.
TEST(WideUnsigned, HalvesAgreeWithTheBuiltInType) {
    __extension__ typedef unsigned __int128 BuiltIn;
    auto builtIn = [](Uint128 v) { return (BuiltIn{highHalf(v)} << 64) | lowHalf(v); };
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937_64 random(128);
    for (int i = 0; i < 200000; ++i) {
        // The random shift spreads the values over all bit lengths. Plain 64-bit draws would
        // hardly ever be small, and small divisors would go untested.
        const std::uint64_t a = random() >> (random() % 64);
        const std::uint64_t b = random() >> (random() % 64);
        const Uint128 x = wide(random(), random());
        const Uint128 y = wide(random(), random());
        const int places = static_cast<int>(random() % 128);
        ASSERT_EQ(builtIn(x + y), builtIn(x) + builtIn(y));
        ASSERT_EQ(builtIn(x - y), builtIn(x) - builtIn(y));
        ASSERT_EQ(builtIn(x << places), builtIn(x) << places);
        ASSERT_EQ(builtIn(x >> places), builtIn(x) >> places);
        ASSERT_EQ(builtIn(multiplyWide(a, b)), BuiltIn{a} * b);
        // b can be shifted down to zero, which cannot divide. With 1 in its place, high becomes a
        // % 1 = 0 and the quotient is simply low.
        const std::uint64_t divisor = b == 0 ? 1 : b;
        const std::uint64_t high = a % divisor;  // below the divisor, so that the quotient fits
        const std::uint64_t low = random();
        const BuiltIn dividend = (BuiltIn{high} << 64) | low;
        const WideQuotient q = divideWide(wide(high, low), divisor);
        // The cast loses nothing, because high below the divisor keeps the true quotient under
        // 2^64.
        ASSERT_EQ(q.quotient, static_cast<std::uint64_t>(dividend / divisor));
        ASSERT_EQ(q.remainder, static_cast<std::uint64_t>(dividend % divisor));
    }
}
#endif

}  // namespace
}  // namespace veltrane
