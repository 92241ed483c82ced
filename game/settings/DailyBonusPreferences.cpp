/*
 * Runs the daily reward streak: which day is due, what it pays and how the popup's day slots look.
 * Load takes the streak from the save record, and CheckDailyBonus compares the last claim with
 * today, restarts a broken streak and, when a claim is due, fills the slots and raises
 * OnBonusReady. GiveReward pays the current day, moves the streak on and saves through the hub.
 * Display, sound and payment all ask GetRewardData, so they follow the same choice between a day's
 * own reward and its alternative.
 */
#include "game/settings/DailyBonusPreferences.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/text/Format.h"
#include "engine/text/Localization.h"
#include "game/audio/MusicManager.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/Counters.h"
#include "game/settings/GameSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillory {

ENGINE_COMPONENT(DailyBonusPreferences);

namespace {

// General number format; single-precision values keep to their 7 significant digits.
std::string General(float v) {
    return engine::FormatNumber(v, "G7");
}

std::string Translate(std::string_view term) {
    return engine::Localization::GetTranslation(term);
}

// The value of a day cut to a whole number, safely for any authored float.
int WholeAmount(float value) {
    // NaN has to be caught first: clamp would pass it through, and converting it to int is
    // undefined.
    if (std::isnan(value)) {
        return 0;
    }
    // Done in double because a float cannot hold the largest int exactly. 2.9 gives 2, and 3e9
    // gives 2147483647.
    const double whole = std::trunc(static_cast<double>(value));
    return static_cast<int>(std::clamp(whole, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

std::string RewardText(const DailyBonusPreferences::DailyBonusData& data) {
    const std::string v = General(data.value);
    switch (data.reward) {
    case Rewards::Coins:
        return v + " \n" + Translate("COINS");
    case Rewards::FreeSave:
        return engine::Format::Composite(Translate(data.value > 1.0f ? "FREE SAVES" : "FREE SAVE"), v);
    case Rewards::EnergyIncrease:
        return "+" + v + " \n" + Translate("BATTERY SLOT");
    case Rewards::PercentualCoinBonus:
        return engine::Format::Composite(Translate("PERCENT COINS BONUS"), v);
    case Rewards::Blueprint:
        return engine::Format::Composite(
            Translate(data.value > 1.0f ? "BLUEPRINTS PLURAL" : "BLUEPRINT SINGULAR"), v);
    default:
        // A free car shows its picture and the badge instead of a text.
        return {};
    }
}

} // namespace

void DailyBonusPreferences::DailyBonusData::Describe(engine::FieldList<DailyBonusData>& f) {
    NameRewards(f);
    f.Field("reward", &DailyBonusData::reward)
        .Field("value", &DailyBonusData::value)
        .Field("image", &DailyBonusData::image)
        .Field("imageSize", &DailyBonusData::imageSize);
}

void DailyBonusPreferences::Describe(engine::FieldList<DailyBonusPreferences>& f) {
    f.Field("dailyBonusPreferences", &DailyBonusPreferences::dailyBonusPreferences)
        .Field("dailyBonusPreferencesCount", &DailyBonusPreferences::dailyBonusPreferencesCount)
        .Field("dailyBonusAlternatives", &DailyBonusPreferences::dailyBonusAlternatives)
        .Field("dailyBonusAlternativesCount", &DailyBonusPreferences::dailyBonusAlternativesCount)
        .Field("daysTransforms", &DailyBonusPreferences::daysTransforms);
}

void DailyBonusPreferences::Awake() {
    instance = this;
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->dailyBonusPreferences = this;
    }
    // Runs on waking so that a wrong authored count is replaced by the number of rows before the
    // streak is checked against the table.
    ValidateTable();
    FindDaySlots();
}

bool DailyBonusPreferences::ValidateTable() {
    bool valid = true;
    if (dailyBonusPreferencesCount != DayCount()) {
        engine::Log::Error(
            "DailyBonusPreferences: the table declares {} days but lists {}; using the {} listed",
            dailyBonusPreferencesCount, DayCount(), DayCount());
        dailyBonusPreferencesCount = DayCount();
        valid = false;
    }
    const int alternatives = static_cast<int>(dailyBonusAlternatives.size());
    if (dailyBonusAlternativesCount != alternatives) {
        engine::Log::Error(
            "DailyBonusPreferences: the table declares {} alternatives but lists {}; using the {} listed",
            dailyBonusAlternativesCount, alternatives, alternatives);
        dailyBonusAlternativesCount = alternatives;
        valid = false;
    }
    // Missing days cannot be made up, so a short table is only reported. SetVisualData blanks the
    // view of each slot past the last day.
    if (DayCount() < DAY_SLOTS) {
        engine::Log::Error("DailyBonusPreferences: the table lists {} days, fewer than the popup's {} slots",
                           DayCount(), DAY_SLOTS);
        valid = false;
    }
    return valid;
}

void DailyBonusPreferences::FindDaySlots() {
    // Only ever grows the list, so authored entries are kept and the loop below can index each
    // slot.
    if (static_cast<int>(daysTransforms.size()) < DAY_SLOTS) {
        daysTransforms.resize(DAY_SLOTS);
    }
    for (int i = 0; i < DAY_SLOTS; ++i) {
        if (daysTransforms[i]) {
            continue;
        }
        const std::string name = "Day" + std::to_string(i + 1);
        // Slot 0 is looked up as "Day1". Children of this object come before the wider search, so
        // a same-named object elsewhere is used only when there is no such child.
        engine::Transform* slot = transform->Find(name);
        if (!slot) {
            if (engine::GameObject* found = engine::GameObject::Find(name)) {
                slot = found->transform;
            }
        }
        if (!slot) {
            engine::Log::Warning("DailyBonusPreferences: no day slot {} found", name);
        }
        // May store null. FillSlot then still fills the slot's view data and leaves the scene
        // objects alone.
        daysTransforms[i] = slot;
    }
}

void DailyBonusPreferences::CheckDailyBonus() {
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return;
    }
    const int64_t today = hub->TodayIndex();
    // Guards the division below against a zero or negative day length.
    const int dayInSec = hub->dayInSec > 0 ? hub->dayInSec : 86400;
    // A zero in either field means that no streak is running, which leads to a fresh start.
    if (lastDayTaken != 0 && currentDay != 0) {
        // Whole days are compared, not elapsed hours. With 86400 seconds a day, a claim at 180000
        // falls on day 2: on day 2 nothing is due, on day 3 the streak goes on, and on day 4 it
        // starts again.
        const int64_t lastDay = lastDayTaken / dayInSec;
        if (lastDay == today) {
            isAvailableToday = false;
        } else if (lastDay == today - 1) {
            isAvailableToday = true;
        } else {
            // A day missed, or the clock went back past the claim.
            Reset();
        }
    } else {
        Reset();
    }
    // Claiming the last day moves currentDay past the table. With 30 days, 30 goes back to 29
    // here, so an unbroken streak keeps repeating the last day.
    if (DayCount() > 0 && currentDay >= DayCount()) {
        currentDay = DayCount() - 1;
    }
    if (isAvailableToday) {
        // The slots are filled before the event, so its listeners find the current days in them.
        SetVisualData();
        OnBonusReady.Invoke();
    }
}

// Puts the streak back to its first day, due at once. The record's maxDayReached is left alone, so
// days reached earlier can still pay their alternatives in the new streak.
void DailyBonusPreferences::Reset() {
    lastDayTaken = 0;
    currentDay = 0;
    isAvailableToday = true;
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->data.isLastDailyBonusNotified = false;
    }
}

