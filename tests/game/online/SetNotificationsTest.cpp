// The local notifications the hub schedules when the game goes to the background: tomorrow's daily
// bonus, the moment the batteries are full again, and the progress hints.
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "game/online/MultiplayerData.h"
#include "game/online/NotificationPlanner.h"
#include "game/settings/SaveRecordStore.h"
#include "tests/game/online/OnlineFixture.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace online_tests {
namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::LocalNotification;
using engine::LocalNotifications;
using engine::TimeSpan;
using quillory::CarState;

// Notifications are looked up by their exact text, so these constants must match what the planner
// writes, letter for letter.
constexpr const char* kBatteryFull = "You got the power! Battery fully charged.";
constexpr const char* kCoinsDay = "Grab your pocket money to enjoy the day!";
constexpr const char* kCoinBonusDay = "What a lovely day! 50% coin bonus every round.";

// Drives the planner against the scene and clock of OnlineFixture. The helpers put batteries, cars
// and distance into a known state, and each test then compares the resulting schedule by text,
// time and id. The ids follow from what else is scheduled, so a test has to settle the other
// sources before it can expect a certain number.
class SetNotificationsTest : public OnlineFixture {
protected:
    // Calls the planner directly, without sending the application to the background. Calling it
    // again within one test is expected to replace the earlier schedule, which the repeated size
    // checks below rely on.
    std::vector<LocalNotification> Schedule() {
        quillory::NotificationPlanner::SetNotifications(*hub);
        return LocalNotifications::Scheduled();
    }

    // The result points into the list passed in, so the caller must keep that list in a variable
    // for as long as it uses the pointer. Null means that no entry has this text.
    static const LocalNotification* Find(const std::vector<LocalNotification>& list,
                                         const std::string& text) {
        auto it = std::find_if(list.begin(), list.end(),
                               [&text](const LocalNotification& n) { return n.text == text; });
        return it == list.end() ? nullptr : &*it;
    }

    // A negative dueInSeconds puts the refill in the past, as when a battery has become due but
    // has not been credited yet.
    void SetBattery(int battery, int maxBattery, int dueInSeconds) {
        hub->data.maxBattery = maxBattery;
        hub->data.battery = battery;
        hub->data.batteryRefillTime = Now().AddSeconds(dueInSeconds);
    }

    // Sets the cars at index 1 and 2; the one at index 0 keeps the state the fixture gave it.
    void SetCars(CarState second, CarState third) {
        cars->carSettings[1].state = second;
        cars->carSettings[2].state = third;
    }

    // The reward text is taken from the chain itself, so the expected hint follows the settings of
    // its entry at index 1.
    std::string UpgradeHint(int meters) const {
        return "You're only " + std::to_string(meters) + " meters from your destination - " +
               chain->achievementSettings[1].GetRewardString();
    }
};

TEST_F(SetNotificationsTest, TheDailyBonusOfTheCurrentDayIsAnnouncedAtTenUtcTomorrow) {
    // Day 2 is left out of the table because its announcement also depends on a flag in the
    // record; it has a test of its own below.
    const struct {
        int currentDay;
        const char* text; // nullptr: the day's reward has no notification
    } cases[] = {
        {0, kCoinsDay},
        {1, "Free +1 battery slot to energize your day. Come and get it"},
        {3, "A Quillorish new ride magically unlocked today. Check it out"},
        {4, "Out of the blue, free blueprint for you."},
        {5, nullptr},
        // Claimed past the last day: the next check offers the last day, 500 coins, again.
        {7, kCoinsDay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.currentDay);
        bonus->currentDay = c.currentDay;
        auto scheduled = Schedule();
        // Holds for day 5 as well: something else must be scheduled, so the missing bonus there
        // cannot be explained by a planner that did nothing.
        ASSERT_FALSE(scheduled.empty());
        const DateTime tomorrowAtTen(2026, 3, 11, 10, 0, 0, DateTimeKind::Utc);
        // Searching by time and not by text lets the day without a text prove that nothing
        // whatever fires at that hour.
        auto atTen = std::find_if(scheduled.begin(), scheduled.end(),
                                  [&](const LocalNotification& n) { return n.fireTime == tomorrowAtTen; });
        if (!c.text) {
            EXPECT_EQ(atTen, scheduled.end());
            continue;
        }
        ASSERT_NE(atTen, scheduled.end());
        EXPECT_EQ(atTen->text, c.text);
        // The daily bonus comes first in the schedule and so takes the first id.
        EXPECT_EQ(atTen->id, 0);
        EXPECT_EQ(atTen->channel, "qy_channel");
        EXPECT_EQ(atTen->title, "Quillory");
    }
}

