// A bounded stretch of the differential check, one test per shape of operands.
#include <gtest/gtest.h>

#include "extended_differential.hpp"

namespace veltrane::differential {
namespace {

constexpr std::uint64_t pairsPerShape = 100000;

class AgainstTheX87 : public ::testing::TestWithParam<ShapeName> {};

TEST_P(AgainstTheX87, EveryResultBitAgrees) {
    ASSERT_TRUE(hardwareIsExtended());
    const Outcome outcome = compareWithHardware(GetParam().shape, 0, pairsPerShape);
    EXPECT_EQ(outcome.pairs, pairsPerShape);
    EXPECT_EQ(outcome.mismatches, 0U) << outcome.firstMismatch;
}

INSTANTIATE_TEST_SUITE_P(Shapes, AgainstTheX87, ::testing::ValuesIn(allShapes),
                         [](const ::testing::TestParamInfo<ShapeName>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veltrane::differential