int DailyBonusPreferences::GetDayShift() const {
    // The first day to show. The window starts at the current day but stops where the last slot
    // holds the last day: if there were 5 slots and 30 days, day 10 gives 10 and day 28 gives 25.
    // A table shorter than the slots gives 0.
    return std::max(0, std::min(DayCount() - DAY_SLOTS, currentDay));
}

void DailyBonusPreferences::SetVisualData() {
    // With justLooking the window starts one day earlier, so the day before currentDay is shown
    // and tinted. For currentDay 10 and a shift of 10, s and k are 9, slot 0 shows day 9, and
    // tinted is 10 - 9 - 1 = 0. At a shift of 0 the first day asked for is -1, which GetRewardData
    // answers with an empty reward.
    const int j = justLooking ? 1 : 0;
    const int s = GetDayShift() - j;
    // In 64 bits: the streak day comes from the record and may be anything.
    const int64_t k = static_cast<int64_t>(currentDay) - s < DAY_SLOTS ? s : DAY_SLOTS - 1;
    const int64_t tinted = static_cast<int64_t>(currentDay) - k - j;
    const int shown = std::min(DAY_SLOTS, DayCount());
    for (int i = 0; i < DAY_SLOTS; ++i) {
        if (i < shown) {
            FillSlot(i, i + s, i == tinted);
        } else {
            daySlots[i] = DaySlot{};
        }
    }
}

