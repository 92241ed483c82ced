#pragma once

#include "engine/core/Color.h"
#include "engine/core/Event.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "game/core/Singleton.h"
#include "game/settings/Rewards.h"

#include <array>
#include <string>
#include <vector>

namespace quillory {

// The streak of daily rewards: one claim per day number, missing a day starts again from the
// first day, and once the last day is reached it is offered every day. Days the player has
// reached before may offer an alternative reward. The streak lives in the save record.
// Registers itself as the hub's dailyBonusPreferences when it wakes.
class DailyBonusPreferences : public Singleton<DailyBonusPreferences> {
public:
    static constexpr int DAY_SLOTS = 5;
    // The tint of the slot that shows the day on offer (or, when looking, the day last claimed).
    static constexpr engine::Color CURRENT_DAY_TINT{111.0f / 255.0f, 194.0f / 255.0f, 59.0f / 255.0f, 1.0f};
    // Pictures wider than this are scaled down to it.
    static constexpr float MAX_IMAGE_WIDTH = 217.0f;

    // One day of the table.
    struct DailyBonusData {
        Rewards reward = Rewards::none;
        float value = 0.0f; // amount, or a car index for FreeCar
        std::string image;  // picture, by resource name
        // The picture's native size, until pictures are real sprites that know it.
        engine::Vector2 imageSize{0.0f, 0.0f};

        static void Describe(engine::FieldList<DailyBonusData>& f);
    };

    // What one day slot of the popup shows; the popup reads it when it opens.
    struct DaySlot {
        int day = -1; // the table day shown; -1 before the first fill
        std::string text;
        std::string image;
        engine::Vector3 imageScale{1.0f, 1.0f, 1.0f};
        engine::Color tint{1.0f, 1.0f, 1.0f, 1.0f};
        bool freeShown = false; // the "Free" badge of a free-car day
        bool bouncing = false;  // the free car's picture bounces
    };

    // Authored.
    std::vector<DailyBonusData> dailyBonusPreferences;  // the days, day 0 first (at least five)
    int dailyBonusPreferencesCount = 0;                 // must equal dailyBonusPreferences' count
    std::vector<DailyBonusData> dailyBonusAlternatives; // per day, `none` where there is none
    int dailyBonusAlternativesCount = 0;                // must equal dailyBonusAlternatives' count

    // The epoch-second count at the last claim; 0 = nothing claimed in this streak.
    int lastDayTaken = 0;
    // The day the next claim takes.
    int currentDay = 0;
    // A claim is due now. Not stored: false after a start until the first check.
    bool isAvailableToday = false;
    // The popup was opened to look, not to claim.
    bool justLooking = false;

    // The popup's five day slots (Day1..Day5), found by name when not authored.
    std::vector<engine::Ref<engine::Transform>> daysTransforms;
    std::array<DaySlot, DAY_SLOTS> daySlots{};

    static void Describe(engine::FieldList<DailyBonusPreferences>& f);

    void Awake() override;

    // Raised when a claim is due today and the slots are filled: the popup is queued.
    static inline engine::Event<> OnBonusReady;

    // Decides whether a claim is due today (restarting a broken streak) and, when it is, fills
    // the slots and tells the screens.
    void CheckDailyBonus();
    // Fills the five day slots.
    void SetVisualData();
    // The first day the slots show: min(days - 5, currentDay), never below 0.
    int GetDayShift() const;
    // The reward of a day, the alternative where it applies; `none` for a day outside the table.
    DailyBonusData GetRewardData(int day) const;
    // Grants the current day's reward, only while a claim is due.
    void GiveReward();
    void PlayRewardSound();

    void FirstStart();
    void Load();
    void Save();

    // Checks the authored tables: declared counts that differ from the rows are logged and the
    // rows win; fewer than five days is logged. False when something was wrong.
    bool ValidateTable();

private:
    void Reset();
    void FindDaySlots();
    void FillSlot(int slot, int day, bool tinted);
    int DayCount() const { return static_cast<int>(dailyBonusPreferences.size()); }
};

} // namespace quillory
