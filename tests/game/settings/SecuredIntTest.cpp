/*
 * Checks an integer that is held as two halves whose XOR is the number: storing a number draws a
 * mask, and the conversion to int32_t undoes it. Two sources of masks are kept apart, the
 * constructor's own, seeded through SeedMasks, and the shared engine::Random, which ++ and -- draw
 * from. A test that expects an exact mask has to seed the right one first.
 */
#include "game/settings/SecuredInt.h"

#include "engine/core/Random.h"

#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace quillory {
namespace {

constexpr int32_t IntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t IntMin = std::numeric_limits<int32_t>::min();

TEST(SecuredInt, BothHalvesZeroReadZero) {
    SecuredInt fresh;
    EXPECT_EQ(fresh.myValue, 0);
    EXPECT_EQ(fresh.salt, 0);
    EXPECT_EQ(static_cast<int32_t>(fresh), 0);
}

TEST(SecuredInt, AStoredPairReadsAsItsXor) {
    SecuredInt stored;
    stored.myValue = 1234;
    stored.salt = 1000;
    EXPECT_EQ(static_cast<int32_t>(stored), 1850);
}

TEST(SecuredInt, ConversionMasksWithSaltsFrom1000To3999) {
    // Seeded, and enough draws that a seed reaching both ends shows a range one off at either end.
    SecuredInt::SeedMasks(20260310);
    std::set<int32_t> salts;
    for (int i = 0; i < 60000; ++i) {
        SecuredInt zero = 0;
        ASSERT_EQ(zero.myValue, zero.salt) << "0 XOR m is m";
        salts.insert(zero.salt);
    }
    EXPECT_EQ(*salts.begin(), 1000);
    EXPECT_EQ(*salts.rbegin(), 3999);
    EXPECT_EQ(salts.size(), 3000u) << "every mask of the range turns up";

    for (int32_t value : {1, -1, 2000, IntMax, IntMin}) {
        SecuredInt a = value;
        SecuredInt b = value;
        EXPECT_EQ(static_cast<int32_t>(a), value);
        EXPECT_EQ(static_cast<int32_t>(b), value);
        // Holds for the whole mask range, as XOR with a non-zero mask changes the number.
        EXPECT_NE(a.myValue, value) << "the plain number is never held";
    }
}

TEST(SecuredInt, IncrementAndDecrementWrapAndRemaskFromTheSharedGenerator) {
    engine::Random::InitState(7);
    SecuredInt top = IntMax;
    ++top;
    EXPECT_EQ(static_cast<int32_t>(top), IntMin);

    // Replays the seed: the first draw equals the mask that ++ left in top, so building top from
    // IntMax took nothing from this generator.
    engine::Random::InitState(7);
    int32_t expectedMask = engine::Random::Range(IntMin, IntMax);
    EXPECT_EQ(top.salt, expectedMask);

    SecuredInt bottom = IntMin;
    --bottom;
    EXPECT_EQ(static_cast<int32_t>(bottom), IntMax);

    SecuredInt counter = 5;
    SecuredInt before = counter++;
    EXPECT_EQ(static_cast<int32_t>(before), 5);
    EXPECT_EQ(static_cast<int32_t>(counter), 6);
    before = counter--;
    EXPECT_EQ(static_cast<int32_t>(before), 6);
    EXPECT_EQ(static_cast<int32_t>(counter), 5);
    EXPECT_EQ(static_cast<int32_t>(--counter), 4);
}

TEST(SecuredInt, CompoundAssignmentWrapsAndTakesAConstructorMask) {
    SecuredInt coins = IntMax;
    coins += 1;
    EXPECT_EQ(static_cast<int32_t>(coins), IntMin);
    EXPECT_GE(coins.salt, 1000);
    EXPECT_LE(coins.salt, 3999);
    coins -= 1;
    EXPECT_EQ(static_cast<int32_t>(coins), IntMax);

    SecuredInt wallet = 2000;
    // The sum is made on plain integers, and the result is masked again when it is stored.
    wallet = wallet + 150;
    EXPECT_EQ(static_cast<int32_t>(wallet), 2150);
}

} // namespace
} // namespace quillory
