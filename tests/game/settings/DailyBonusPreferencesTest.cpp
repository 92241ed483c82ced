// The daily bonus as a player meets it in the menu: the streak across day boundaries (two hours
// east of UTC, where the day number turns at 02:00 UTC), the claim and what it grants, the
// alternatives of a second pass, and the five day slots of the popup.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "tests/game/settings/ProgressFixture.h"

#include <functional>
#include <limits>
#include <optional>

namespace progress_tests {
namespace {

using engine::TimeSpan;
using quillory::DailyBonusPreferences;
using quillory::PopupType;
using quillory::Rewards;

// The bonus runs in two steps that the cases drive by hand: CheckDailyBonus decides whether a
// reward is due and queues the popup, GiveReward pays it and moves the streak on. The expectations
// compare the live streak in bonus, the record in hub->data and the queue in popups.
class DailyBonusTest : public ProgressFixture {
protected:
    // Counts entries instead of asking whether one is queued, so a popup queued twice shows up as
    // 2.
    int QueuedBonusPopups() const {
        return static_cast<int>(
            std::count_if(popups->popupPool.begin(), popups->popupPool.end(),
                          [](const auto& r) { return r.popupType == PopupType::DailyBonus; }));
    }
    // The player opens the menu, sees the popup and takes the bonus.
    void ClaimToday() {
        // The check has to come before the claim, because it is what sets isAvailableToday for the
        // present clock.
        bonus->CheckDailyBonus();
        // A failed ASSERT leaves this helper but not the calling test, which then goes on with a
        // reward that was not taken.
        ASSERT_TRUE(bonus->isAvailableToday);
        bonus->GiveReward();
        // Emptied by hand so that a later QueuedBonusPopups counts what the next check queued and
        // not this day's popup.
        popups->popupPool.clear();
    }
    // Claims day after day until the streak stands at `day`.
    void ReachDay(int day) {
        // The clock moves after the claim, so on return it stands one day past the last claim with
        // the next reward still open. From a fresh streak, ReachDay(6) claims table days 0 to 5
        // and leaves currentDay at 6.
        for (int i = 0; i < day; ++i) {
            ClaimToday();
            Advance(TimeSpan(1, 0, 0, 0));
        }
    }
};

TEST_F(DailyBonusTest, FirstMenuVisitOffersTheFirstDay) {
    StartGame();
    bonus->CheckDailyBonus();
    EXPECT_TRUE(bonus->isAvailableToday);
    // currentDay is a zero-based index into the table: 0 is the first day, still to be claimed.
    EXPECT_EQ(bonus->currentDay, 0);
    EXPECT_EQ(QueuedBonusPopups(), 1);
    // Every screen switch checks again; the queue holds the popup once.
    bonus->CheckDailyBonus();
    EXPECT_EQ(QueuedBonusPopups(), 1);
}

// claimAt is the time of the second of two claims and checkAt the time of the check that follows.
// The expected currentDay is 2 when the streak survives and 0 when it restarts.
struct StreakCase {
    const char* name;
    engine::DateTime claimAt;
    engine::DateTime checkAt;
    bool available;
    int currentDay;
};

TEST_F(DailyBonusTest, StreakAcrossDayBoundaries) {
    const engine::DateTime turn = kNextDayTurn;
    // A TimeSpan of three numbers is hours, minutes, seconds; with four, days come first. The turn
    // is 04:00 local time, so local midnight is four hours before it: the third case claims at
    // 23:30 and checks at 00:30 local time, both within one day number. In the fourth, one second
    // before the turn to a day and a second after it skips a whole day number.
    const std::vector<StreakCase> cases = {
        {"one second before the turn, then one after: the next day is due", turn - TimeSpan(0, 0, 1),
         turn + TimeSpan(0, 0, 1), true, 2},
        {"later the same day number: nothing due", turn - TimeSpan(23, 59, 0), turn - TimeSpan(0, 0, 1),
         false, 2},
        {"local midnight is no turn here", turn - TimeSpan(4, 30, 0), turn - TimeSpan(3, 30, 0), false, 2},
        {"two day numbers later: the streak starts again", turn - TimeSpan(0, 0, 1),
         turn + TimeSpan(1, 0, 0, 1), true, 0},
        {"the clock set back a day: the streak starts again", turn + TimeSpan(1, 0, 0),
         turn - TimeSpan(1, 0, 0, 0), true, 0},
    };
    StartGame();
    for (const StreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One started game serves the whole list, so the live streak and the stored one both go
        // back to zero; a streak left from the case before would shift the expected day.
        bonus->lastDayTaken = 0;
        bonus->currentDay = 0;
        hub->data.dailyBonus = {};
        // The streak stands at day 1 before the claim of the case.
        SetNow(c.claimAt - TimeSpan(1, 0, 0, 0));
        // Two claims one day apart take currentDay from 0 to 1 and then to 2, so a kept streak (2)
        // can be told from a restarted one (0).
        ClaimToday();
        SetNow(c.claimAt);
        ClaimToday();
        // Raised by hand so that the check has something to clear: it must drop on a restart and
        // stay up when the streak goes on.
        hub->data.isLastDailyBonusNotified = true;

        SetNow(c.checkAt);
        bonus->CheckDailyBonus();
        EXPECT_EQ(bonus->isAvailableToday, c.available);
        EXPECT_EQ(bonus->currentDay, c.currentDay);
        // ClaimToday emptied the queue, so whatever is counted here was queued by this one check.
        EXPECT_EQ(QueuedBonusPopups(), c.available ? 1 : 0);
        // A restarted streak lets the coin-bonus notification be scheduled again.
        EXPECT_EQ(hub->data.isLastDailyBonusNotified, c.currentDay != 0);
        popups->popupPool.clear();
    }
}

// The first claim clears isAvailableToday, and that flag is what makes the second press harmless:
// one payment of 100, one step of the streak, one saved record.
TEST_F(DailyBonusTest, ASecondClaimPaysNothing) {
    StartGame();
    bonus->CheckDailyBonus();
    const int coins = hub->data.coins;
    bonus->GiveReward();
    // The popup's fade-out lets the button be pressed again.
    bonus->GiveReward();
    EXPECT_EQ(hub->data.coins, coins + 100);
    EXPECT_EQ(bonus->currentDay, 1);
    EXPECT_FALSE(bonus->isAvailableToday);
    // The claim was saved, with the highest day reached.
    EXPECT_EQ(hub->data.dailyBonus.currentDay, 1);
    EXPECT_EQ(hub->data.dailyBonus.maxDayReached, 1);
    EXPECT_EQ(hub->data.dailyBonus.lastDayTaken, bonus->lastDayTaken);
    // Guards the comparison above it, which would also hold if neither the live value nor the
    // record had been written.
    EXPECT_NE(bonus->lastDayTaken, 0);
}

TEST_F(DailyBonusTest, TheLastDayRepeats) {
    StartGame();
    ReachDay(6);
    ClaimToday();
    // Claiming index 6, the last of seven, leaves the streak one past the table. It stays at 7
    // until a check runs, and the next day's check brings it back to 6.
    EXPECT_EQ(bonus->currentDay, 7);
    Advance(TimeSpan(1, 0, 0, 0));
    bonus->CheckDailyBonus();
    EXPECT_TRUE(bonus->isAvailableToday);
    EXPECT_EQ(bonus->currentDay, 6);
    // Day 6 was reached before, so its alternative is offered from now on.
    const int coins = hub->data.coins;
    bonus->GiveReward();
    // The claim at index 6 raised maxDayReached to 7, which is above 6, so the second visit pays
    // the day's alternative of 500 coins in place of the car.
    EXPECT_EQ(hub->data.coins, coins + 500);
}

// One table entry and its effect: read picks the number to watch, change is how far the claim
// moves it, and an empty sound means the day is silent.
struct GrantCase {
    const char* name;
    std::string day;
    std::function<int(const quillory::GameSettings&)> read;
    int change;
    std::optional<MusicManager::SoundType> sound;
};

int BoughtCars(const quillory::GameSettings& hub) {
    return static_cast<int>(
        std::count(hub.data.cars.begin(), hub.data.cars.end(), quillory::CarState::bought));
}

TEST_F(DailyBonusTest, EachKindGrantsWhatItSays) {
    using quillory::GameSettings;
    using Sound = MusicManager::SoundType;
    const std::vector<GrantCase> cases = {
        {"coins, cut to a whole number", Day("Coins", 120.9f),
         [](const GameSettings& h) { return static_cast<int>(h.data.coins); }, 120, Sound::BuyCoins},
        {"free saves", Day("FreeSave", 2),
         [](const GameSettings& h) { return static_cast<int>(h.data.freeSaves); }, 2, Sound::BuyBatts},
        {"batteries, not over the maximum", Day("EnergyRefill", 3),
         [](const GameSettings& h) { return static_cast<int>(h.data.battery); }, 1, Sound::BuyBatts},
        {"a battery slot", Day("EnergyIncrease", 1),
         [](const GameSettings& h) { return static_cast<int>(h.data.maxBattery); }, 1, Sound::BuyBatts},
        {"a coin bonus", Day("PercentualCoinBonus", 20),
         [](const GameSettings& h) { return static_cast<int>(h.data.bonusCoinsPercentage); }, 20,
         Sound::BuyCoins},
        {"blueprints", Day("Blueprint", 3),
         [](const GameSettings& h) { return static_cast<int>(h.data.blueprints); }, 3, std::nullopt},
        {"a free car, given and selected", Day("FreeCar", 3),
         [](const GameSettings& h) {
             // Folds both conditions into one number, so a change from 0 to 1 needs the car to be
             // bought and also selected.
             return h.data.cars[3] == quillory::CarState::bought && h.data.selectedCarIndex == 3 ? 1 : 0;
         },
         1, Sound::BuyCar},
        {"the next car of the order", Day("UnlockCarPrice", 0), BoughtCars, 1, Sound::BuyCar},
        {"a car that does not exist is ignored", Day("FreeCar", 99), BoughtCars, 0, Sound::BuyCar},
        {"a map grants nothing here", Day("UnlockMap", 1),
         [](const GameSettings& h) { return static_cast<int>(h.data.coins); }, 0, std::nullopt},
    };
    std::vector<std::string> days;
    for (const GrantCase& c : cases) {
        days.push_back(c.day);
    }
    // The entries are laid out as consecutive days of one table, so the index of a case is also
    // its day.
    StartGame(ChainTable({}), BonusTable(days, {}));
    for (size_t i = 0; i < cases.size(); ++i) {
        const GrantCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const int day = static_cast<int>(i);
        // Set to one below the maximum for each case, so a refill of 3 has room for 1. It has to
        // be worked out again each time because the battery slot case raises maxBattery.
        hub->data.battery = static_cast<int>(hub->data.maxBattery) - 1;
        // The streak and the flag are set directly, which lets ten kinds be claimed in one game
        // without moving the clock or running a check.
        bonus->currentDay = day;
        bonus->isAvailableToday = true;
        const int before = c.read(*hub);
        bonus->GiveReward();
        EXPECT_EQ(c.read(*hub), before + c.change);
        // The streak moves on even when the entry grants nothing, as with car 99 or the map.
        EXPECT_EQ(bonus->currentDay, day + 1);
        // The popup plays the sound of the day it showed.
        engine::AudioPlayLog::Clear();
        // The claim has moved the streak to day + 1, so it is put back before asking for the sound
        // of the day just paid.
        bonus->currentDay = day;
        bonus->PlayRewardSound();
        // The total is compared first, so an extra sound beside the expected one fails as well.
        EXPECT_EQ(SoundsPlayed(), c.sound ? 1 : 0);
        if (c.sound) {
            EXPECT_EQ(Played(*c.sound), 1);
        }
    }
}

struct AlternativeCase {
    const char* name;
    int maxDayReached;
    bool ownsCar;
    bool justLooking;
    int day;
    Rewards reward;
    float value;
};

TEST_F(DailyBonusTest, AlternativesOnTheSecondPassAndForAnOwnedCar) {
    StartGame();
    // The alternative applies when maxDayReached is above the day asked for. While looking, that
    // bound is one lower: with maxDayReached 1, day 0 gives 150 coins normally but its own 100
    // when looking. A day without an alternative keeps its own reward, and an owned car forces the
    // alternative whatever the pass.
    const std::vector<AlternativeCase> cases = {
        {"first pass: the day's own reward", 0, false, false, 0, Rewards::Coins, 100},
        {"second pass: the alternative", 7, false, false, 0, Rewards::Coins, 150},
        {"no alternative for the day: its own", 7, false, false, 1, Rewards::FreeSave, 2},
        {"a day below the highest reached: the alternative", 1, false, false, 0, Rewards::Coins, 150},
        {"looking shifts the pass by one day", 1, false, true, 0, Rewards::Coins, 100},
        {"the highest day reached itself: its own", 6, false, false, 6, Rewards::FreeCar, 2},
        {"a free car not owned", 0, false, false, 6, Rewards::FreeCar, 2},
        {"a free car already owned, even on the first pass", 0, true, false, 6, Rewards::Coins, 500},
        {"before the table", 7, false, false, -1, Rewards::none, 0},
        {"past the table", 7, false, false, 7, Rewards::none, 0},
    };
    for (const AlternativeCase& c : cases) {
        SCOPED_TRACE(c.name);
        hub->data.dailyBonus.maxDayReached = c.maxDayReached;
        // Car 2 is the one that day 6 gives away, so its state decides between the car and the 500
        // coins.
        hub->data.cars[2] = c.ownsCar ? quillory::CarState::bought : quillory::CarState::locked;
        bonus->justLooking = c.justLooking;
        const DailyBonusPreferences::DailyBonusData data = bonus->GetRewardData(c.day);
        EXPECT_EQ(data.reward, c.reward);
        EXPECT_EQ(data.value, c.value);
    }
}

struct SlotCase {
    const char* name;
    int currentDay;
    bool justLooking;
    int firstDay;
    int tintedSlot;
};

// While the day is inside the table, the window of five starts two days before it and is held
// between 0 and 2, so the day sits in the middle slot except near the ends. Day 4 starts at 2 and
// tints slot 2; day 6 also starts at 2 and tints slot 4. Looking shows the day before: 4 counts as
// 3, so the window starts at 1.
TEST_F(DailyBonusTest, DaySlotsShowTheWindowAndTintTheDay) {
    ScopedTerms terms({{"COINS", "Coins"},
                       {"FREE SAVES", "{0} free saves"},
                       {"FREE SAVE", "{0} free save"},
                       {"BATTERY SLOT", "Battery slot"},
                       {"PERCENT COINS BONUS", "{0}% coin bonus"},
                       {"FREE CAR", "Free car"},
                       {"BLUEPRINTS PLURAL", "{0} blueprints"},
                       {"BLUEPRINT SINGULAR", "{0} blueprint"}});
    StartGame();
    // Indexed by table day and not by slot. The window starts at day 2 at the latest, so the fifth
    // slot reads entry 6, the last one.
    const std::vector<std::string> texts = {"100 \nCoins",    "2 free saves", "", "+1 \nBattery slot",
                                            "20% coin bonus", "3 blueprints", ""};
    const std::vector<SlotCase> cases = {
        {"the first day", 0, false, 0, 0},
        {"in the middle of the table", 4, false, 2, 2},
        {"the last day", 6, false, 2, 4},
        {"looking after a claim", 4, true, 1, 2},
        {"looking after the first claim", 1, true, 0, 0},
        // Claimed on the last day, before the next check brings the streak back to it.
        {"past the last day", 7, false, 2, 3},
        {"looking past the last day", 7, true, 1, 2},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        bonus->currentDay = c.currentDay;
        bonus->justLooking = c.justLooking;
        bonus->SetVisualData();
        for (int i = 0; i < DailyBonusPreferences::DAY_SLOTS; ++i) {
            SCOPED_TRACE(i);
            const DailyBonusPreferences::DaySlot& slot = bonus->daySlots[i];
            const int day = c.firstDay + i;
            EXPECT_EQ(slot.day, day);
            EXPECT_EQ(slot.text, texts[day]);
            EXPECT_EQ(slot.tint,
                      i == c.tintedSlot ? DailyBonusPreferences::CURRENT_DAY_TINT : engine::Color::white);
            const bool freeCar = day == 6;
            EXPECT_EQ(slot.freeShown, freeCar);
            EXPECT_EQ(slot.bouncing, freeCar);
            // Only the free car's picture is wider than the slot.
            const float scale = freeCar ? 217.0f / 260.0f : 1.0f;
            // Width and height share one factor, about 0.835, so the picture keeps its
            // proportions.
            EXPECT_FLOAT_EQ(slot.imageScale.x, scale);
            EXPECT_FLOAT_EQ(slot.imageScale.y, scale);
            EXPECT_FLOAT_EQ(slot.imageScale.z, 1.0f);
            // The popup's objects follow.
            engine::Transform* object = bonus->daysTransforms[i];
            ASSERT_NE(object, nullptr);
            // Object names count from 1 while slots count from 0: slot 0 is "Day1".
            EXPECT_EQ(object->gameObject->name, "Day" + std::to_string(i + 1));
            EXPECT_EQ(object->Find("Free")->gameObject->activeSelf(), freeCar);
            EXPECT_FLOAT_EQ(object->Find("RewardImage")->localScale().x, scale);
        }
    }
}

TEST_F(DailyBonusTest, StreakDaysAtTheIntLimitsNeitherOverflowNorStick) {
    constexpr int kMax = std::numeric_limits<int32_t>::max();
    StartGame();
    // A claim on a streak day at the limit (a hand-made record) stays at the limit.
    bonus->currentDay = kMax;
    // Opened by hand, because a check would bring the streak back into the table before the claim
    // could meet the limit.
    bonus->isAvailableToday = true;
    bonus->GiveReward();
    EXPECT_EQ(bonus->currentDay, kMax);
    EXPECT_EQ(hub->data.dailyBonus.maxDayReached, kMax);
    // The slots can be filled for looking at any day, and the lowest maxDayReached is no fault.
    hub->data.dailyBonus.maxDayReached = std::numeric_limits<int32_t>::min();
    // Looking works one day lower, and the lowest int has no value below it, so this pairs the
    // flag with the worst possible record.
    bonus->justLooking = true;
    bonus->SetVisualData();
    EXPECT_EQ(bonus->daySlots[0].day, 1);
    EXPECT_FLOAT_EQ(bonus->GetRewardData(0).value, 100.0f) << "no alternative before a day is reached";
    // The next check brings the streak back into the table.
    bonus->justLooking = false;
    bonus->CheckDailyBonus();
    // Only the bound is asserted: whichever day the check settles on, it must be a usable index
    // into the seven days.
    EXPECT_LT(bonus->currentDay, 7);
}

TEST_F(DailyBonusTest, DamagedStreakDayStartsAgain) {
    StartGame();
    hub->data.dailyBonus.currentDay = -3;
    hub->data.dailyBonus.lastDayTaken = 12345;
    bonus->Load();
    // A negative day cannot index the table, so Load drops the whole streak: the last claim's day
    // goes to 0 together with currentDay, leaving the state of a player who has not claimed yet.
    EXPECT_EQ(bonus->currentDay, 0);
    EXPECT_EQ(bonus->lastDayTaken, 0);
    bonus->CheckDailyBonus();
    EXPECT_TRUE(bonus->isAvailableToday);
    // A valid streak loads as it is.
    hub->data.dailyBonus = {4000, 3, 5};
    // Load takes the stored values over without judging the date; whether day 4000 is still recent
    // enough is left to the check.
    bonus->Load();
    EXPECT_EQ(bonus->currentDay, 3);
    EXPECT_EQ(bonus->lastDayTaken, 4000);
}

} // namespace
} // namespace progress_tests
