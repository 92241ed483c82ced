/*
 * Runs a repeating distance task: draw a target, count metres, pay the reward, wait out a
 * cooldown. The target, the metres, the reward index and the opening time all sit in the hub's
 * record and are fetched through Task() on each call, so a record replaced by a load is seen at
 * once. Waking repairs the authored table, and starting or returning from a pause checks the
 * cooldown. A claim pays first, then draws the next task and starts the wait; writing the record
 * to the store is left to the hub.
 */
#include "game/settings/DailyTaskPreferences.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/settings/Counters.h"
#include "game/settings/GameSettings.h"

#include <algorithm>
#include <limits>

namespace quillory {

ENGINE_COMPONENT(DailyTaskPreferences);

namespace {

// Null while there is no hub; readers then answer with neutral values and writers do nothing.
SL_DailyTask* Task() {
    GameSettings* hub = GameSettings::Instance();
    return hub ? &hub->data.dailyTask : nullptr;
}

// The record keeps the moment in UTC; a local value read from an older text is converted.
engine::DateTime AsUtc(engine::DateTime value) {
    // Only a value marked as local is shifted: local 14:00 at UTC+2 becomes 12:00 UTC. A value
    // without a kind is taken to be UTC already, so its 14:00 stays 14:00.
    return value.Kind() == engine::DateTimeKind::Local
               ? value.ToUniversalTime()
               : engine::DateTime::SpecifyKind(value, engine::DateTimeKind::Utc);
}

} // namespace

void DailyTaskReward::Describe(engine::FieldList<DailyTaskReward>& f) {
    f.EnumNames<DailyTaskRewardType>(
        {{"Blueprints", DailyTaskRewardType::Blueprints}, {"Coins", DailyTaskRewardType::Coins}});
    f.Field("type", &DailyTaskReward::type).Field("rewardValue", &DailyTaskReward::rewardValue);
}

void DailyTaskPreferences::Describe(engine::FieldList<DailyTaskPreferences>& f) {
    f.Field("settings", &DailyTaskPreferences::settings)
        .Field("settingsCount", &DailyTaskPreferences::settingsCount)
        .Field("generateMetersMin", &DailyTaskPreferences::generateMetersMin)
        .Field("generateMetersMax", &DailyTaskPreferences::generateMetersMax)
        .Field("waitTime", &DailyTaskPreferences::waitTime);
}

void DailyTaskPreferences::Awake() {
    instance = this;
    ValidateTable();
}

void DailyTaskPreferences::Start() {
    // After every object of the scene has woken, so the hub has read the record.
    CheckTime();
}

void DailyTaskPreferences::OnApplicationPause(bool paused) {
    if (!paused) {
        CheckTime();
    }
}

bool DailyTaskPreferences::ValidateTable() {
    bool valid = true;
    if (settingsCount != static_cast<int>(settings.size())) {
        engine::Log::Error(
            "DailyTaskPreferences: the table declares {} rewards but lists {}; using the {} listed",
            settingsCount, settings.size(), settings.size());
        settingsCount = static_cast<int>(settings.size());
        valid = false;
    }
    if (settings.empty()) {
        engine::Log::Error("DailyTaskPreferences: the table lists no rewards; tasks will pay nothing");
        valid = false;
    }
    if (generateMetersMin > generateMetersMax) {
        engine::Log::Error(
            "DailyTaskPreferences: the distance bounds are swapped ({} > {}); using them the other way round",
            generateMetersMin, generateMetersMax);
        // Swapped before the lower bound is raised, so the next check sees the smaller number in
        // generateMetersMin.
        std::swap(generateMetersMin, generateMetersMax);
        valid = false;
    }
    if (generateMetersMin < 1) {
        // A target of 0 would read as "no task drawn yet".
        engine::Log::Error("DailyTaskPreferences: the shortest task must be at least 1 m, not {}",
                           generateMetersMin);
        generateMetersMin = 1;
        // Raising the lower bound can carry it past the upper one: bounds of -5 and 0 end as 1 and
        // 1, which keeps the range valid for the clamp in GenerateNextReward.
        generateMetersMax = std::max(generateMetersMax, generateMetersMin);
        valid = false;
    }
    if (waitTime < 0) {
        engine::Log::Error("DailyTaskPreferences: a negative cooldown ({} h) counts as none", waitTime);
        waitTime = 0;
        valid = false;
    }
    return valid;
}

void DailyTaskPreferences::Load() {
    SL_DailyTask* task = Task();
    if (!task) {
        return;
    }
    const int index = task->rewardIndex;
    // With an empty table every index is outside, so the record gets 0 and GetReward answers with
    // its default.
    if (index < 0 || index >= static_cast<int>(settings.size())) {
        engine::Log::Warning(
            "DailyTaskPreferences: the record's reward index {} is outside the {} rewards; using the first",
            index, settings.size());
        task->rewardIndex = 0;
    }
    if (task->currentMeters > task->generatedMeters) {
        task->currentMeters = static_cast<int>(task->generatedMeters);
    }
}

int DailyTaskPreferences::CurrentMeters() const {
    const SL_DailyTask* task = Task();
    return task ? static_cast<int>(task->currentMeters) : 0;
}

void DailyTaskPreferences::SetCurrentMeters(int value) {
    SL_DailyTask* task = Task();
    if (!task) {
        return;
    }
    task->currentMeters = value;
    if (task->currentMeters > task->generatedMeters) {
        task->currentMeters = static_cast<int>(task->generatedMeters);
    }
}

int DailyTaskPreferences::GeneratedMeters() const {
    const SL_DailyTask* task = Task();
    return task ? static_cast<int>(task->generatedMeters) : 0;
}

int DailyTaskPreferences::RewardIndex() const {
    const SL_DailyTask* task = Task();
    return task ? static_cast<int>(task->rewardIndex) : 0;
}

engine::DateTime DailyTaskPreferences::Time() const {
    const SL_DailyTask* task = Task();
    // Without a hub the time is the earliest possible one, so the task counts as available;
    // ClaimReward therefore checks for the hub itself.
    return task ? AsUtc(task->time)
                : engine::DateTime::SpecifyKind(engine::DateTime::MinValue, engine::DateTimeKind::Utc);
}

engine::TimeSpan DailyTaskPreferences::RemainingTime() const {
    // Negative once the task is open; both sides are UTC, so the player's time zone plays no part.
    return Time() - engine::DateTime::UtcNow();
}

bool DailyTaskPreferences::IsAvailable() const {
    // Not cut to whole seconds: half a second still to wait is still a cooldown.
    return RemainingTime().TotalSeconds() <= 0.0;
}

bool DailyTaskPreferences::IsDailyTaskFinished(int extra) const {
    // Added in 64 bits, because metres near the int limit plus extra would overflow an int.
    // Reaching the target exactly is enough: 480 stored and 20 extra finish a 500 m task.
    return static_cast<int64_t>(CurrentMeters()) + extra >= GeneratedMeters();
}

DailyTaskReward DailyTaskPreferences::GetReward() const {
    if (settings.empty()) {
        // A default reward is 0 blueprints, so a claim with an empty table still goes through and
        // draws the next task.
        return DailyTaskReward{};
    }
    const int index = RewardIndex();
    return index >= 0 && index < static_cast<int>(settings.size()) ? settings[index] : settings.front();
}

void DailyTaskPreferences::ClaimReward() {
    GameSettings* hub = GameSettings::Instance();
    // A claim pays once: a second press finds the next task unfinished or the cooldown running.
    if (!hub || !IsAvailable() || !IsDailyTaskFinished(0)) {
        return;
    }
    // Copied before GenerateNextReward moves the index on; read afterwards, it would be the next
    // task's reward.
    const DailyTaskReward reward = GetReward();
    if (reward.type == DailyTaskRewardType::Coins) {
        hub->data.coins = SaturatingAdd(hub->data.coins, reward.rewardValue);
    } else {
        hub->data.blueprints = SaturatingAdd(hub->data.blueprints, reward.rewardValue);
    }
    GenerateNextReward();
    // The 12 hours of the default waitTime become 720 minutes from now. Until then IsAvailable is
    // false, whatever is driven.
    hub->data.dailyTask.time = engine::DateTime::UtcNow().AddMinutes(waitTime * 60.0);
}

void DailyTaskPreferences::GenerateNextReward() {
    SL_DailyTask* task = Task();
    if (!task) {
        return;
    }
    // A target of 0 marks a record with no task drawn, so the first draw takes reward 0 instead of
    // skipping to 1. With three rewards the index then runs 1, 2 and back to 0. This must be read
    // before the new target is stored below.
    const int next = SaturatingAdd(task->rewardIndex, 1);
    if (task->generatedMeters != 0 && next >= 0 && next < static_cast<int>(settings.size())) {
        task->rewardIndex = next;
    } else {
        task->rewardIndex = 0;
    }
    // Drawn as a float and cut to whole metres by the cast, so 512.7 becomes a 512 m task.
    const float drawn =
        engine::Random::Range(static_cast<float>(generateMetersMin), static_cast<float>(generateMetersMax));
    // In double, where both bounds are exact: a float bound near the int limit would round past it.
    task->generatedMeters =
        static_cast<int>(std::clamp(static_cast<double>(drawn), static_cast<double>(generateMetersMin),
                                    static_cast<double>(generateMetersMax)));
    task->currentMeters = 0;
}

void DailyTaskPreferences::CheckTime() {
    SL_DailyTask* task = Task();
    if (!task) {
        return;
    }
    // A passed time is an open task and stays so. A cooldown longer than any claim sets was not
    // set by this clock: the clock went back or the record is damaged.
    const engine::DateTime now = engine::DateTime::UtcNow();
    // With waitTime 12 at 10:00 the limit is 22:00. A task due at 09:00 tomorrow is pulled back to
    // 22:00, while one due at 08:00 today is left alone and stays open.
    const engine::DateTime longest = now.AddHours(waitTime);
    if (Time() > longest) {
        engine::Log::Warning(
            "DailyTaskPreferences: the next task was due at {}, later than a cooldown allows; it is "
            "due at {}",
            Time().ToXmlString(), longest.ToXmlString());
        task->time = longest;
    }
}

} // namespace quillory