void DailyBonusPreferences::FillSlot(int slot, int day, bool tinted) {
    const DailyBonusData data = GetRewardData(day);
    DaySlot& view = daySlots[slot];
    view.day = day;
    view.text = RewardText(data);
    view.image = data.image;
    const float width = data.imageSize.x;
    // Only shrinks: an image twice as wide as MAX_IMAGE_WIDTH gets 0.5, a narrower one stays at 1.
    // Height shares the factor, which keeps the proportions.
    const float scale = width > MAX_IMAGE_WIDTH ? MAX_IMAGE_WIDTH / width : 1.0f;
    view.imageScale = engine::Vector3(scale, scale, 1.0f);
    view.tint = tinted ? CURRENT_DAY_TINT : engine::Color::white;
    // Slots are reused from day to day, so the badge is shown again as well as hidden.
    view.freeShown = data.reward == Rewards::FreeCar;
    view.bouncing = view.freeShown;

    engine::Transform* slotTransform =
        slot < static_cast<int>(daysTransforms.size()) ? daysTransforms[slot].Get() : nullptr;
    if (!slotTransform) {
        return;
    }
    if (engine::Transform* image = slotTransform->Find("RewardImage")) {
        image->SetLocalScale(view.imageScale);
    }
    if (engine::Transform* free = slotTransform->Find("Free")) {
        free->gameObject->SetActive(view.freeShown);
    }
}

// Picks the alternative when the day was reached in an earlier streak or its free car is already
// owned. A day outside the table gives a default entry, and a day with no alternative keeps its
// own reward.
DailyBonusPreferences::DailyBonusData DailyBonusPreferences::GetRewardData(int day) const {
    if (day < 0 || day >= DayCount()) {
        return DailyBonusData{};
    }
    const DailyBonusData& own = dailyBonusPreferences[day];
    if (day >= static_cast<int>(dailyBonusAlternatives.size()) ||
        dailyBonusAlternatives[day].reward == Rewards::none) {
        return own;
    }
    const GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return own;
    }
    const int j = justLooking ? 1 : 0;
    // maxDayReached is the highest saved currentDay, which a claim has already moved on. After a
    // first claim of day 3 it is 4, so taking one off for justLooking makes 3 < 3 false, and the
    // popup does not count that claim as an earlier one.
    const bool reachedBefore = day < static_cast<int64_t>(hub->data.dailyBonus.maxDayReached) - j;
    bool carOwned = false;
    if (own.reward == Rewards::FreeCar) {
        // For a free car the value is a car index, so it is checked against the record's car list
        // before use.
        const int car = WholeAmount(own.value);
        const std::vector<CarState>& cars = hub->data.cars;
        carOwned = car >= 0 && car < static_cast<int>(cars.size()) && cars[car] == CarState::bought;
    }
    return reachedBefore || carOwned ? dailyBonusAlternatives[day] : own;
}

