// The random source: the worked examples and the draws that n = 0 and n = 1 still make.
#include <gtest/gtest.h>

#include "common/random.h"
#include "platform/headless/headless.h"

namespace {

// The four time fields become the bytes of the seed in the order 56, 78, 12, 34 from the top:
// 0x38, 0x4E, 0x0C, 0x22.
TEST(RandomSource, SeedFromTimeOfDay) {
    platform::headless::Options options;
    options.time = {12, 34, 56, 78};
    platform::headless::reset(options);
    common::seed_random_source();
    EXPECT_EQ(common::random_seed, 0x384E0C22u);
    const int expected[] = {199, 169, 142, 131};
    for (int value : expected) EXPECT_EQ(common::random_below(254), value);
}

TEST(RandomSource, DrawsFromZeroSeed) {
    common::random_seed = 0;
    EXPECT_EQ(common::random_below(254), 0);
    EXPECT_EQ(common::random_below(254), 7);
    EXPECT_EQ(common::random_below(254), 218);
}

// The result is the upper half of the 64-bit product of seed and n, so n = 0 and n = 1 can only
// give 0. The draw still moves the seed from 0 to 1, which is why 7 follows, the second value of
// the sequence from seed 0.
TEST(RandomSource, ZeroAndOneStillAdvanceTheSeed) {
    for (int n : {0, 1}) {
        common::random_seed = 0;
        EXPECT_EQ(common::random_below(std::uint16_t(n)), 0);
        EXPECT_EQ(common::random_seed, 1u) << "n = " << n;
        EXPECT_EQ(common::random_below(254), 7) << "the next draw moves on by one";
    }
}

TEST(RandomSource, ExtremesOfTheRange) {
    common::random_seed = 0xFFFFFFFFu;  // advances to 0xF7F77BFC
    // The product needs more than 32 bits, hence the ull; the expected value comes to 63478.
    EXPECT_EQ(common::random_below(65535), std::uint16_t((0xF7F77BFCull * 65535) >> 32));
    for (int i = 0; i < 10000; ++i) ASSERT_LT(common::random_below(7), 7);
}

}  // namespace