TEST_F(SetNotificationsTest, TheNextUtcDayRollsOverMonthAndYearEnds) {
    // The target is ten o'clock on the next UTC date, not the next time the clock shows ten. At
    // 00:05 on 28 February that hour is still ahead on the same day, yet the expected time is 1
    // March, as 2026 is not a leap year.
    const struct {
        DateTime now;
        DateTime expected;
    } cases[] = {
        {DateTime(2026, 12, 31, 23, 30, 0, DateTimeKind::Utc),
         DateTime(2027, 1, 1, 10, 0, 0, DateTimeKind::Utc)},
        {DateTime(2026, 2, 28, 0, 5, 0, DateTimeKind::Utc),
         DateTime(2026, 3, 1, 10, 0, 0, DateTimeKind::Utc)},
        // Local time is already the next day; the UTC date is what counts.
        {DateTime(2026, 4, 30, 23, 10, 0, DateTimeKind::Utc),
         DateTime(2026, 5, 1, 10, 0, 0, DateTimeKind::Utc)},
    };
    bonus->currentDay = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.now));
        clock.SetUtcNow(c.now);
        // Kept in a variable because daily points into it.
        const auto scheduled = Schedule();
        const LocalNotification* daily = Find(scheduled, kCoinsDay);
        ASSERT_NE(daily, nullptr);
        EXPECT_EQ(daily->fireTime, c.expected);
    }
}

TEST_F(SetNotificationsTest, TheCoinBonusDayIsAnnouncedOnlyOncePerRecord) {
    // Day 2 is the coin bonus day, the one whose announcement is tied to isLastDailyBonusNotified.
    bonus->currentDay = 2;
    // Going to the background schedules, then saves the record with the flag.
    Engine().SendApplicationPause(true);
    auto first = LocalNotifications::Scheduled();
    const LocalNotification* announced = Find(first, kCoinBonusDay);
    ASSERT_NE(announced, nullptr);
    EXPECT_EQ(announced->id, 0);
    EXPECT_EQ(announced->fireTime, DateTime(2026, 3, 11, 10, 0, 0, DateTimeKind::Utc));
    EXPECT_TRUE(hub->data.isLastDailyBonusNotified);
    // Reading the record back from the store shows that the flag was set before the save. With the
    // order reversed, the flag would be true in memory but false here, and a restart would
    // announce the day again.
    auto stored = quillory::SaveRecordStore(hub->Store()).Read();
    ASSERT_TRUE(stored.ok());
    EXPECT_TRUE(stored.value().data.isLastDailyBonusNotified);

    // Coming back and leaving once more runs the planner a second time, now with the flag set.
    Engine().SendApplicationPause(false);
    Engine().SendApplicationPause(true);
    auto second = LocalNotifications::Scheduled();
    EXPECT_EQ(Find(second, kCoinBonusDay), nullptr);
    // Looking for the hour as well as the text makes sure that no other daily message has taken
    // the place of the suppressed one.
    EXPECT_TRUE(std::none_of(second.begin(), second.end(), [](const LocalNotification& n) {
        return n.fireTime == DateTime(2026, 3, 11, 10, 0, 0, DateTimeKind::Utc);
    }));
    // Other days are still announced.
    bonus->currentDay = 0;
    const auto third = Schedule();
    EXPECT_NE(Find(third, kCoinsDay), nullptr);
}