void DailyBonusPreferences::GiveReward() {
    GameSettings* hub = GameSettings::Instance();
    // The popup's fade-out lets its button be pressed again: only a due claim pays.
    if (DayCount() == 0 || !isAvailableToday || !hub) {
        return;
    }
    lastDayTaken = hub->GetActualTimeInSeconds();
    // Read before currentDay moves on, otherwise the next day's reward would be paid.
    const DailyBonusData data = GetRewardData(currentDay);
    const int n = WholeAmount(data.value);
    CarPreferences* cars = hub->carPreferences.Get();
    switch (data.reward) {
    case Rewards::Coins:
        hub->AddCoins(n);
        break;
    case Rewards::FreeSave:
        hub->AddFreeSave(n);
        break;
    case Rewards::UnlockCarPrice:
        if (cars) {
            // Without an index the car table chooses the car; the FreeCar reward below names one
            // by its value.
            cars->FreeCar();
        }
        break;
    case Rewards::EnergyRefill:
        hub->AddBattery(n, false);
        break;
    case Rewards::EnergyIncrease:
        hub->IncreaseBatteryCapacity(n);
        break;
    case Rewards::PercentualCoinBonus:
        hub->SetPercentualCoinBonus(n);
        break;
    case Rewards::FreeCar:
        if (cars) {
            cars->FreeCar(n);
        }
        break;
    case Rewards::Blueprint:
        hub->AddBlueprint(n);
        break;
    default:
        break;
    }
    // Closes the claim before saving, so another press finds nothing due. SaveAll comes last,
    // after the reward and the new streak day are both set.
    isAvailableToday = false;
    currentDay = SaturatingAdd(currentDay, 1);
    hub->SaveAll();
}

void DailyBonusPreferences::PlayRewardSound() {
    if (DayCount() == 0) {
        return;
    }
    MusicManager* music = MusicManager::Instance();
    if (!music) {
        return;
    }
    // Goes by currentDay, which GiveReward advances: before the claim this is the reward about to
    // be paid, afterwards it is the next day's.
    switch (GetRewardData(currentDay).reward) {
    case Rewards::Coins:
    case Rewards::PercentualCoinBonus:
        music->PlayOneShotSound(MusicManager::SoundType::BuyCoins);
        break;
    case Rewards::FreeSave:
    case Rewards::EnergyRefill:
    case Rewards::EnergyIncrease:
        music->PlayOneShotSound(MusicManager::SoundType::BuyBatts);
        break;
    case Rewards::UnlockCarPrice:
    case Rewards::FreeCar:
        music->PlayOneShotSound(MusicManager::SoundType::BuyCar);
        break;
    default:
        break;
    }
}

void DailyBonusPreferences::FirstStart() {
    lastDayTaken = 0;
    currentDay = 0;
    isAvailableToday = true;
}

// Restores only the streak. Whether a claim is due is not stored in these fields, so
// CheckDailyBonus has to work it out afterwards.
void DailyBonusPreferences::Load() {
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return;
    }
    lastDayTaken = hub->data.dailyBonus.lastDayTaken;
    currentDay = hub->data.dailyBonus.currentDay;
    if (currentDay < 0) {
        engine::Log::Warning(
            "DailyBonusPreferences: the record's streak day {} is below 0; the streak starts again",
            currentDay);
        currentDay = 0;
        // A zero claim time makes the next CheckDailyBonus take the fresh-start path.
        lastDayTaken = 0;
    }
}

void DailyBonusPreferences::Save() {
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return;
    }
    SL_DailyBonus& record = hub->data.dailyBonus;
    record.lastDayTaken = lastDayTaken;
    record.currentDay = currentDay;
    // Never lowered here, so the furthest day survives a streak that starts again; GetRewardData
    // relies on that.
    record.maxDayReached = std::max(record.maxDayReached, currentDay);
}

} // namespace quillory
