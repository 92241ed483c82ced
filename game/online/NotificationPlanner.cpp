// The local notifications: the calls back to the game that the device shows while it is in the
// background — tomorrow's daily bonus, the moment the batteries are full again, progress hints two
// days apart and the start of each league's next round.
#include "game/online/NotificationPlanner.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/TimeSpan.h"
#include "engine/platform/LocalNotifications.h"
#include "engine/text/Format.h"
#include "engine/text/Localization.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/DailyBonusPreferences.h"
#include "game/settings/GameSettings.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

ENGINE_COMPONENT(NotificationPlanner);

namespace {

constexpr const char* kChannel = "qy_channel";
constexpr const char* kTitle = "Quillory";
// The daily bonus is announced at this hour (UTC) of the next day.
constexpr int kDailyBonusHourUtc = 10;
// Hints come two, four and six days after the game went to the background.
constexpr int kHintIntervalDays = 2;

std::string Term(const char* term) {
    return engine::Localization::GetTranslation(term);
}

// What the next daily bonus grants, as the player reads it; none for a kind without a text and for
// the coin bonus once it has been announced.
std::optional<std::string> DailyBonusText(const DailyBonusPreferences::DailyBonusData& day,
                                          bool coinBonusNotified) {
    switch (day.reward) {
    case Rewards::Coins:
        return Term("NOTIF DAILY COINS");
    case Rewards::EnergyIncrease:
        return Term("NOTIF DAILY BATTERY SLOT");
    case Rewards::PercentualCoinBonus:
        if (coinBonusNotified) {
            return std::nullopt;
        }
        return engine::Format::Composite(Term("NOTIF DAILY COIN BONUS"), static_cast<int>(day.value));
    case Rewards::FreeCar:
        return Term("NOTIF DAILY FREE CAR");
    case Rewards::Blueprint:
        return Term("NOTIF DAILY BLUEPRINT");
    default:
        return std::nullopt;
    }
}

} // namespace

void NotificationPlanner::OnEnable() {
    subscription = GameSettings::OnNotificationsDue.Add([](GameSettings& hub) { SetNotifications(hub); });
}

void NotificationPlanner::OnDisable() {
    GameSettings::OnNotificationsDue.Remove(subscription);
}