TEST_F(SetNotificationsTest, TheBatteryNotificationFiresWhenTheBatteriesAreFullAgain) {
    // The first missing battery arrives when the refill is due and each further one 20 minutes
    // later. With 0 of 5 and 420 seconds to go that is 7 + 4 * 20 = 87 minutes, with 2 of 5 it is
    // 7 + 2 * 20 = 47. An overdue refill counts as arriving now: 3 of 5 at -600 seconds gives 0 +
    // 20 = 20 minutes, not 10. Full, overfull and unlimited batteries give no notification.
    const struct {
        int battery;
        int maxBattery;
        bool unlimited;
        int dueInSeconds;
        int fullInMinutes; // -1: no battery notification
    } cases[] = {
        {5, 5, false, 0, -1},  {6, 5, false, 0, -1},   {0, 5, true, 420, -1},   {0, 5, false, 420, 87},
        {4, 5, false, 420, 7}, {2, 5, false, 420, 47}, {3, 5, false, -600, 20},
    };
    // Day 0 has a text, so the daily bonus takes id 0 and the battery is expected at id 1.
    bonus->currentDay = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.battery << " of " << c.maxBattery << (c.unlimited ? " unlimited" : ""));
        SetBattery(c.battery, c.maxBattery, c.dueInSeconds);
        hub->data.unlimitedBatteries = c.unlimited;
        auto scheduled = Schedule();
        const LocalNotification* battery = Find(scheduled, kBatteryFull);
        if (c.fullInMinutes < 0) {
            // Also the one an earlier call scheduled is gone.
            EXPECT_EQ(battery, nullptr);
            continue;
        }
        ASSERT_NE(battery, nullptr);
        EXPECT_EQ(battery->fireTime, Now().AddMinutes(c.fullInMinutes));
        EXPECT_EQ(battery->id, 1);
    }
}

TEST_F(SetNotificationsTest, HintsFollowTwoDaysApartInShuffledOrder) {
    // These values make each of the three hints due: 500 meters are missing to the upgrade at
    // 1500, 10 - 3 = 7 blueprints to the early-access car, and 5000 - 2000 = 3000 coins to the
    // unlocked one.
    hub->data.totalMetersTraveled = 1000;
    hub->data.blueprints = 3;
    hub->data.coins = 2000;
    SetCars(CarState::unlocked, CarState::earlyAccess);
    SetBattery(0, 5, 420);
    bonus->currentDay = 0;
    // The order in which the hints are built before the shuffle; the checks on built[k] depend on
    // it.
    const std::vector<std::string> built = {
        UpgradeHint(500), "If you get 7 more blueprints, you'll unlock a new ride!",
        "Just 3000 more coins to get that new car that will change everything!"};
    // Three entries have just two orders in which none keeps its place. Several seeds are tried
    // because the rule must hold for whatever the generator gives.
    for (int seed : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(seed);
        engine::Random::InitState(seed);
        auto scheduled = Schedule();
        // The daily bonus, the battery and three hints. The first two keep their places, since the
        // shuffle covers the hints alone.
        ASSERT_EQ(scheduled.size(), 5u);
        EXPECT_EQ(scheduled[0].text, kCoinsDay);
        EXPECT_EQ(scheduled[1].text, kBatteryFull);
        std::vector<std::string> hints;
        for (size_t k = 0; k < 3; ++k) {
            const LocalNotification& hint = scheduled[2 + k];
            EXPECT_EQ(hint.id, static_cast<int>(2 + k));
            // For k = 0, 1 and 2 the hints fire 2, 4 and 6 days from now.
            EXPECT_EQ(hint.fireTime, Now().AddDays(2.0 * static_cast<double>(k + 1)));
            // The shuffle moves every hint away from the place it was built in.
            EXPECT_NE(hint.text, built[k]);
            hints.push_back(hint.text);
        }
        // Together with the check on places, this rules out a shuffle that drops one hint and
        // repeats another.
        EXPECT_TRUE(std::is_permutation(hints.begin(), hints.end(), built.begin()));
    }
}

