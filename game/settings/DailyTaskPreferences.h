#pragma once

#include "engine/core/DateTime.h"
#include "engine/core/FieldList.h"
#include "engine/core/TimeSpan.h"
#include "game/core/Singleton.h"

#include <cstdint>
#include <vector>

namespace quillory {

enum class DailyTaskRewardType : int32_t { Blueprints = 0, Coins = 1 };

struct DailyTaskReward {
    DailyTaskRewardType type = DailyTaskRewardType::Blueprints;
    int rewardValue = 0;

    static void Describe(engine::FieldList<DailyTaskReward>& f);
};

// The repeating distance task: drive a drawn number of metres for the next reward of the list,
// then wait waitTime hours for the next task. Progress and cooldown live in the save record.
class DailyTaskPreferences : public Singleton<DailyTaskPreferences> {
public:
    // Authored.
    std::vector<DailyTaskReward> settings; // the rewards, used in turn
    int settingsCount = 0;                 // must equal settings' count
    int generateMetersMin = 0;
    int generateMetersMax = 0;
    int waitTime = 12; // hours of cooldown after a claim

    static void Describe(engine::FieldList<DailyTaskPreferences>& f);

    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;

    // Metres driven toward the task; writing above the target stores the target.
    int CurrentMeters() const;
    void SetCurrentMeters(int value);
    int GeneratedMeters() const;
    int RewardIndex() const;
    // When the next task opens (UTC).
    engine::DateTime Time() const;
    engine::TimeSpan RemainingTime() const;
    bool IsAvailable() const;
    // The stored metres plus extra reach the target.
    bool IsDailyTaskFinished(int extra) const;
    // The task's reward; the first reward when the stored index is outside the list.
    DailyTaskReward GetReward() const;
    // Pays a finished, available task, draws the next one and starts the cooldown.
    void ClaimReward();
    // Draws the next task with the next reward of the list.
    void GenerateNextReward();
    // Keeps the cooldown sane after a start or a return from the background: a cooldown longer
    // than waitTime (clock set back, damaged record) is cut to waitTime from now.
    void CheckTime();
    void FirstStart() { GenerateNextReward(); }
    // Brings the record's task in line with the table: a reward index outside the list falls
    // back to the first reward, and stored metres above the target are lowered to it.
    void Load();

    // Checks the authored table: a declared count that differs from the rows (the rows win), an
    // empty reward list and swapped distance bounds are logged. False when something was wrong.
    bool ValidateTable();
};

} // namespace quillory
