/*
 * These tests cover the half-price car offer kept in hub->data.carSale. A check looks for a
 * suitable car and starts an offer; accepting or rejecting ends it, adds to a count and leaves the
 * car index behind as the last offer. That index and the counts then decide whether, and on which
 * car, a later check may start another. Most tests share one table of eight cars, while the last
 * two build their own. Team matches have a separate check with a larger limit.
 */
#include "tests/game/settings/RulesFixture.h"

#include <gtest/gtest.h>

namespace rules_tests {
namespace {

using quillory::CarSaleManager;
using quillory::CarState;
using quillory::SL_CarSale;

// Eight cars shown in the order 7, 0, 1, 2 (never offered), then 3, 4, 5, 6.
const std::vector<int> kOrder = {7, 0, 1, 2, 3, 4, 5, 6};

class CarSaleManagerTest : public RulesFixture {
protected:
    // Makes every car but the owned one a candidate by state, so that position, price, rarity and
    // the last offer decide. Cars 0 to 2 cost 500 and would be far out of reach at 250, so only
    // their place among the first four positions keeps them out.
    void SetUp() override {
        StartGame(LevelTable(PlainMaps(3), 3),
                  CarTable(Join({Car("Zero", 500), Car("One", 500), Car("Two", 500), Car("Cheap", 50),
                                 Car("Dear", 200), Car("Rare", 400, true), Car("Last", 600), Car("Own", 0)}),
                           kOrder, 8));
        for (quillory::CarSettings& car : cars->carSettings) {
            car.state = CarState::unlocked;
        }
        cars->carSettings[7].state = CarState::bought;
        hub->data.coins = 30;
        hub->data.carSale = SL_CarSale{};
    }