TEST_F(SetNotificationsTest, CarHintsNameTheLastCarOfEachKind) {
    // Expected numbers are the price of the last matching car minus what the player has. Two
    // early-access cars and 3 blueprints give 10 - 3 = 7, from the later car, not 4 - 3 = 1 from
    // the earlier. With 10 blueprints and 2000 coins the later car needs 7000 - 2000 = 5000 coins.
    // The smallest 32-bit value gives 5000 + 2147483648 = 2147488648, which no longer fits in 32
    // bits, so the gap must be computed in a wider type.
    const struct {
        CarState second; // coins 5000, 4 blueprints
        CarState third;  // coins 7000, 10 blueprints
        int coins;
        int blueprints;
        const char* blueprintHint;
        const char* coinHint;
    } cases[] = {
        {CarState::unlocked, CarState::locked, 2000, 0, nullptr,
         "Just 3000 more coins to get that new car that will change everything!"},
        {CarState::earlyAccess, CarState::earlyAccess, 2000, 3,
         "If you get 7 more blueprints, you'll unlock a new ride!", nullptr},
        // Enough blueprints: an early-access car waits for coins only, and the later car wins.
        {CarState::unlocked, CarState::earlyAccess, 2000, 10, nullptr,
         "Just 5000 more coins to get that new car that will change everything!"},
        {CarState::unlocked, CarState::locked, 6000, 0, nullptr, nullptr},
        {CarState::bought, CarState::bought, 0, 0, nullptr, nullptr},
        // A record (or cloud copy) may hold anything: the gap is counted in full.
        {CarState::unlocked, CarState::locked, std::numeric_limits<int32_t>::min(), 0, nullptr,
         "Just 2147488648 more coins to get that new car that will change everything!"},
        {CarState::earlyAccess, CarState::earlyAccess, 2000, std::numeric_limits<int32_t>::min(),
         "If you get 2147483658 more blueprints, you'll unlock a new ride!", nullptr},
    };
    // Upgrades out of the way: the chain's threshold is behind the player.
    hub->data.totalMetersTraveled = 1500;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.second) << "/" << static_cast<int>(c.third)
                                        << " coins " << c.coins << " blueprints " << c.blueprints);
        SetCars(c.second, c.third);
        hub->data.coins = c.coins;
        hub->data.blueprints = c.blueprints;
        auto scheduled = Schedule();
        // A null hint is not searched for below; the exact count is what catches a hint that
        // should not be there.
        const size_t expected = (c.blueprintHint ? 1u : 0u) + (c.coinHint ? 1u : 0u);
        // Only the daily bonus besides the hints: the batteries are full.
        ASSERT_EQ(scheduled.size(), 1 + expected);
        if (c.blueprintHint) {
            EXPECT_NE(Find(scheduled, c.blueprintHint), nullptr);
        }
        if (c.coinHint) {
            EXPECT_NE(Find(scheduled, c.coinHint), nullptr);
        }
    }
}

TEST_F(SetNotificationsTest, IdsCountOnFromTheNotificationsPresent) {
    // No daily text (a free-save day) and an empty battery: the battery takes id 0.
    bonus->currentDay = 5;
    // No battery left and the next due in 420 seconds, so the battery message is certain to be
    // scheduled.
    SetBattery(0, 5, 420);
    SetCars(CarState::bought, CarState::bought);
    // 500 meters short of the upgrade at 1500. With both cars bought, this is the sole hint, and
    // having nothing to swap with it stays where it is.
    hub->data.totalMetersTraveled = 1000;
    auto scheduled = Schedule();
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[0].text, kBatteryFull);
    EXPECT_EQ(scheduled[0].id, 0);
    EXPECT_EQ(scheduled[1].text, UpgradeHint(500));
    EXPECT_EQ(scheduled[1].id, 1);

    // Two hints always swap, whatever the generator gives.
    SetCars(CarState::unlocked, CarState::locked);
    // Two entries have a single order in which neither keeps its place, so the coin hint, built
    // second, comes first for every seed.
    for (int seed : {7, 8, 9}) {
        engine::Random::InitState(seed);
        scheduled = Schedule();
        ASSERT_EQ(scheduled.size(), 3u);
        EXPECT_EQ(scheduled[1].text, "Just 3000 more coins to get that new car that will change everything!");
        EXPECT_EQ(scheduled[2].text, UpgradeHint(500));
    }
}

