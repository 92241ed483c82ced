/*
 * Runs the hub's wallet and battery rules against a clock that the tests move by hand. A test sets
 * counts and the refill due time in hub->data, calls a hub method or lets frames pass, and then
 * reads the counts, the due time or a display. One battery takes 1200 s to refill. Displays are
 * marked beforehand or count their refreshes, so an update that should not happen shows as well.
 * Rules with many cases share one test body and take their numbers from a table.
 */
#include "engine/core/Random.h"
#include "game/utility/Functions.h"
#include "tests/game/settings/RulesFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <vector>

namespace rules_tests {
namespace {

using engine::TimeSpan;
using quillory::SceneType;

class WalletTest : public RulesFixture {
protected:
    void SetUp() override { StartGame(); }

    int Battery() const { return hub->data.battery; }
    // Whole seconds until the next battery, cut toward zero: negative once the due time is a
    // second or more past, and 0 within a second of it on either side.
    int64_t DueInSeconds() const {
        return (hub->data.batteryRefillTime - Now()).Ticks() / TimeSpan::TicksPerSecond;
    }
};

// ---- AddBattery

struct AddCase {
    const char* name;
    int battery, maxBattery, amount;
    bool addOverMax;
    int expected;
};

class AddBatteryTest : public WalletTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddBatteryTest, FillsUpToTheMaximumUnlessAllowedOver) {
    const AddCase& c = GetParam();
    SetBattery(c.battery, c.maxBattery);
    hub->AddBattery(c.amount, c.addOverMax);
    EXPECT_EQ(Battery(), c.expected);
    EXPECT_EQ(static_cast<int>(hub->data.maxBattery), c.maxBattery);
}

// Without addOverMax the sum is capped, so 7 + 3 gives 8 of 8, but a store already above the
// maximum is not cut down: 9 of 8 stays 9. With it the sum stands: 7 + 3 is 10 and 9 + 2 is 11.
INSTANTIATE_TEST_SUITE_P(Cases, AddBatteryTest,
                         ::testing::Values(AddCase{"BelowMax", 3, 8, 2, false, 5},
                                           AddCase{"ReachesMax", 5, 8, 3, false, 8},
                                           AddCase{"PassingMaxStopsThere", 7, 8, 3, false, 8},
                                           AddCase{"AlreadyOverMaxStays", 9, 8, 1, false, 9},
                                           AddCase{"OverMaxAllowed", 7, 8, 3, true, 10},
                                           AddCase{"OverMaxAllowedFromAbove", 9, 8, 2, true, 11}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WalletTest, ACappedBatteryIsTheMaximumsOwnMaskedPair) {
    SetBattery(7, 8);
    hub->AddBattery(3, false);
    // Hitting the cap copies maxBattery with both halves. Storing a plain 8 would draw a new mask,
    // and the salts would almost surely differ.
    EXPECT_EQ(hub->data.battery.myValue, hub->data.maxBattery.myValue);
    EXPECT_EQ(hub->data.battery.salt, hub->data.maxBattery.salt);
}

TEST_F(WalletTest, EnergyRefillFillsToTheMaximumAndRestartsTheClock) {
    SetBattery(2, 8);
    // Ten minutes ahead, so that the move of the due time back to now can be seen.
    hub->data.batteryRefillTime = Now() + TimeSpan(0, 10, 0);
    hub->EnergyReffil();
    EXPECT_EQ(Battery(), 8);
    EXPECT_EQ(hub->data.batteryRefillTime, Now());

    SetBattery(10, 8);
    hub->EnergyReffil();
    EXPECT_EQ(Battery(), 10) << "a refill never takes bought batteries away";
}

TEST_F(WalletTest, CapacityGrowsByTheAmount) {
    SetBattery(8, 8);
    hub->IncreaseBatteryCapacity(1);
    EXPECT_EQ(static_cast<int>(hub->data.maxBattery), 9);
    EXPECT_EQ(Battery(), 8);
}

// ---- CheckBattery: batteries that refilled while the game was closed

struct ClosedCase {
    const char* name;
    int battery, maxBattery;
    int dueSecondsAgo; // negative: the due time is still ahead
    int expected;
    std::optional<int> dueIn; // none: the due time is left alone
};

class CheckBatteryTest : public WalletTest, public ::testing::WithParamInterface<ClosedCase> {};

// A store that is s seconds late gets s / 1200, rounded down, plus 1 batteries, and the due time
// moves on by as many periods. For 2500 s that is 2 + 1 = 3, so 3 becomes 6, and 3600 - 2500
// leaves 1100 s to wait. The time already spent on the running period is not lost.
TEST_P(CheckBatteryTest, CreditsEveryPeriodThatPassed) {
    const ClosedCase& c = GetParam();
    SetBattery(c.battery, c.maxBattery);
    const engine::DateTime due = Now() - TimeSpan(0, 0, c.dueSecondsAgo);
    hub->data.batteryRefillTime = due;
    hub->CheckBattery();
    EXPECT_EQ(Battery(), c.expected);
    if (c.dueIn) {
        EXPECT_EQ(DueInSeconds(), *c.dueIn);
    } else {
        EXPECT_EQ(hub->data.batteryRefillTime, due);
    }
}

// The due time moves on even when the count cannot: 5000 s late makes 5 periods, the count stops
// at 8, and 6000 - 5000 leaves 1000 s. A due time equal to now does not count as late here.
// 400000000 s makes 333334 periods, which still end at 8 batteries with 800 s to go.
INSTANTIATE_TEST_SUITE_P(Cases, CheckBatteryTest,
                         ::testing::Values(ClosedCase{"SeveralPeriods", 3, 8, 2500, 6, 1100},
                                           ClosedCase{"JustDue", 3, 8, 1, 4, 1199},
                                           ClosedCase{"DueExactlyNowWaitsForTheFrame", 3, 8, 0, 3,
                                                      std::nullopt},
                                           ClosedCase{"DueAhead", 3, 8, -300, 3, std::nullopt},
                                           ClosedCase{"WholePeriods", 3, 8, 3600, 7, 1200},
                                           ClosedCase{"NeverOverTheMaximum", 7, 8, 5000, 8, 1000},
                                           ClosedCase{"AboveTheMaximumStays", 9, 8, 1300, 9, 1100},
                                           ClosedCase{"YearsClosed", 0, 8, 400000000, 8, 800}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the refill every frame and spending

TEST_F(WalletTest, TheFrameRefillAddsOneBatteryPerDueTimeAndStopsWhenFull) {
    SetBattery(6, 8);
    hub->data.batteryRefillTime = Now() - TimeSpan(0, 0, 1);
    hub->UpdateBatteryRefill();
    EXPECT_EQ(Battery(), 7);
    // The new period runs from now and not from the missed due time: one second late still gives
    // 1200 s, where CheckBattery gives 1199.
    EXPECT_EQ(DueInSeconds(), 1200);

    hub->UpdateBatteryRefill();
    EXPECT_EQ(Battery(), 7) << "the next battery waits for its due time";

    // Twenty minutes are exactly one period, so the due time now equals the clock. The frame
    // refill takes that as due, unlike CheckBattery.
    Advance(TimeSpan(0, 20, 0));
    const engine::DateTime due = hub->data.batteryRefillTime;
    hub->UpdateBatteryRefill();
    EXPECT_EQ(Battery(), 8);
    EXPECT_EQ(hub->data.batteryRefillTime, due) << "a full store keeps its due time in the past";

    Advance(TimeSpan(1, 0, 0));
    hub->UpdateBatteryRefill();
    EXPECT_EQ(Battery(), 8);
}

TEST_F(WalletTest, TheHubRefillsAsFramesPass) {
    SetBattery(5, 8);
    hub->data.batteryRefillTime = Now();
    // The frame itself has to reach the refill, as this test makes no direct call to
    // UpdateBatteryRefill.
    StepFrames(1);
    EXPECT_EQ(Battery(), 6);
}

TEST_F(WalletTest, SpendingFromFullStartsAFreshPeriodAndSpendingAgainKeepsIt) {
    SetBattery(8, 8);
    // A full store can have a due time long past. If spending kept it, the next frame would give
    // the battery straight back.
    hub->data.batteryRefillTime = Now() - TimeSpan(2, 0, 0);
    hub->UseBattery();
    EXPECT_EQ(Battery(), 7);
    EXPECT_EQ(DueInSeconds(), 1200);

    Advance(TimeSpan(0, 5, 0));
    hub->UseBattery();
    EXPECT_EQ(Battery(), 6);
    EXPECT_EQ(DueInSeconds(), 900) << "spending while charging leaves the due time";

    Advance(TimeSpan(0, 15, 0));
    SetBattery(3, 8);
    hub->data.batteryRefillTime = Now();
    hub->UseBattery();
    EXPECT_EQ(DueInSeconds(), 1200) << "a due time that has come restarts the period";

    // With nothing to spend, the call leaves both the count and the running period alone.
    SetBattery(0, 8);
    const engine::DateTime due = hub->data.batteryRefillTime;
    hub->UseBattery();
    EXPECT_EQ(Battery(), 0);
    EXPECT_EQ(hub->data.batteryRefillTime, due);

    // Full, with the start-up check having put the next battery 100 s ahead: spending from full
    // still starts a whole period.
    SetBattery(8, 8);
    // 1100 s late is one period, and 1200 - 1100 leaves the 100 s checked below while the count
    // stays at its maximum.
    hub->data.batteryRefillTime = Now() - TimeSpan(0, 0, 1100);
    hub->CheckBattery();
    ASSERT_EQ(Battery(), 8);
    ASSERT_EQ(DueInSeconds(), 100);
    hub->UseBattery();
    EXPECT_EQ(Battery(), 7);
    EXPECT_EQ(DueInSeconds(), 1200) << "spending from full starts a fresh period, even with one due soon";
}

TEST_F(WalletTest, FreeSavesNeverGoBelowZero) {
    EXPECT_FALSE(hub->IsFreeSaveAvailable());
    // There is nothing to use yet, so the count stays at 0 and does not become -1.
    hub->UseFreeSave();
    EXPECT_EQ(static_cast<int>(hub->data.freeSaves), 0);
    hub->AddFreeSave(2);
    hub->UseFreeSave();
    EXPECT_TRUE(hub->IsFreeSaveAvailable());
    EXPECT_EQ(static_cast<int>(hub->data.freeSaves), 1);
}

// Counters take a fresh mask of their own on every change; only the battery count's step up and
// down re-masks from the shared generator, so nothing else may shift the game's draws.
TEST_F(WalletTest, OnlyTheBatteryStepsDrawFromTheSharedGenerator) {
    struct Case {
        const char* name;
        std::function<void(quillory::GameSettings&)> change;
        bool drawsShared;
    };
    const std::vector<Case> cases = {
        {"UseFreeSave", [](quillory::GameSettings& h) { h.UseFreeSave(); }, false},
        {"AddFreeSave", [](quillory::GameSettings& h) { h.AddFreeSave(1); }, false},
        {"AddCoins", [](quillory::GameSettings& h) { h.AddCoins(5); }, false},
        {"BuyForPrice", [](quillory::GameSettings& h) { EXPECT_TRUE(h.BuyForPrice(5)); }, false},
        {"AddBattery", [](quillory::GameSettings& h) { h.AddBattery(1, false); }, false},
        {"UseBattery", [](quillory::GameSettings& h) { h.UseBattery(); }, true},
        {"FrameRefill", [](quillory::GameSettings& h) { h.UpdateBatteryRefill(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting values let each change take effect: the store is not full, a refill is due
        // now, free saves are held and the coins cover the price. A change that did nothing would
        // draw nothing and tell the test nothing.
        SetBattery(5, 8);
        hub->data.batteryRefillTime = Now();
        hub->data.freeSaves = 2;
        hub->data.coins = 500;
        // Seeded after the set-up, so that just the change itself lies between the two snapshots.
        engine::Random::InitState(11);
        const engine::Random::State before = engine::Random::GetState();
        c.change(*hub);
        const engine::Random::State after = engine::Random::GetState();
        // Equal states mean that nothing was drawn, so the expected result is the opposite of
        // drawsShared.
        EXPECT_EQ(std::equal(std::begin(before.s), std::end(before.s), std::begin(after.s)), !c.drawsShared);
    }

    hub->data.freeSaves = 2;
    hub->UseFreeSave();
    EXPECT_EQ(static_cast<int>(hub->data.freeSaves), 1);
    // These bounds are those of a constructor mask; one from the shared generator could be any
    // int32_t.
    EXPECT_GE(hub->data.freeSaves.salt, 1000);
    EXPECT_LE(hub->data.freeSaves.salt, 3999);
}

// ---- price steps

TEST_F(WalletTest, PriceStepsStopAtTheLastPrice) {
    struct Step {
        int purchases;
        int revive;  // of three revive prices
        int battery; // of two battery prices
    };
    // The counters are held between 0 and the last index of their table: 5 purchases give step 2
    // of three prices and step 1 of two, and -3 gives 0.
    for (const Step& s : {Step{0, 0, 0}, Step{1, 1, 1}, Step{2, 2, 1}, Step{5, 2, 1}, Step{-3, 0, 0}}) {
        hub->data.lastSavesUsed = s.purchases;
        hub->data.batteriesBought = s.purchases;
        EXPECT_EQ(hub->GetLastSavesUsedCount(), s.revive) << s.purchases;
        EXPECT_EQ(hub->GetBatteriesBought(), s.battery) << s.purchases;
    }
    // With no prices the last index would be -1, so the lower bound has to win.
    hub->batteryPrices.clear();
    EXPECT_EQ(hub->GetBatteriesBought(), 0) << "an empty table still gives a usable step";
}

// ---- payments

struct PaymentCase {
    const char* name;
    int held, price;
    bool paid;
    int left;
};

class PaymentTest : public WalletTest, public ::testing::WithParamInterface<PaymentCase> {};

// Makes the same payment twice, in coins and then in blueprints, because both follow one rule.
TEST_P(PaymentTest, PaysOnlyWhatTheWalletCovers) {
    const PaymentCase& c = GetParam();
    EnterMenu();
    hub->data.coins = c.held;
    hub->data.blueprints = c.held;
    // The bar starts from the held amounts, which gives its count-down the right starting point.
    bar->coins = c.held;
    bar->blueprints = c.held;
    // Marked after the set-up, so a text other than the mark comes from the payment.
    MarkBar();
    // A payment counts the bar down to what is left; a refused one leaves it alone.
    const std::string shown = c.paid ? quillory::Functions::GetCurrencyFormat(c.left) : "-";

    EXPECT_EQ(hub->BuyForPrice(c.price), c.paid);
    EXPECT_EQ(static_cast<int>(hub->data.coins), c.left);
    // The bar moves to its new amount over several frames; two beyond COUNT_UP_STEPS let it
    // finish.
    StepFrames(quillory::UiMainBar::COUNT_UP_STEPS + 2);
    EXPECT_EQ(BarCoins(), shown);

    EXPECT_EQ(hub->UnlockForBlueprints(c.price), c.paid);
    EXPECT_EQ(static_cast<int>(hub->data.blueprints), c.left);
    StepFrames(quillory::UiMainBar::COUNT_UP_STEPS + 2);
    EXPECT_EQ(BarBlueprints(), shown);
}

// A price of 0 counts as paid and has the bar written, even with an empty wallet. A price of -10
// is refused, since subtracting it would raise 50 to 60.
INSTANTIATE_TEST_SUITE_P(Cases, PaymentTest,
                         ::testing::Values(PaymentCase{"OneShort", 99, 100, false, 99},
                                           PaymentCase{"Exact", 100, 100, true, 0},
                                           PaymentCase{"Plenty", 250, 100, true, 150},
                                           PaymentCase{"Free", 0, 0, true, 0},
                                           PaymentCase{"NegativePriceIsNoPayment", 50, -10, false, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WalletTest, APaymentInARoundRefreshesTheHudWallet) {
    EnterRound();
    hub->data.coins = 500;
    // 500 - 200 leaves 300, which does not cover 400, so the second call takes nothing and asks
    // for no refresh.
    EXPECT_TRUE(hub->BuyForPrice(200));
    EXPECT_FALSE(hub->BuyForPrice(400));
    EXPECT_EQ(gui.walletRefreshes, 1);
    EXPECT_EQ(static_cast<int>(hub->data.coins), 300);
}

// ---- which display a change refreshes

TEST_F(WalletTest, ChangesRefreshTheMenuTopBar) {
    EnterMenu();
    hub->data.coins = 10;
    hub->data.blueprints = 0;
    MarkBar();
    hub->AddCoins(5);
    hub->AddBlueprint(2);
    StepFrames(quillory::UiMainBar::COUNT_UP_STEPS + 2);
    EXPECT_EQ(BarCoins(), "15");
    EXPECT_EQ(BarBlueprints(), "2");
    EXPECT_EQ(BarBattery(), "-") << "the wallet leaves the batteries alone";

    SetBattery(3, 8);
    // The changes run in order on one store that starts at 3 of 8: the bar shows 4 / 8, then 4 /
    // 9, then 5 / 9. The battery text is checked right after the call, with no frames in between
    // as for coins.
    const std::vector<std::function<void()>> batteryChanges = {
        [&] { hub->AddBattery(1, false); },
        [&] { hub->IncreaseBatteryCapacity(1); },
        [&] {
            hub->data.batteryRefillTime = Now();
            hub->UpdateBatteryRefill();
        },
    };
    for (size_t i = 0; i < batteryChanges.size(); ++i) {
        SCOPED_TRACE(i);
        MarkBar();
        batteryChanges[i]();
        EXPECT_EQ(BarBattery(), std::to_string(Battery()) + " / " + std::to_string(hub->data.maxBattery));
    }
    EXPECT_EQ(BarBattery(), "5 / 9");
}

TEST_F(WalletTest, AMenuHubLeftDisabledNoLongerRefreshesItsTopBar) {
    quillory::UiManagerMenu* menu = EnterMenu();
    menu->enabled = false;
    MarkBar();
    hub->AddCoins(5);
    hub->AddBlueprint(2);
    hub->AddBattery(1, false);
    StepFrames(quillory::UiMainBar::COUNT_UP_STEPS + 2);
    // Three marks in a row: none of the three texts was written.
    EXPECT_EQ(BarCoins() + BarBlueprints() + BarBattery(), "---");

    menu->enabled = true;
    hub->AddCoins(5);
    StepFrames(quillory::UiMainBar::COUNT_UP_STEPS + 2);
    // The total includes the 5 coins added while the menu was disabled, so the bar catches up with
    // them.
    EXPECT_EQ(BarCoins(), quillory::Functions::GetCurrencyFormat(hub->data.coins))
        << "enabled again, it follows the wallet again";
}

TEST_F(WalletTest, BatteryChangesInARoundGoToTheHud) {
    EnterRound();
    SetBattery(3, 8);
    hub->AddBattery(1, true);
    hub->IncreaseBatteryCapacity(1);
    hub->data.batteryRefillTime = Now();
    hub->UpdateBatteryRefill();
    hub->AddCoins(5);
    // One refresh for each of the three battery calls; AddCoins adds to neither counter.
    EXPECT_EQ(gui.batteryRefreshes, 3);
    EXPECT_EQ(gui.walletRefreshes, 0) << "gains in a round are counted by the round itself";
}

TEST_F(WalletTest, AddedBatteriesShowInTheLocalLobby) {
    quillory::LocalLobbyController* lobby = EnterLobby();
    ASSERT_NE(lobby, nullptr);
    SetBattery(3, 8);
    hub->AddBattery(2, false);
    EXPECT_EQ(lobby->batteryText, "5 / 8");
}

TEST_F(WalletTest, AHudLeftOverOutsideARoundIsNotTouched) {
    // The HUD is registered but no round is entered, so a test for a registered gui alone would
    // let the refreshes through.
    quillory::GuiManager::SetGui(&gui);
    SetBattery(3, 8);
    hub->AddBattery(1, false);
    // Makes sure the payment on the next line is covered.
    hub->AddCoins(1);
    EXPECT_TRUE(hub->BuyForPrice(1));
    EXPECT_EQ(gui.batteryRefreshes + gui.walletRefreshes, 0);
}

// ---- the day-long coin bonus

// The day number counts whole days from 1970-01-01 00:00 UTC read in local time (the hub's
// epochTime) to now in UTC, the reckoning the daily bonus shares: in a zone d east of UTC the number
// turns at 00:00 UTC plus d.
struct ZoneCase {
    const char* name;
    int offsetMinutes;
};

class CoinBonusTest : public RulesFixture, public ::testing::WithParamInterface<ZoneCase> {
protected:
    void SetUp() override {
        // Set before StartGame, so the hub starts with the zone already in place.
        clock.SetLocalOffset(Offset());
        StartGame();
    }

    TimeSpan Offset() const { return TimeSpan(0, GetParam().offsetMinutes, 0); }
    // The turn of the day number after the start of the test.
    engine::DateTime Turn() const {
        // With an offset of 60 minutes the turn is at 01:00 UTC, with -300 at 19:00 UTC of the day
        // before. A turn that is not after the start is moved on by one day.
        const engine::DateTime turn = engine::DateTime(2026, 3, 10, engine::DateTimeKind::Utc) + Offset();
        return turn > kStart ? turn : turn + TimeSpan(1, 0, 0, 0);
    }

    int PickUp(int value) const {
        // The extra coins are rounded down: 5 coins at 0.2 give 1 more, so 6, and without a bonus
        // the 5 stay 5.
        return value +
               static_cast<int>(std::floor(static_cast<float>(value) * hub->GetCoinBonusPercentage()));
    }
};

TEST_P(CoinBonusTest, HoldsForTheRestOfTheDayOfItsGrant) {
    // One day before a turn is itself a turn, so the grant falls on the first moment of its day.
    clock.SetUtcNow(Turn() - TimeSpan(1, 0, 0, 0));
    hub->SetPercentualCoinBonus(20);
    EXPECT_FLOAT_EQ(hub->GetCoinBonusPercentage(), 0.2f);

    clock.SetUtcNow(Turn() - TimeSpan(0, 0, 1));
    hub->UpdateCoinBonus();
    EXPECT_TRUE(hub->isCoinBonusAvailable);
    EXPECT_EQ(PickUp(5), 6);

    // Lands exactly on the turn, which already belongs to the next day.
    clock.Advance(TimeSpan(0, 0, 1));
    hub->UpdateCoinBonus();
    EXPECT_FALSE(hub->isCoinBonusAvailable);
    EXPECT_EQ(static_cast<int>(hub->data.bonusCoinsPercentage), 0);
    EXPECT_EQ(static_cast<int>(hub->data.bonusCoinsDate), 0);
    EXPECT_EQ(PickUp(5), 5);
}

TEST_P(CoinBonusTest, AGrantOneSecondBeforeTheTurnEndsAtTheTurn) {
    // The bonus is tied to the day number and not to 24 hours, so this grant lasts one second.
    clock.SetUtcNow(Turn() - TimeSpan(0, 0, 1));
    hub->SetPercentualCoinBonus(30);
    hub->UpdateCoinBonus();
    EXPECT_TRUE(hub->isCoinBonusAvailable);
    clock.Advance(TimeSpan(0, 0, 1));
    hub->UpdateCoinBonus();
    EXPECT_FLOAT_EQ(hub->GetCoinBonusPercentage(), 0.0f);
}

TEST_P(CoinBonusTest, TheHubClearsAnExpiredBonusOnTheFirstFrameOfTheNextDay) {
    clock.SetUtcNow(Turn() - TimeSpan(2, 0, 0));
    hub->SetPercentualCoinBonus(20);
    // Lets the hub's own frame do the check, as this test never calls UpdateCoinBonus.
    StepFrames(1);
    EXPECT_FLOAT_EQ(hub->GetCoinBonusPercentage(), 0.2f);
    clock.SetUtcNow(Turn() + TimeSpan(0, 0, 1));
    StepFrames(1);
    EXPECT_FLOAT_EQ(hub->GetCoinBonusPercentage(), 0.0f);
}

// 570 minutes are nine and a half hours, so that turn is off the full hour; -300 puts the turn
// before midnight UTC.
INSTANTIATE_TEST_SUITE_P(Zones, CoinBonusTest,
                         ::testing::Values(ZoneCase{"Utc", 0}, ZoneCase{"OneHourEast", 60},
                                           ZoneCase{"FiveHoursWest", -300}, ZoneCase{"HalfHourZone", 570}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace rules_tests