void NotificationPlanner::SetNotifications(GameSettings& hub) {
    const engine::DateTime now = engine::DateTime::UtcNow();
    // Each call describes the player's state as it is now; what an earlier call scheduled is stale.
    engine::LocalNotifications::CancelAll();
    int nextId = 0;
    auto schedule = [&nextId](const std::string& text, const engine::DateTime& fireTime) {
        const int id = nextId;
        if (auto scheduled = engine::LocalNotifications::Schedule({id, kChannel, kTitle, text, fireTime});
            !scheduled) {
            engine::Log::Warning("NotificationPlanner: notification #{} was not scheduled: {}", id,
                                 scheduled.error());
            return false;
        }
        ++nextId;
        return true;
    };

    // Progress hints, built before anything is scheduled and then shuffled.
    std::vector<std::string> hints;
    if (AchievementsPreferences* chain = AchievementsPreferences::Instance()) {
        if (const AchievementSettings* next = chain->AchievementInProgress()) {
            const int64_t metersLeft =
                static_cast<int64_t>(next->unlockMeters) - hub.data.totalMetersTraveled;
            // A link already within reach opens at the next check; a hint of 0 meters would read oddly.
            if (metersLeft > 0) {
                hints.push_back(engine::Format::Composite(Term("NOTIF UPGRADE PROGRESS"), metersLeft,
                                                          next->GetRewardString()));
            }
        }
    }
    if (const CarPreferences* cars = hub.carPreferences.Get()) {
        const int coins = hub.data.coins;
        const int blueprints = hub.data.blueprints;
        const CarSettings* blueprintCar = nullptr;
        const CarSettings* coinCar = nullptr;
        // The last matching car of the display order is the one hinted at.
        for (int carIndex : cars->order) {
            if (carIndex < 0 || static_cast<size_t>(carIndex) >= cars->carSettings.size()) {
                continue;
            }
            const CarSettings& car = cars->carSettings[static_cast<size_t>(carIndex)];
            if (car.state == CarState::earlyAccess && car.blueprintPrice > blueprints) {
                blueprintCar = &car;
            } else if ((car.state == CarState::unlocked || car.state == CarState::earlyAccess) &&
                       car.coinPrice > coins) {
                coinCar = &car;
            }
        }
        if (blueprintCar) {
            hints.push_back(
                engine::Format::Composite(Term("NOTIF BLUEPRINTS PROGRESS"),
                                          static_cast<int64_t>(blueprintCar->blueprintPrice) - blueprints));
        }
        if (coinCar) {
            hints.push_back(engine::Format::Composite(Term("NOTIF COINS PROGRESS"),
                                                      static_cast<int64_t>(coinCar->coinPrice) - coins));
        }
    }
    // Every hint leaves its place (an index is never swapped with itself), so two hints always swap.
    for (size_t i = hints.size(); i-- > 1;) {
        const size_t j = static_cast<size_t>(engine::Random::Range(0, static_cast<int32_t>(i)));
        std::swap(hints[i], hints[j]);
    }

    // Tomorrow's daily bonus, at the set hour of the next UTC day.
    DailyBonusPreferences* bonus = hub.dailyBonusPreferences.Get();
    if (!bonus) {
        bonus = DailyBonusPreferences::Instance();
    }
    if (bonus && !bonus->dailyBonusPreferences.empty()) {
        // Past the last day the next check offers the last day again.
        const int lastDay = static_cast<int>(bonus->dailyBonusPreferences.size()) - 1;
        const int day =
            bonus->currentDay < 0 ? 0 : (bonus->currentDay > lastDay ? lastDay : bonus->currentDay);
        const DailyBonusPreferences::DailyBonusData reward = bonus->GetRewardData(day);
        if (auto text = DailyBonusText(reward, hub.data.isLastDailyBonusNotified)) {
            const engine::DateTime tomorrow =
                engine::DateTime::SpecifyKind(now.Date(), engine::DateTimeKind::Utc)
                    .AddDays(1)
                    .AddHours(kDailyBonusHourUtc);
            if (schedule(*text, tomorrow) && reward.reward == Rewards::PercentualCoinBonus) {
                hub.data.isLastDailyBonusNotified = true;
            }
        }
    }

    // The moment the batteries are full again.
    const int battery = hub.data.battery;
    const int maxBattery = hub.data.maxBattery;
    if (!hub.data.unlimitedBatteries && battery < maxBattery) {
        engine::DateTime nextBattery = hub.data.batteryRefillTime;
        if (nextBattery.Kind() == engine::DateTimeKind::Local) {
            nextBattery = nextBattery.ToUniversalTime();
        }
        // A due time already past means the next battery arrives with the next frame.
        if (nextBattery < now) {
            nextBattery = now;
        }
        const int64_t laterBatteries = static_cast<int64_t>(maxBattery) - battery - 1;
        const engine::DateTime full =
            engine::DateTime::SpecifyKind(nextBattery, engine::DateTimeKind::Utc)
                .AddMinutes(static_cast<double>(laterBatteries * GameSettings::BATTERY_REFILL_TIME));
        schedule(Term("NOTIF BATTERY FULL"), full);
    }

    for (size_t k = 0; k < hints.size(); ++k) {
        schedule(hints[k], now.AddDays(static_cast<double>((k + 1) * kHintIntervalDays)));
    }

    // The start of each league's next round; a round that has begun already gets no call.
    if (MultiplayerData* leagues = MultiplayerData::Instance()) {
        const std::optional<Operations::Settings>* rounds[] = {
            leagues->multiplayerSettingsLoadedCommon ? &leagues->commonSettings : nullptr,
            leagues->multiplayerSettingsLoadedSpecial ? &leagues->specialSettings : nullptr};
        for (const std::optional<Operations::Settings>* round : rounds) {
            if (round != nullptr && round->has_value() && (*round)->nextRoundStarts > now) {
                schedule(Term("LOCAL NOTIF1"), (*round)->nextRoundStarts);
            }
        }
    }
}

} // namespace quillory
