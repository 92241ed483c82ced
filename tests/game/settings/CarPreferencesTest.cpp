/*
 * These tests drive the car table through the hub and check how cars move between locked, early
 * access, unlocked and bought. A typical test starts a game from a built or authored table, writes
 * states by display position, calls one operation on the car preferences and then reads back the
 * states, the badge and the save record. The live table and the record in hub->data are separate
 * copies: a state set in the table reaches the record only through a save, and a load writes the
 * record back into the table. Parameterized suites cover the promotion walk, badge precedence and
 * unlocking by index.
 */
#include "game/settings/SaveRecordStore.h"
#include "tests/game/settings/RulesFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace rules_tests {
namespace {

using quillory::CarSettings;
using quillory::CarState;
using quillory::SaveData;
using quillory::SkinState;
using quillory::SL_CarIconNotification;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr CarState L = CarState::locked;
constexpr CarState E = CarState::earlyAccess;
constexpr CarState U = CarState::unlocked;
constexpr CarState B = CarState::bought;

// Shared helpers for reading and writing states by display position and for reaching the badge in
// the record. They use cars and hub, so a test must call StartGame before any of them.
class CarPreferencesTest : public RulesFixture {
protected:
    // States by display position.
    std::vector<CarState> StatesInOrder() const {
        std::vector<CarState> states;
        for (int index : cars->order) {
            // The order list holds car indexes, so position p shows carSettings[order[p]]. With
            // kShuffled, position 2 is car 5, not car 2.
            states.push_back(cars->carSettings[index].state);
        }
        return states;
    }
    // Changes the live table only. A test that wants these states in the record has to call
    // cars->Save() afterwards. The list may be shorter than the order, which leaves later
    // positions alone, but it must not be longer, because order is indexed without a bounds check.
    void SetStatesInOrder(const std::vector<CarState>& states) {
        for (size_t pos = 0; pos < states.size(); ++pos) {
            cars->carSettings[cars->order[pos]].state = states[pos];
        }
    }
    const SL_CarIconNotification& Badge() const { return hub->data.carIconNotification; }
    // Replaces the whole badge with a default one, so index, states and the coins flag from an
    // earlier step cannot satisfy a later expectation. Setting only show to false would leave
    // those values in place.
    void ClearBadge() { hub->data.carIconNotification = SL_CarIconNotification(); }
};

// A display order that is not the index order, so positions and indexes cannot be confused.
const std::vector<int> kShuffled = {3, 0, 5, 1, 4, 2};

// With kShuffled the first three positions are cars 3, 0 and 5, so those become bought, unlocked
// and early access. Code that used indexes instead of positions would hand out cars 0, 1 and 2 and
// fail here.
TEST_F(CarPreferencesTest, AFirstStartOwnsTheFirstCarOfTheOrderAndOffersTheNextTwo) {
    StartGame(LevelTable(PlainMaps(3), 3), CarTable(PlainCars(6), kShuffled, 6));
    EXPECT_THAT(StatesInOrder(), ElementsAre(B, U, E, L, L, L));
    EXPECT_EQ(cars->carSettings[3].state, B);
    // Owning car 3 does not select it: a first start leaves the selection at 0, which is the
    // unlocked car at position 1.
    EXPECT_EQ(cars->SelectedCarIndex(), 0) << "the selection stays the record's default";
    EXPECT_FALSE(Badge().show) << "the first start hides the badge it raised";
    ASSERT_EQ(hub->data.cars.size(), 6u);
    EXPECT_EQ(hub->data.cars[3], B);
    // A selected skin of -1 means that the car wears its own look and no skin is chosen.
    EXPECT_THAT(hub->data.selectedSkin, ElementsAre(-1, -1, -1, -1, -1, -1));
    ASSERT_EQ(hub->data.skinState.size(), 6u);
    EXPECT_THAT(hub->data.skinState[2], ElementsAre(SkinState::earlyAccess, SkinState::earlyAccess));
    // Maps a car index back to its position: car 5 sits at position 2. Car 9 is not in the order
    // and yields 0, so a result of 0 alone does not prove that a car is first.
    EXPECT_EQ(cars->GetCarOrderIndex(5), 2);
    EXPECT_EQ(cars->GetCarOrderIndex(9), 0);
}

// ---- the promotion walk

struct WalkCase {
    const char* name;
    std::vector<CarState> before;
    std::vector<CarState> after;
    // This is a display position, while the badge itself stores a car index; the test converts it
    // through cars->order.
    int badgedPosition; // -1: no badge
};

class PromotionTest : public CarPreferencesTest, public ::testing::WithParamInterface<WalkCase> {};

// Runs the walk twice. The first call must produce the expected row and badge; the second must
// find nothing left to promote, because the car made early access by the first call must not open
// the way for its neighbour.
TEST_P(PromotionTest, PromotesAtMostOneLockedCar) {
    const WalkCase& c = GetParam();
    StartGame(LevelTable(PlainMaps(3), 3), CarTable(PlainCars(6), kShuffled, 6));
    hub->data.coins = 0; // no enough-coins badges in the way
    SetStatesInOrder(c.before);
    // Starting the game may already have touched the badge, so it is cleared after the states are
    // set and just before the walk under test.
    ClearBadge();
    cars->CheckAndSetStates();
    EXPECT_THAT(StatesInOrder(), ElementsAreArray(c.after));
    if (c.badgedPosition < 0) {
        EXPECT_FALSE(Badge().show);
    } else {
        EXPECT_TRUE(Badge().show);
        EXPECT_EQ(Badge().index, cars->order[c.badgedPosition]);
        EXPECT_EQ(Badge().previousState, L);
        EXPECT_EQ(Badge().currentState, E);
        EXPECT_FALSE(Badge().hasEnoughtCoins);
    }
    cars->CheckAndSetStates();
    EXPECT_THAT(StatesInOrder(), ElementsAreArray(c.after)) << "a second walk changes nothing";
}

// A locked car is promoted when it follows a bought or unlocked one, and one promotion ends the
// walk. In {B, E, L, B, L, L} the unowned pair at positions 1 and 2 blocks position 4 although
// position 3 is bought. With an unlocked car at position 3 instead, position 4 is promoted. In {B,
// U, E, U, L, L} the early-access car after an unlocked one already counts as the walk's car, so
// nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Walks, PromotionTest,
    ::testing::Values(
        WalkCase{"AfterABoughtCar", {B, L, L, L, L, L}, {B, E, L, L, L, L}, 1},
        WalkCase{"AfterAnUnlockedCar", {B, U, L, L, L, L}, {B, U, E, L, L, L}, 2},
        WalkCase{"NotOnceTwoInARowCame", {B, E, L, B, L, L}, {B, E, L, B, L, L}, -1},
        WalkCase{"AnEarlyCarAfterUnlockedCounts", {B, U, E, U, L, L}, {B, U, E, U, L, L}, -1},
        // After an unlocked car, earlier locked neighbours do not matter.
        WalkCase{"AfterUnlockedEvenOnceTwoInARowCame", {B, E, L, U, L, L}, {B, E, L, U, E, L}, 4},
        // An early-access car after a bought one is not the walk's one car.
        WalkCase{"AnEarlyCarAfterBoughtDoesNotCount", {B, E, U, L, L, L}, {B, E, U, E, L, L}, 3},
        WalkCase{"AfterTwoBoughtCars", {B, B, L, L, L, L}, {B, B, E, L, L, L}, 2},
        WalkCase{"LaterUnlockedCarStillPromotes", {B, B, B, U, L, L}, {B, B, B, U, E, L}, 4},
        WalkCase{"EverythingOwned", {B, B, B, B, B, B}, {B, B, B, B, B, B}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Each car has two separate notice flags, one for its normal price and one for its early-access
// price. A flag, once set, keeps the walk from raising the same badge again while the coins still
// suffice.
TEST_F(CarPreferencesTest, EnoughCoinsBadgesAreRaisedOncePerPrice) {
    StartGame();
    // Car 1 unlocked at 200, car 2 early access at 600; as if the first start had less to spend.
    for (CarSettings& car : cars->carSettings) {
        // Both flags are cleared on every car, since a flag left set by the start of the game
        // would silence the very badges this test waits for.
        car.carsNotifiedEnoughtCoins = false;
        car.carsNotifiedEnoughtEarlyAccessCoins = false;
    }
    ClearBadge();
    hub->data.coins = 199;
    cars->CheckAndSetStates();
    EXPECT_FALSE(Badge().show);

    // The comparison includes the price itself: 199 coins raise nothing for the car at 200, and
    // exactly 200 coins do.
    hub->data.coins = 200;
    cars->CheckAndSetStates();
    EXPECT_TRUE(Badge().show);
    EXPECT_EQ(Badge().index, 1);
    EXPECT_EQ(Badge().previousState, U);
    EXPECT_TRUE(Badge().hasEnoughtCoins);
    EXPECT_TRUE(cars->carSettings[1].carsNotifiedEnoughtCoins);

    ClearBadge();
    // Both cars are affordable now. Car 1 must stay silent because of its flag; a repeated note
    // for that unlocked car would take precedence and hide the one for car 2.
    hub->data.coins = 600;
    cars->CheckAndSetStates();
    EXPECT_EQ(Badge().index, 2) << "the unlocked car was already announced";
    EXPECT_EQ(Badge().previousState, E);
    // Previous and current state are equal in a coins badge, because the car did not move; only
    // the coins flag tells what the badge is about.
    EXPECT_EQ(Badge().currentState, E);
    EXPECT_TRUE(cars->carSettings[2].carsNotifiedEnoughtEarlyAccessCoins);

    ClearBadge();
    cars->CheckAndSetStates();
    EXPECT_FALSE(Badge().show);

    // The flags survive a save and a load.
    hub->SaveAll();
    // The badge is still clear from the step above, so any badge after this load would mean that
    // the flags were lost on the way through the record.
    LoadRecord(hub->data);
    cars->CheckAndSetStates();
    EXPECT_FALSE(Badge().show);
}

// ---- badge precedence

struct BadgeCall {
    int index;
    CarState previous, current;
    bool enough;
};

// The calls are made in the listed order on a cleared badge, and expected is the single badge left
// after the last one. Since the badge has only one slot, the order of the calls is part of each
// case.
struct BadgeCase {
    const char* name;
    std::vector<BadgeCall> calls;
    BadgeCall expected;
};

class BadgeTest : public CarPreferencesTest, public ::testing::WithParamInterface<BadgeCase> {};

// Calls the hub directly and bypasses the walk, so a case can combine badges without having to
// build car states that would produce them.
TEST_P(BadgeTest, KeepsTheBadgeThatMattersMost) {
    StartGame();
    ClearBadge();
    for (const BadgeCall& call : GetParam().calls) {
        hub->SetCarIconNotification(call.index, call.previous, call.current, call.enough);
    }
    const BadgeCall& e = GetParam().expected;
    EXPECT_TRUE(Badge().show);
    EXPECT_EQ(Badge().index, e.index);
    EXPECT_EQ(Badge().previousState, e.previous);
    EXPECT_EQ(Badge().currentState, e.current);
    EXPECT_EQ(Badge().hasEnoughtCoins, e.enough);
}

// A coins note for an unlocked car is kept against everything that follows. Next comes a change
// from early access to unlocked, which yields only to the same change on a later car: 3 then 5
// leaves 5, but 3 then 2 leaves 3. Other badges are replaced by the newest, with one merge: {2, L,
// E, false} followed by {2, E, E, true} keeps the L to E change and only gains the coins flag.
// Cars 9 and -1 are outside the table and leave the badge as it was.
INSTANTIATE_TEST_SUITE_P(
    Precedence, BadgeTest,
    ::testing::Values(
        BadgeCase{"FirstBadge", {{2, L, E, false}}, {2, L, E, false}},
        BadgeCase{"EnoughCoinsForAnUnlockedCarSurvivesEverything",
                  {{1, U, U, true}, {3, E, U, false}, {4, L, B, false}, {2, E, E, true}},
                  {1, U, U, true}},
        BadgeCase{"AnUnlockGivesWayToALaterCar", {{3, E, U, false}, {5, E, U, false}}, {5, E, U, false}},
        BadgeCase{"AnUnlockStaysBeforeAnEarlierCar", {{3, E, U, false}, {2, E, U, false}}, {3, E, U, false}},
        BadgeCase{"AnUnlockStaysBeforeOtherKinds",
                  {{3, E, U, false}, {5, L, E, false}, {5, E, E, true}},
                  {3, E, U, false}},
        BadgeCase{"TheSameCarGainsTheCoinsNote", {{2, L, E, false}, {2, E, E, true}}, {2, L, E, true}},
        BadgeCase{"ANoteWithoutCoinsReplaces", {{2, L, E, false}, {2, E, E, false}}, {2, E, E, false}},
        BadgeCase{"OtherKindsAreReplaced", {{2, L, E, false}, {4, L, B, false}}, {4, L, B, false}},
        BadgeCase{"ACarOutsideTheTableIsIgnored",
                  {{2, L, E, false}, {9, E, U, false}, {-1, L, B, false}},
                  {2, L, E, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CarPreferencesTest, AClearedBadgeMakesRoomForANewOne) {
    StartGame();
    hub->SetCarIconNotification(1, U, U, true);
    // Only show is cleared here; index, states and the coins flag stay in the record. The old
    // badge is of the strongest kind, so precedence has to look at show first, or the new badge
    // for car 4 would be turned away.
    hub->data.carIconNotification.show = false; // a store screen has shown it
    hub->SetCarIconNotification(4, L, E, false);
    EXPECT_TRUE(Badge().show);
    EXPECT_EQ(Badge().index, 4);
}

// ---- giving and unlocking cars

TEST_F(CarPreferencesTest, FreeBetterCarGivesTheNextCarAfterTheLastOwnedOne) {
    StartGame(LevelTable(PlainMaps(3), 3), CarTable(PlainCars(6), kShuffled, 6));
    hub->data.coins = 0;
    // The last owned car is at position 3, so the search begins at position 4. The walk also runs
    // and turns position 1 into early access, which is why the expected row differs there too.
    SetStatesInOrder({B, L, L, B, U, L});
    // A nonzero count makes the reset to 0 after the gift visible.
    hub->data.notFinishedLevelCount = 2;
    hub->data.rateApp.showedAttempt1 = true;
    // The selector expectations below depend on this screen, because the lobby card is filled only
    // while the lobby is shown.
    EnterMenu(quillory::Screens::Lobby);

    EXPECT_EQ(cars->FreeBetterCar(), cars->order[4]) << "not the early-access car before the last owned one";
    // Position 5 stays locked although position 4 is now bought: positions 1 and 2 are an unowned
    // pair before it, which stops the walk from promoting after a bought car.
    EXPECT_THAT(StatesInOrder(), ElementsAre(B, E, L, B, B, L));
    EXPECT_EQ(cars->SelectedCarIndex(), cars->order[4]);
    EXPECT_TRUE(hub->data.boughtNewCar);
    EXPECT_EQ(hub->data.notFinishedLevelCount, 0);
    EXPECT_TRUE(hub->data.rateApp.boughtNewCar);
    EXPECT_EQ(selector->CurrentCarIndex(), cars->order[4]);
    EXPECT_EQ(selectorName->text, cars->carSettings[cars->order[4]].name);

    // The last position is owned, so there is no next car, even though positions 1 and 2 could
    // still be bought. The call returns -1 and leaves the selection alone.
    SetStatesInOrder({B, U, E, B, B, B});
    EXPECT_EQ(cars->FreeBetterCar(), -1) << "nothing after the last owned car";
    EXPECT_EQ(cars->SelectedCarIndex(), cars->order[4]);

    SetStatesInOrder({L, L, L, L, L, L});
    EXPECT_EQ(cars->FreeBetterCar(), cars->order[0]) << "with no car owned the walk starts at the first";
}

// The gift itself does not depend on the screen; only the lobby card does. The name text must
// still be empty after the call.
TEST_F(CarPreferencesTest, TheLobbyCardIsOnlyRefreshedOnTheLobbyScreen) {
    StartGame();
    EnterMenu(quillory::Screens::StoreCars);
    cars->FreeBetterCar();
    EXPECT_EQ(selectorName->text, "") << "the card was filled off its screen";
}

// Unlike FreeBetterCar, this call searches the whole order and leaves the selection unchanged. It
// looks for an unlocked car first and falls back to an early-access one, so position 3 is given
// before position 1.
TEST_F(CarPreferencesTest, FreeCarGivesTheFirstBuyableCarWithoutSelectingIt) {
    StartGame(LevelTable(PlainMaps(3), 3), CarTable(PlainCars(6), kShuffled, 6));
    hub->data.coins = 0;
    SetStatesInOrder({B, E, B, U, L, L});
    EXPECT_EQ(cars->FreeCar(), cars->order[3]) << "an unlocked car before an early-access one";
    EXPECT_EQ(cars->SelectedCarIndex(), 0);
    EXPECT_EQ(cars->FreeCar(), cars->order[1]);
    EXPECT_TRUE(hub->data.boughtNewCar);

    // With every car bought there is nothing to give, and -1 reports that.
    SetStatesInOrder({B, B, B, B, B, B});
    EXPECT_EQ(cars->FreeCar(), -1);
}

// The overload with an index gives exactly the named car and also selects it, whereas the one
// without an argument does not select.
TEST_F(CarPreferencesTest, FreeCarByIndexGivesAndSelectsIt) {
    StartGame();
    cars->FreeCar(4);
    EXPECT_EQ(cars->carSettings[4].state, B);
    EXPECT_EQ(cars->SelectedCarIndex(), 4);
    EXPECT_TRUE(hub->data.boughtNewCar);

    // Index 6 is one past the last of six cars and -1 is below the first, so both ends of the
    // range are covered.
    cars->FreeCar(6);
    cars->FreeCar(-1);
    EXPECT_EQ(cars->SelectedCarIndex(), 4) << "a car outside the table is ignored";
}

TEST_F(CarPreferencesTest, UnlockCarOpensTheFirstEarlyAccessCarElseGivesTheFirstLockedOne) {
    StartGame(LevelTable(PlainMaps(3), 3), CarTable(PlainCars(6), kShuffled, 6));
    hub->data.coins = 0;
    SetStatesInOrder({B, U, E, L, L, L});
    ClearBadge();
    cars->UnlockCar();
    // Two changes happen in one call: position 2 goes from early access to unlocked, then the walk
    // promotes position 3 behind it.
    EXPECT_THAT(StatesInOrder(), ElementsAre(B, U, U, E, L, L));
    // The walk's own locked to early-access change comes with a badge too, but the unlock of
    // position 2 outranks it and stays.
    EXPECT_EQ(Badge().index, cars->order[2]);
    EXPECT_EQ(Badge().previousState, E);
    EXPECT_EQ(Badge().currentState, U);

    // No car is early access at first. Position 5 becomes early access in the walk after the
    // unlock, as it follows the bought car at position 4.
    SetStatesInOrder({B, B, B, L, B, L});
    ClearBadge();
    cars->UnlockCar();
    // The walk first makes position 3 early access, so that car is the one unlocked.
    EXPECT_THAT(StatesInOrder(), ElementsAre(B, B, B, U, B, E));
}

struct UnlockCase {
    const char* name;
    CarState before, after;
    bool badge;
};

class UnlockByIndexTest : public CarPreferencesTest, public ::testing::WithParamInterface<UnlockCase> {};

// Unlocking by index treats the states differently: early access becomes unlocked and raises a
// badge, locked jumps straight to bought without one, and the other two stay. No case moves a car
// backwards.
TEST_P(UnlockByIndexTest, MovesTheNamedCarOneWayOnly) {
    const UnlockCase& c = GetParam();
    StartGame();
    hub->data.coins = 0;
    // Car 4 follows an early-access car, so no walk promotes it.
    SetStatesInOrder({B, B, U, E, c.before, B});
    // Reset so that a true value afterwards can come only from UnlockCar. It is expected only in
    // the case where a locked car becomes bought.
    hub->data.boughtNewCar = false;
    ClearBadge();
    cars->UnlockCar(4);
    EXPECT_EQ(cars->carSettings[4].state, c.after);
    EXPECT_EQ(hub->data.boughtNewCar, c.after == B && c.before != B);
    EXPECT_EQ(Badge().show, c.badge);
    if (c.badge) {
        EXPECT_EQ(Badge().index, 4);
        EXPECT_EQ(Badge().previousState, E);
        EXPECT_EQ(Badge().currentState, U);
    }
}

INSTANTIATE_TEST_SUITE_P(States, UnlockByIndexTest,
                         ::testing::Values(UnlockCase{"EarlyAccessIsUnlocked", E, U, true},
                                           UnlockCase{"LockedIsGiven", L, B, false},
                                           UnlockCase{"UnlockedStays", U, U, false},
                                           UnlockCase{"BoughtStays", B, B, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CarPreferencesTest, UnlockingACarOutsideTheTableChangesNothing) {
    StartGame();
    const std::vector<CarState> before = StatesInOrder();
    cars->UnlockCar(6);
    cars->UnlockCar(-3);
    EXPECT_EQ(StatesInOrder(), before);
}

// ---- the car to advertise

TEST_F(CarPreferencesTest, FindCarForSalePicksTheDearestAffordableUnlockedCar) {
    StartGame(LevelTable(PlainMaps(3), 3),
              CarTable(Join({Car("Own", 0), Car("A", 100), Car("Early", 50), Car("B", 110), Car("C", 200)}),
                       {0, 1, 3, 4, 2}, 5));
    cars->carSettings[0].state = B;
    cars->carSettings[1].state = U;
    cars->carSettings[3].state = U;
    cars->carSettings[4].state = U;
    cars->carSettings[2].state = E;
    hub->data.coins = 120;
    EXPECT_EQ(cars->FindCarForSale(), 3);

    // No unlocked car costs 90 or less, so price stops mattering and the first unlocked position
    // decides. The early-access car at 50 is not considered while an unlocked one exists.
    hub->data.coins = 90;
    EXPECT_EQ(cars->FindCarForSale(), 1) << "none affordable: the first unlocked car";

    for (int index : {1, 3, 4}) {
        cars->carSettings[index].state = B;
    }
    EXPECT_EQ(cars->FindCarForSale(), 2) << "no unlocked car: the first early-access one";
    cars->carSettings[2].state = B;
    EXPECT_EQ(cars->FindCarForSale(), -1);
    EXPECT_EQ(cars->GetBoughtCarsCount(), 5);
}

// ---- the record

TEST_F(CarPreferencesTest, SaveAndLoadCarryStatesBadgeFlagsAndSkins) {
    StartGame();
    CarSettings& car = cars->carSettings[2];
    car.state = U;
    car.carsNotifiedEnoughtEarlyAccessCoins = true;
    car.selectedSkin = 1;
    car.skinSettings[0].state = SkinState::bought;
    car.skinSettings[1].state = SkinState::unlocked;
    cars->Save();
    // A copy is needed here, because the load below works on hub->data itself.
    const SaveData saved = hub->data;

    // Wipes the table entry so that the values checked below can come only from the record. The
    // two empty skins are added back because the load fills existing skins and the checks index
    // both. The reference stays usable only as long as the load does not reallocate carSettings.
    car = CarSettings();
    car.skinSettings.resize(2);
    LoadRecord(saved);
    EXPECT_EQ(car.state, U);
    EXPECT_TRUE(car.carsNotifiedEnoughtEarlyAccessCoins);
    EXPECT_FALSE(car.carsNotifiedEnoughtCoins);
    EXPECT_EQ(car.selectedSkin, 1);
    EXPECT_EQ(car.skinSettings[0].state, SkinState::bought);
    EXPECT_EQ(car.skinSettings[1].state, SkinState::unlocked);
}

TEST_F(CarPreferencesTest, ARecordFromBeforeSkinsLoadsWithOwnLooksAndGetsSkinArraysOnSave) {
    StartGame();
    SaveData record = hub->data;
    record.selectedSkin.clear();
    record.skinState.clear();
    // These two changes make the table differ from the defaults. If the load merely skipped the
    // empty arrays, they would survive and the loop below would fail.
    cars->carSettings[1].selectedSkin = 0;
    cars->carSettings[1].skinSettings[1].state = SkinState::bought;
    LoadRecord(record);
    for (const CarSettings& car : cars->carSettings) {
        EXPECT_EQ(car.selectedSkin, -1);
        EXPECT_EQ(car.skinSettings[0].state, SkinState::earlyAccess);
        EXPECT_EQ(car.skinSettings[1].state, SkinState::earlyAccess);
    }
    // The record was loaded without skin arrays; saving rebuilds them at full size, one entry per
    // car.
    cars->Save();
    EXPECT_EQ(hub->data.selectedSkin.size(), 6u);
    ASSERT_EQ(hub->data.skinState.size(), 6u);
    for (const auto& states : hub->data.skinState) {
        EXPECT_THAT(states, ElementsAre(SkinState::earlyAccess, SkinState::earlyAccess));
    }
}

// Each array is grown on its own, since their lengths differ: two states, three coins flags, one
// early-access flag. Stored entries are kept and the added ones get locked, false, -1 or early
// access. The inner skin lists are grown the same way.
TEST_F(CarPreferencesTest, ShortArraysFromAnOlderTableAreGrownWithFirstStartValues) {
    StartGame();
    SaveData record;
    record.cars = {B, U};
    record.carsNotifiedEnoughtCoins = {true, true, false};
    record.carsNotifiedEnoughtEarlyAccessCoins = {true};
    record.selectedSkin = {1, 0};
    record.skinState = {{SkinState::bought, SkinState::unlocked}, {SkinState::bought}};
    record.selectedCarIndex = 1;
    // Marks the once-only opening as done, so that it plays no part in the states checked below.
    record.isUnlockedAllCarsToLastBought = true;
    LoadRecord(record);

    const SaveData& d = hub->data;
    // Car 2 stays locked although it follows an unlocked car: loading alone does not run the
    // promotion walk.
    EXPECT_THAT(d.cars, ElementsAre(B, U, L, L, L, L));
    EXPECT_THAT(d.carsNotifiedEnoughtCoins, ElementsAre(true, true, false, false, false, false));
    EXPECT_THAT(d.carsNotifiedEnoughtEarlyAccessCoins, ElementsAre(true, false, false, false, false, false));
    EXPECT_THAT(d.selectedSkin, ElementsAre(1, 0, -1, -1, -1, -1));
    ASSERT_EQ(d.skinState.size(), 6u);
    EXPECT_THAT(d.skinState[1], ElementsAre(SkinState::bought, SkinState::earlyAccess));
    EXPECT_THAT(d.skinState[5], ElementsAre(SkinState::earlyAccess, SkinState::earlyAccess));

    EXPECT_EQ(cars->carSettings[0].selectedSkin, 1);
    EXPECT_EQ(cars->carSettings[0].skinSettings[1].state, SkinState::unlocked);
    EXPECT_EQ(cars->carSettings[1].skinSettings[0].state, SkinState::bought);
    EXPECT_EQ(cars->carSettings[4].selectedSkin, -1);
    EXPECT_EQ(cars->carSettings[4].state, L);
    EXPECT_TRUE(cars->carSettings[0].carsNotifiedEnoughtEarlyAccessCoins);
    EXPECT_FALSE(cars->carSettings[1].carsNotifiedEnoughtEarlyAccessCoins);
    EXPECT_EQ(cars->SelectedCarIndex(), 1) << "a valid selection stays";
}

// The skin states and the selected skins are restored independently, so a missing selection array
// must not cause the stored purchases to be reset.
TEST_F(CarPreferencesTest, OneMissingSkinArrayDoesNotWipeTheOther) {
    StartGame();
    SaveData record = hub->data;
    record.skinState[3] = {SkinState::bought, SkinState::bought};
    record.selectedSkin.clear();
    LoadRecord(record);
    EXPECT_EQ(cars->carSettings[3].skinSettings[0].state, SkinState::bought);
    EXPECT_EQ(cars->carSettings[3].selectedSkin, -1);
}

TEST_F(CarPreferencesTest, OutOfRangeIndexesInTheRecordFallBackAndValidOnesStay) {
    StartGame(LevelTable(PlainMaps(3), 3), CarTable(PlainCars(6), kShuffled, 6));
    SaveData record = hub->data;
    record.selectedCarIndex = 42;
    // Each car has two skins, so 5 is out of range and becomes -1, while 1 on car 4 is the highest
    // valid choice and must be kept.
    record.selectedSkin[2] = 5;
    record.selectedSkin[4] = 1;
    record.carSale.carIndex = 99;
    record.carSale.foundCar = true;
    record.carSale.boughtCarsCount = 1;
    LoadRecord(record);
    EXPECT_EQ(cars->SelectedCarIndex(), 3) << "the first owned car of the order";
    EXPECT_EQ(cars->carSettings[2].selectedSkin, -1);
    EXPECT_EQ(cars->carSettings[4].selectedSkin, 1);
    // The bad car index is replaced by 0 and the offer is ended along with it; otherwise the offer
    // would silently move to car 0. The count of accepted offers is kept, because it still limits
    // later offers.
    EXPECT_EQ(hub->data.carSale.carIndex, 0);
    EXPECT_FALSE(cars->carSaleManager.IsActive()) << "an offer on a car that does not exist cannot run";
    EXPECT_EQ(hub->data.carSale.boughtCarsCount, 1);

    record.selectedCarIndex = -1;
    // Car 5 is the last of the six cars, so this offer sits on the upper edge of the valid range
    // and stays active.
    record.carSale = quillory::SL_CarSale{0, 0, false, 5, true};
    LoadRecord(record);
    EXPECT_EQ(cars->SelectedCarIndex(), 3);
    EXPECT_TRUE(cars->carSaleManager.IsActive()) << "a running offer on a real car stays";
    EXPECT_EQ(cars->carSaleManager.CarIndex(), 5);
}

TEST_F(CarPreferencesTest, TheFirstLoadOpensEveryCarSkippedOnTheWayToTheLastOwnedOne) {
    StartGame(LevelTable(PlainMaps(3), 3), CarTable(PlainCars(6), kShuffled, 6));
    SetStatesInOrder({B, L, L, B, L, L});
    cars->Save();
    SaveData record = hub->data;
    // The flag is cleared in the copy so that the load treats this record as one that has not had
    // its opening yet.
    record.isUnlockedAllCarsToLastBought = false;
    LoadRecord(record);
    // The last owned car is at position 3, so the locked cars at positions 1 and 2 become early
    // access together. Positions 4 and 5 lie beyond it and stay locked. This differs from the
    // ordinary walk, which promotes one car.
    EXPECT_THAT(StatesInOrder(), ElementsAre(B, E, E, B, L, L));
    EXPECT_TRUE(hub->data.isUnlockedAllCarsToLastBought);

    // Never again for that record.
    SetStatesInOrder({B, L, L, B, L, L});
    cars->Save();
    LoadRecord(hub->data);
    EXPECT_THAT(StatesInOrder(), ElementsAre(B, L, L, B, L, L));
}

TEST_F(CarPreferencesTest, AMendedTableLeavesTheOnceOnlyOpeningForAnIntactOne) {
    engine::LogCapture log;
    // Car 2 is missing from the order: it is appended, so the walk would see another order.
    StartGame(LevelTable(PlainMaps(3), 3), CarTable(PlainCars(6), {3, 0, 5, 1, 4}, 6));
    // Six states fit although the authored order lists five cars, because car 2 has already been
    // appended as position 5.
    SetStatesInOrder({B, L, L, B, L, L});
    cars->Save();
    SaveData record = hub->data;
    record.isUnlockedAllCarsToLastBought = false;
    LoadRecord(record);
    EXPECT_THAT(StatesInOrder(), ElementsAre(B, L, L, B, L, L));
    // The flag must stay false: setting it now would use up the opening without any car having
    // been opened, and a later load with an intact table could not catch up.
    EXPECT_FALSE(hub->data.isUnlockedAllCarsToLastBought);
    EXPECT_TRUE(log.Contains("waits for an intact table"));
}

// ---- the authored table

TEST_F(CarPreferencesTest, AFaultyTableIsMendedAndReported) {
    engine::LogCapture log;
    StartGame(
        LevelTable(PlainMaps(3), 3),
        CarTable(Join({Car("A", 0), Car("B", 100), R"({"name": "C", "skinSettings": [{}]})", Car("D", 300)}),
                 {1, 7, 0, 1, 3}, 6));
    EXPECT_TRUE(log.Contains("carSettingsCount is 6 but the table lists 4 cars"));
    EXPECT_TRUE(log.Contains("names car 7, which the table does not have"));
    EXPECT_TRUE(log.Contains("names car 1 twice"));
    EXPECT_TRUE(log.Contains("car 2 is missing from the display order"));
    EXPECT_TRUE(log.Contains("car 2 \"C\" has 1 skins instead of 2"));
    EXPECT_EQ(cars->carSettingsCount, 4);
    EXPECT_THAT(cars->order, ElementsAre(1, 0, 3, 2));
    EXPECT_EQ(cars->carSettings[2].skinSettings.size(), 2u);
    EXPECT_EQ(hub->data.cars.size(), 4u);
    // The start rules run on the mended order, so car 1 at position 0 is the owned one.
    EXPECT_THAT(StatesInOrder(), ElementsAre(B, U, E, L));
}

// Values that name no state are replaced by the default for their kind: a car becomes locked and a
// skin becomes early access. The log names the row, so the author of the table can find it.
TEST_F(CarPreferencesTest, StatesOutsideTheirEnumerationsAreMendedAndTheRecordStaysReadable) {
    engine::LogCapture log;
    StartGame(LevelTable(PlainMaps(3), 3),
              CarTable(Join({Car("A", 0), Car("B", 100), Car("C", 200),
                             R"({"name": "D", "state": 7, "skinSettings": [{"state": 2}, {"state": 5}]})"}),
                       Identity(4), 4));
    EXPECT_TRUE(log.Contains("car 3 \"D\" has the state 7")) << "the row is named";
    EXPECT_TRUE(log.Contains("car 3 \"D\" skin 1 has the state 5"));
    EXPECT_EQ(cars->carSettings[3].state, L);
    EXPECT_EQ(cars->carSettings[3].skinSettings[1].state, quillory::SkinState::earlyAccess);

    // What the first start stored reads back, so the next start is not a first start again.
    auto read = quillory::SaveRecordStore(engine::SettingsStore::Shared()).Read();
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value().status, quillory::SaveRecordStore::Status::Loaded) << read.value().reason;
}

// Checks the shipped data instead of a built table, so a price or order edited there can fail this
// test without any code change.
TEST_F(CarPreferencesTest, TheAuthoredCarTableIsCompleteAndFair) {
    engine::LogCapture log;
    StartGame(FragmentComponent("LevelPreferences"), FragmentComponent("CarPreferences"));
    EXPECT_FALSE(log.Contains("CarPreferences (")) << "the authored table needs no mending";
    ASSERT_EQ(cars->carSettings.size(), 12u);
    EXPECT_EQ(cars->carSettingsCount, 12);
    ASSERT_EQ(cars->order.size(), 12u);
    EXPECT_EQ(cars->carSettings[cars->order[0]].resourceName, "Carb_Petite_01");
    EXPECT_EQ(cars->carSettings[cars->order[0]].state, B);
    EXPECT_EQ(cars->carSettings[cars->order[1]].state, U);
    EXPECT_EQ(cars->carSettings[cars->order[2]].state, E);
    EXPECT_LT(cars->carSettings[cars->order[1]].coinPrice, hub->coinsAtStart) << "the second car is in reach";
    // Starts at 1 because each car is compared with the one before it. The checks for sprite,
    // skins and prices inside the loop therefore do not cover the first car.
    for (size_t pos = 1; pos < cars->order.size(); ++pos) {
        const CarSettings& car = cars->carSettings[cars->order[pos]];
        const CarSettings& before = cars->carSettings[cars->order[pos - 1]];
        EXPECT_GT(car.coinPrice, before.coinPrice) << "prices rise along the order at " << pos;
        EXPECT_GE(car.coinPriceEarlyAccess, car.coinPrice) << pos;
        EXPECT_FALSE(car.uiSprite.empty()) << pos;
        EXPECT_EQ(car.skinSettings.size(), 2u) << pos;
        for (const quillory::SkinSettings& skin : car.skinSettings) {
            EXPECT_GE(skin.coinPriceEarlyAccess, skin.coinPrice) << pos;
            EXPECT_LT(skin.coinPrice, car.coinPrice) << "a skin costs less than its car at " << pos;
        }
    }
}

} // namespace
} // namespace rules_tests