TEST_F(SetNotificationsTest, EachLeagueWithItsSettingsCallsThePlayerBackWhenItsNextRoundStarts) {
    // This line and the next three silence the other sources: a day without a text, full
    // batteries, cars already bought and a distance beyond the upgrade chain. What remains in the
    // schedule can come from the leagues alone.
    bonus->currentDay = 5;
    SetBattery(5, 5, 0);
    SetCars(CarState::bought, CarState::bought);
    hub->data.totalMetersTraveled = 100000;
    auto* leagues = engine::GameObject::Create("MultiplayerData")->AddComponent<quillory::MultiplayerData>();
    quillory::Operations::Settings common;
    // One round start lies ahead and the other, an hour ago, is already past, so a single schedule
    // covers both outcomes.
    common.nextRoundStarts = Now().AddHours(30);
    quillory::Operations::Settings special;
    special.nextRoundStarts = Now().AddHours(-1);
    leagues->commonSettings = common;
    leagues->specialSettings = special;
    // Settings that have not arrived (again) are not used.
    EXPECT_TRUE(Schedule().empty());

    // The settings were already in place for the empty schedule above; these two flags are the
    // only change that lets them count.
    leagues->multiplayerSettingsLoadedCommon = true;
    leagues->multiplayerSettingsLoadedSpecial = true;
    // The special round has begun already: only the common one is announced.
    auto scheduled = Schedule();
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].id, 0);
    EXPECT_EQ(scheduled[0].text, engine::Localization::GetTranslation("LOCAL NOTIF1"));
    // The message fires exactly at the start of the round, with no lead time.
    EXPECT_EQ(scheduled[0].fireTime, common.nextRoundStarts);

    // With both starts in the future each league gets its own message: the common one keeps id 0
    // and the special one follows with id 1.
    special.nextRoundStarts = Now().AddDays(3);
    leagues->specialSettings = special;
    scheduled = Schedule();
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[1].id, 1);
    EXPECT_EQ(scheduled[1].fireTime, special.nextRoundStarts);
}

TEST_F(SetNotificationsTest, ThePlannerSchedulesWhenTheGameGoesToTheBackgroundWhileItIsEnabled) {
    // Two batteries are missing and the next is due in ten minutes, so the battery message would
    // be scheduled in each case unless one of the switches prevents it.
    SetBattery(3, 5, 600);
    auto* planner = engine::Object::FindObjectOfType<quillory::NotificationPlanner>();
    ASSERT_NE(planner, nullptr);
    struct Case {
        const char* what;
        bool notificationsEnabled;
        bool plannerEnabled;
        bool scheduled;
    };
    for (const Case& c :
         {Case{"both enabled", true, true, true}, Case{"notifications off", false, true, false},
          Case{"planner disabled", true, false, false}}) {
        SCOPED_TRACE(c.what);
        // Clears what the case before has scheduled. Otherwise its battery message could still be
        // there and be taken for this case's result.
        LocalNotifications::CancelAll();
        hub->data.notificationsEnabled = c.notificationsEnabled;
        planner->enabled = c.plannerEnabled;
        Engine().SendApplicationPause(true);
        // Resumes before the check, so the next case starts from a running game. The schedule made
        // on pausing has to survive this.
        Engine().SendApplicationPause(false);
        // The list is a temporary that lives until the end of this expression; the pointer into it
        // is compared with null here and not kept.
        EXPECT_EQ(Find(LocalNotifications::Scheduled(), kBatteryFull) != nullptr, c.scheduled);
    }
}

} // namespace
} // namespace online_tests
