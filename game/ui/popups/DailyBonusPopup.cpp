/*
 * Shows the daily bonus tiles in one of two modes, chosen by justLooking in DailyBonusPreferences.
 * Awake has to collect the child objects before Show can label and fill the tiles from daySlots.
 * When a claim is due, Show raises the large picture and puts focus on it; HideBigPicture then
 * hands focus to the claim button, and AcceptReward grants the bonus and closes. When only
 * looking, the picture stays hidden, the button reads CLOSE and AcceptReward grants nothing.
 */
#include "game/ui/popups/DailyBonusPopup.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/text/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/settings/DailyBonusPreferences.h"

#include <fmt/format.h>

namespace quillory {

ENGINE_COMPONENT(DailyBonusPopup);

void DailyBonusPopup::Describe(engine::FieldList<DailyBonusPopup>& f) {
    f.Base<PopupTemplate>();
    f.Method("HideBigPicture", &DailyBonusPopup::HideBigPicture)
        .Method("AcceptReward", &DailyBonusPopup::AcceptReward)
        .Method("ChangeBG2State", &DailyBonusPopup::ChangeBG2State);
}

void DailyBonusPopup::Awake() {
    PopupTemplate::Awake();
    // Child names count from 1 while the vectors count from 0, so Day1 lands at index 0. Both
    // vectors grow together, which lets Show use one index for a tile's label and its object.
    for (int i = 1; i <= DailyBonusPreferences::DAY_SLOTS; ++i) {
        const std::string day = fmt::format("Panel/Days/Day{}", i);
        dayGOs.emplace_back(Child(day));
        dayTexts.emplace_back(ChildComponent<engine::ui::Text>(day + "/Label"));
    }
    background2 = Child("Background2");
    bigPicture = Child("BigPicture");
    claimButton = ChildComponent<engine::ui::Button>("Panel/Claim");
    claimButtonText = ChildComponent<engine::ui::Text>("Panel/Claim/Label");
}

void DailyBonusPopup::Show() {
    PopupTemplate::Show();
    baseDayText = engine::Localization::GetTranslation("BONUS");
    DailyBonusPreferences* rules = DailyBonusPreferences::Instance();
    const bool looking = rules && rules->justLooking;
    const int shift = rules ? rules->GetDayShift() : 0;
    // This is a tile index, not a day number: with currentDay 5 and a shift of 3, tile 2 is today.
    // Without preferences it falls back to tile 0.
    const int today = rules ? rules->currentDay - shift : 0;
    for (size_t j = 0; j < dayTexts.size(); ++j) {
        const int tile = static_cast<int>(j);
        engine::ui::Text* label = dayTexts[j].Get();
        if (tile == today) {
            SetTerm(label, "TODAY");
        } else if (tile == today + 1) {
            SetTerm(label, "TOMORROW");
        } else {
            // Adding 1 turns the tile index into a day number and the shift moves it along the
            // streak: with a shift of 3, tile 0 shows 4, or 3 when only looking.
            const int number = tile + 1 + shift - (looking ? 1 : 0);
            SetText(label, baseDayText + " " + std::to_string(number));
        }
        engine::GameObject* tileObject = dayGOs[j].Get();
        if (rules && j < rules->daySlots.size() && tileObject) {
            const DailyBonusPreferences::DaySlot& slot = rules->daySlots[j];
            if (auto* image = tileObject->GetComponent<engine::ui::Image>()) {
                image->color = slot.tint;
            }
            if (engine::Transform* reward = tileObject->transform->Find("Reward")) {
                SetText(reward->gameObject->GetComponent<engine::ui::Text>(), slot.text);
            }
            if (engine::Transform* picture = tileObject->transform->Find("RewardImage")) {
                if (auto* image = picture->gameObject->GetComponent<engine::ui::Image>();
                    image && !slot.image.empty()) {
                    // A slot without an image name keeps the sprite the tile already has.
                    image->sprite = slot.image;
                }
            }
        }
    }
    showingBigPicture = false;
    animatingDay = -1;
    if (!looking) {
        animatingDay = today;
        showingBigPicture = true;
        // The intro shows today's own reward picture.
        if (rules && today >= 0 && today < static_cast<int>(rules->daySlots.size()) &&
            !rules->daySlots[static_cast<size_t>(today)].image.empty()) {
            if (auto* icon = ChildComponent<engine::ui::Image>("BigPicture/Icon")) {
                icon->sprite = rules->daySlots[static_cast<size_t>(today)].image;
            }
        }
        SetActive(background2.Get(), true);
        SetActive(bigPicture.Get(), true);
        SetTerm(claimButtonText.Get(), "CLAIM");
    } else {
        SetActive(background2.Get(), false);
        SetActive(bigPicture.Get(), false);
        SetTerm(claimButtonText.Get(), "CLOSE");
    }
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlaySound(MusicManager::SoundType::DailyBonus);
    }
    // While the intro is up, pad A (submit) lands on it and ends it.
    Focus(looking ? (claimButton ? claimButton->gameObject : nullptr) : bigPicture.Get());
}

void DailyBonusPopup::HideBigPicture() {
    DailyBonusPreferences* rules = DailyBonusPreferences::Instance();
    // The showingBigPicture test makes the intro end once per Show, so a repeated press does not
    // replay the reward sound.
    if (!IsLive() || !showingBigPicture || (rules && rules->justLooking)) {
        return;
    }
    SetActive(bigPicture.Get(), false);
    SetActive(background2.Get(), false);
    if (rules) {
        rules->PlayRewardSound();
    }
    showingBigPicture = false;
    Focus(claimButton ? claimButton->gameObject : nullptr);
}

void DailyBonusPopup::AcceptReward() {
    if (!IsLive()) {
        return;
    }
    DailyBonusPreferences* rules = DailyBonusPreferences::Instance();
    // The flag is read here before it is cleared below; clearing it first would turn a mere look
    // at the streak into a grant.
    if (rules && !rules->justLooking) {
        rules->GiveReward();
        animatingDay = -1;
    }
    Click();
    if (rules) {
        rules->justLooking = false;
    }
    Hide();
}

void DailyBonusPopup::ChangeBG2State() {
    // Flips the background from its own active state, without consulting or changing
    // showingBigPicture.
    if (engine::GameObject* bg = background2.Get()) {
        bg->SetActive(!bg->activeSelf());
    }
}

} // namespace quillory
