// The hub's wallet: coins and blueprints with payment checks, batteries with their refill clock,
// free revives, price steps and the day-long coin bonus.

#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TimeSpan.h"
#include "game/settings/Counters.h"
#include "game/settings/GameSettings.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace quillory {

namespace {

constexpr int64_t kRefillSeconds = GameSettings::BATTERY_REFILL_TIME * 60;

// The record writes its date-times in UTC; a local value (an older or hand-edited record) is read as
// the moment it names rather than as a shifted clock.
engine::DateTime AsUtc(const engine::DateTime& value) {
    return value.Kind() == engine::DateTimeKind::Local ? value.ToUniversalTime() : value;
}

// A price step: the count of purchases so far, held at the table's last price.
int PriceStep(int32_t purchases, size_t prices) {
    if (prices == 0) {
        return 0;
    }
    return std::clamp(purchases, 0, static_cast<int32_t>(prices) - 1);
}

} // namespace

void GameSettings::AddCoins(int amount) {
    data.coins = SaturateToInt(static_cast<int64_t>(data.coins) + amount);
    OnWalletChanged.Invoke(WalletChange::CoinsAdded);
}

void GameSettings::AddBlueprint(int value) {
    data.blueprints = SaturateToInt(static_cast<int64_t>(data.blueprints) + value);
    OnWalletChanged.Invoke(WalletChange::BlueprintsAdded);
}

bool GameSettings::BuyForPrice(int price) {
    // A negative price would be a gift dressed as a payment.
    if (price < 0 || data.coins < price) {
        return false;
    }
    data.coins = data.coins - price;
    OnWalletChanged.Invoke(WalletChange::CoinsPaid);
    return true;
}

bool GameSettings::UnlockForBlueprints(int blueprints) {
    if (blueprints < 0 || data.blueprints < blueprints) {
        return false;
    }
    data.blueprints = data.blueprints - blueprints;
    OnWalletChanged.Invoke(WalletChange::BlueprintsPaid);
    return true;
}

void GameSettings::AddFreeSave(int value) {
    data.freeSaves = SaturateToInt(static_cast<int64_t>(data.freeSaves) + value);
}

void GameSettings::UseFreeSave() {
    if (data.freeSaves > 0) {
        // Only the battery count re-masks through the shared generator; a revive spent in a round
        // must not shift the round's draws.
        data.freeSaves = data.freeSaves - 1;
    }
}

bool GameSettings::IsFreeSaveAvailable() const {
    return data.freeSaves > 0;
}

int GameSettings::GetLastSavesUsedCount() const {
    return PriceStep(data.lastSavesUsed, lastSavePrices.size());
}

int GameSettings::GetBatteriesBought() const {
    return PriceStep(data.batteriesBought, batteryPrices.size());
}

std::optional<int> GameSettings::NextBatteryPrice() const {
    if (batteryPrices.empty()) {
        if (!reportedNoBatteryPrices) {
            reportedNoBatteryPrices = true;
            engine::Log::Error("GameSettings ({}): batteryPrices is empty; batteries are not sold for coins",
                               gameObject ? gameObject->name : std::string("GameSettings"));
        }
        return std::nullopt;
    }
    return batteryPrices[static_cast<size_t>(GetBatteriesBought())];
}

void GameSettings::AddBattery(int amount, bool addOverMax) {
    const int64_t battery = data.battery;
    const int64_t maxBattery = data.maxBattery;
    if (addOverMax || battery + amount <= maxBattery) {
        data.battery = SaturateToInt(battery + amount);
    } else if (battery <= maxBattery) {
        // The same masked pair as the maximum, as a full store has always been written.
        data.battery = data.maxBattery;
    }
    OnBatteryChanged.Invoke(BatteryChange::Added);
}

void GameSettings::IncreaseBatteryCapacity(int amount) {
    data.maxBattery = SaturateToInt(static_cast<int64_t>(data.maxBattery) + amount);
    OnBatteryChanged.Invoke(BatteryChange::CapacityGrown);
}

void GameSettings::EnergyReffil() {
    AddBattery(data.maxBattery, false);
    data.batteryRefillTime = engine::DateTime::UtcNow();
}

void GameSettings::UseBattery() {
    if (data.battery <= 0) {
        return;
    }
    const engine::DateTime now = engine::DateTime::UtcNow();
    // Spending from a full store (or once the due time has passed) starts a fresh refill period;
    // spending while one runs leaves its due time alone.
    if ((AsUtc(data.batteryRefillTime) - now).Ticks() <= 0 || data.battery == data.maxBattery) {
        data.batteryRefillTime = now.AddMinutes(BATTERY_REFILL_TIME);
    }
    --data.battery;
}

void GameSettings::CheckBattery() {
    const engine::DateTime now = engine::DateTime::UtcNow();
    const int64_t elapsed = (now - AsUtc(data.batteryRefillTime)).Ticks() / engine::TimeSpan::TicksPerSecond;
    if (elapsed < 1) {
        return;
    }
    // The battery that was due, plus one for every full period since; never over the maximum.
    AddBattery(SaturateToInt(1 + elapsed / kRefillSeconds), false);
    data.batteryRefillTime = now.AddSeconds(static_cast<double>(kRefillSeconds - elapsed % kRefillSeconds));
}

void GameSettings::UpdateBatteryRefill() {
    if (data.battery >= data.maxBattery) {
        return;
    }
    const engine::DateTime now = engine::DateTime::UtcNow();
    if ((AsUtc(data.batteryRefillTime) - now).Ticks() > 0) {
        return;
    }
    ++data.battery;
    // Once full the due time stays in the past; the next battery spent starts the clock again.
    if (data.battery < data.maxBattery) {
        data.batteryRefillTime = now.AddMinutes(BATTERY_REFILL_TIME);
    }
    OnBatteryChanged.Invoke(BatteryChange::Refilled);
}

void GameSettings::SetPercentualCoinBonus(int percentualBonus) {
    data.bonusCoinsDate = TodayIndex();
    data.bonusCoinsPercentage = percentualBonus;
}

float GameSettings::GetCoinBonusPercentage() const {
    return static_cast<float>(data.bonusCoinsPercentage) / 100.0f;
}

void GameSettings::UpdateCoinBonus() {
    // A bonus holds for the rest of the day of its grant.
    if (static_cast<int64_t>(TodayIndex()) < static_cast<int64_t>(data.bonusCoinsDate) + 1) {
        isCoinBonusAvailable = true;
        return;
    }
    isCoinBonusAvailable = false;
    if (data.bonusCoinsPercentage != 0 || data.bonusCoinsDate != 0) {
        data.bonusCoinsPercentage = 0;
        data.bonusCoinsDate = 0;
    }
}

int GameSettings::TodayIndex() const {
    // Whole seconds first, then whole days. epochTime is 1970-01-01 00:00 UTC read as a local time,
    // so the count is shifted by the zone offset once more: the day turns at UTC midnight plus the
    // offset (04:00 local time at UTC+2), for the coin bonus and the daily bonus alike.
    const int64_t seconds =
        (engine::DateTime::UtcNow() - epochTime).Ticks() / engine::TimeSpan::TicksPerSecond;
    const int64_t day = dayInSec > 0 ? dayInSec : 86400;
    return SaturateToInt(seconds / day);
}

} // namespace quillory