    CarSaleManager& Sale() { return cars->carSaleManager; }
    SL_CarSale& Record() { return hub->data.carSale; }
};

TEST_F(CarSaleManagerTest, TheSalePriceIsHalfTheCoinPriceWithHalvesToEven) {
    // An exact half goes to the even neighbour: 25 gives 12.5 and becomes 12, while 75 gives 37.5
    // and becomes 38. Plain integer division would turn 75 into 37, and rounding halves up would
    // turn 25 into 13.
    const std::pair<int, int> prices[] = {{100, 50}, {25, 12}, {75, 38},      {1, 0},
                                          {3, 2},    {0, 0},   {30001, 15000}};
    for (const auto& [price, sale] : prices) {
        cars->carSettings[3].coinPrice = price;
        EXPECT_EQ(Sale().GetCarSalePrice(3), sale) << price;
    }
    // Indexes outside the table, on either side, cost 0 instead of reading past the cars.
    EXPECT_EQ(Sale().GetCarSalePrice(8), 0);
    EXPECT_EQ(Sale().GetCarSalePrice(-1), 0);
}

TEST_F(CarSaleManagerTest, OffersTheFirstCarFromTheFifthPositionThatIsOutOfReachEvenAtHalfPrice) {
    Sale().Check();
    // Cheap (25 at half price) is within 30 coins; Dear (100) is not.
    EXPECT_TRUE(Sale().IsActive());
    EXPECT_EQ(Sale().CarIndex(), 4);
    EXPECT_EQ(Sale().SalePrice(), 100);
}

TEST_F(CarSaleManagerTest, SkipsRareCarsCarsNotUnlockedAndTheLastOffer) {
    // Car 4 is only early access and so not eligible, car 3 is affordable at 25 and car 5 is rare,
    // which leaves car 6 at 300.
    cars->carSettings[4].state = CarState::earlyAccess;
    Sale().Check();
    EXPECT_EQ(Sale().CarIndex(), 6) << "the rare car 5 is skipped";

    Sale().RejectOffer();
    cars->carSettings[4].state = CarState::bought;
    // With the rare mark gone, car 5 at half of 400 is out of reach of 30 coins and becomes
    // eligible.
    cars->carSettings[5].rare = false;
    Sale().Check();
    EXPECT_EQ(Sale().CarIndex(), 5);
    Sale().RejectOffer();
    EXPECT_FALSE(Sale().IsActive());
}

// Car 4 still meets all other conditions after the rejection. Only being the last offer excludes
// it, so the choice passes over the rare car 5 to car 6.
TEST_F(CarSaleManagerTest, TheCarOfTheLastOfferIsNotOfferedAgainRightAfter) {
    Sale().Check();
    ASSERT_EQ(Sale().CarIndex(), 4);
    Sale().RejectOffer();
    Sale().Check();
    EXPECT_EQ(Sale().CarIndex(), 6);
}

TEST_F(CarSaleManagerTest, ARunningOfferIsNeverReplaced) {
    Sale().Check();
    // Car 4 would no longer qualify for a new offer, yet the running one stays. A check does not
    // re-examine an active offer.
    cars->carSettings[4].state = CarState::bought;
    Sale().Check();
    EXPECT_EQ(Sale().CarIndex(), 4);
    EXPECT_TRUE(Sale().IsActive());
}

TEST_F(CarSaleManagerTest, AcceptingCountsTheOfferAndEndsIt) {
    EnterMenu();
    Sale().Check();
    Sale().AcceptOffer();
    EXPECT_FALSE(Sale().IsActive());
    EXPECT_EQ(Record().boughtCarsCount, 1);
    EXPECT_EQ(Record().rejectedCarsCount, 0);
    EXPECT_EQ(Sale().CarIndex(), 4) << "the last offer is remembered";
}

// The counts are those stored before the check. legacyRejected is an older yes-or-no mark, and
// rejectedAfter shows whether the check has turned it into a count.
struct LimitCase {
    const char* name;
    int bought, rejected;
    bool legacyRejected;
    bool opens;
    int rejectedAfter;
};

class OfferLimitTest : public CarSaleManagerTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(OfferLimitTest, ARecordGetsAtMostTwoOffers) {
    const LimitCase& c = GetParam();
    Record().boughtCarsCount = c.bought;
    Record().rejectedCarsCount = c.rejected;
    Record().rejected = c.legacyRejected;
    Sale().Check();
    EXPECT_EQ(Sale().IsActive(), c.opens);
    EXPECT_EQ(Record().rejectedCarsCount, c.rejectedAfter);
}

// Accepted and rejected offers are added together, and a total of two closes the door. The legacy
// flag raises a rejected count of 0 to 1, so one accepted offer plus the flag makes two and
// nothing opens. With the count already at 1 the flag adds nothing, the total stays 1 and an offer
// opens.
INSTANTIATE_TEST_SUITE_P(Counts, OfferLimitTest,
                         ::testing::Values(LimitCase{"None", 0, 0, false, true, 0},
                                           LimitCase{"OneAccepted", 1, 0, false, true, 0},
                                           LimitCase{"OneLeft", 0, 1, false, true, 1},
                                           LimitCase{"AcceptedAndLeft", 1, 1, false, false, 1},
                                           LimitCase{"TwoLeft", 0, 2, false, false, 2},
                                           LimitCase{"LegacyLeftCountsAsOne", 0, 0, true, true, 1},
                                           LimitCase{"LegacyLeftAndOneAccepted", 1, 0, true, false, 1},
                                           LimitCase{"LegacyFlagWithCountsKept", 0, 1, true, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reaches the limit through real calls instead of preset counts: one accepted and one rejected
// offer make two, so the third check stays silent.
TEST_F(CarSaleManagerTest, TwoRoundsLaterAfterAcceptingAndLeavingNoMoreOffers) {
    Sale().Check();
    Sale().AcceptOffer();
    Sale().Check();
    ASSERT_TRUE(Sale().IsActive());
    Sale().RejectOffer();
    Sale().Check();
    EXPECT_FALSE(Sale().IsActive());
}

TEST_F(CarSaleManagerTest, TeamMatchOffersNeedFiftyMatchesAndOnlyGoToLaterCars) {
    Sale().MultiplayerCheck();
    EXPECT_FALSE(Sale().IsActive());

    hub->data.mpPlayedGamesCount = 50;
    Record().carIndex = 4;
    // Three earlier offers would already stop the normal check, so an offer here shows that team
    // matches use their own limit.
    Record().rejectedCarsCount = 3;
    Sale().MultiplayerCheck();
    ASSERT_TRUE(Sale().IsActive());
    EXPECT_EQ(Sale().CarIndex(), 6) << "above car 4, and not the rare car 5";

    Sale().AcceptOffer();
    // Going back to car 3 leaves later cars to choose from. The refusal therefore comes from the
    // total of six: one just accepted plus five rejected.
    Record().carIndex = 3;
    Record().rejectedCarsCount = 5;
    Sale().MultiplayerCheck();
    EXPECT_FALSE(Sale().IsActive()) << "six offers in all";
}

// Tables of their own, for the first check of a record and the after-round path.
class CarSaleTablesTest : public RulesFixture {};

TEST_F(CarSaleTablesTest, TheFirstCheckSkipsCarZero) {
    // Car 0 is at the fifth position here: before any offer the record names car 0.
    StartGame(LevelTable(PlainMaps(3), 3), CarTable(PlainCars(6), {5, 4, 3, 2, 0, 1}, 6));
    for (quillory::CarSettings& car : cars->carSettings) {
        car.state = CarState::unlocked;
    }
    hub->data.coins = 0;
    hub->data.carSale = SL_CarSale{};
    cars->carSaleManager.Check();
    EXPECT_EQ(cars->carSaleManager.CarIndex(), 1);
}

TEST_F(CarSaleTablesTest, ARoundThatUnlocksACarChecksForAnOffer) {
    StartGame(
        LevelTable(Join({Map("Sale", {Reward("UnlockCarPrice", 10), Reward("none", 99), Reward("none", 100)}),
                         PlainMaps(2)}),
                   3),
        CarTable(PlainCars(6), {0, 1, 2, 3, 4, 5}, 6));
    hub->data.carSale = SL_CarSale{};
    hub->data.coins = 0;
    // Buying car 3 and unlocking car 4 prepares a candidate at the fifth position. With 0 coins
    // its half price is out of reach, so an offer is possible as soon as a check runs.
    cars->carSettings[3].state = CarState::bought;
    cars->carSettings[4].state = CarState::unlocked;
    // 5 percent is below the first reward at 10, so the round unlocks nothing and no check for an
    // offer follows, although car 4 already qualifies.
    levels->levelSettings[0].percentCompleted = 5.0f;
    hub->CheckSettingsAfterGame();
    EXPECT_FALSE(cars->carSaleManager.IsActive()) << "no car was unlocked";

    // 15 percent passes the reward at 10 but not those at 99 and 100. The reward unlocks car 2,
    // and that in turn triggers the check that offers car 4.
    levels->levelSettings[0].percentCompleted = 15.0f;
    hub->CheckSettingsAfterGame();
    EXPECT_TRUE(hub->unlockedNewCar);
    EXPECT_EQ(cars->carSettings[2].state, CarState::unlocked);
    EXPECT_TRUE(cars->carSaleManager.IsActive());
    EXPECT_EQ(cars->carSaleManager.CarIndex(), 4);
}

} // namespace
} // namespace rules_tests
