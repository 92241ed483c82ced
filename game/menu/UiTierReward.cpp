/*
 * Writes a tier's data into the child objects of one card, looking each child up by path at the
 * moment it is needed. The InitAs methods switch a reward object on and mostly fill in its value
 * or picture; none switches another reward off, so they suit a freshly made card that gets one
 * reward. Rank texts and alpha are set separately and in any order.
 */
#include "game/menu/UiTierReward.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/text/Format.h"
#include "engine/text/Localization.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/utility/Functions.h"

namespace quillory {

ENGINE_COMPONENT(UiTierReward);

namespace {

// Gives null when the settings hub, the car table or the index is unavailable. The pointer leads
// into the table itself, so it is for immediate use, not for keeping.
const CarSettings* Car(int carIndex) {
    GameSettings* hub = GameSettings::Instance();
    CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    if (!cars || !cars->IsCarIndex(carIndex)) {
        return nullptr;
    }
    return &cars->carSettings[static_cast<size_t>(carIndex)];
}

} // namespace

void UiTierReward::Describe(engine::FieldList<UiTierReward>&) {}

// Paths start at the card, not at the scene root. Nothing is cached, so a wrong path logs again on
// every call.
engine::GameObject* UiTierReward::Part(std::string_view path) {
    if (engine::Transform* found = transform->Find(path)) {
        return found->gameObject;
    }
    engine::Log::Error("Tier card {}: missing child \"{}\"", gameObject->name, path);
    return nullptr;
}

void UiTierReward::SetPartText(std::string_view path, const std::string& value) {
    if (engine::GameObject* go = Part(path)) {
        if (auto* text = go->GetComponent<engine::ui::Text>()) {
            // The term is emptied together with the write, so the label carries nothing but the
            // literal text given here.
            text->term.clear();
            text->text = value;
        }
    }
}

void UiTierReward::SetPicture(std::string_view path, const std::string& sprite) {
    if (engine::GameObject* go = Part(path)) {
        if (auto* image = go->GetComponent<engine::ui::Image>()) {
            image->sprite = sprite;
        }
    }
}

void UiTierReward::SetRank(int rank) {
    SetPartText("Content/Rank", std::to_string(rank));
}

void UiTierReward::SetTierRanks(int min, int max) {
    // Ranks 4 and 10 give "4. - 10.".
    SetPartText("Content/TierRanks", engine::Format::Composite("{0}. - {1}.", min, max));
}

void UiTierReward::SetTierRanks(int value) {
    SetPartText("Content/TierRanks", std::to_string(value) + ".");
}

void UiTierReward::SetAlpha(float alpha) {
    if (auto* image = GetComponent<engine::ui::Image>()) {
        image->color = engine::Color(0.0f, 0.0f, 0.0f, alpha);
    }
    // The background image sits on the card itself and the canvas group on its "Content" child, so
    // each needs its own write to dim together.
    if (engine::GameObject* content = Part("Content")) {
        if (auto* group = content->GetComponent<engine::ui::CanvasGroup>()) {
            group->alpha = alpha;
        }
    }
}

// A card without a reward stands for no tier, so both rank labels are hidden. Nothing here shows
// them again.
void UiTierReward::InitAsNoReward() {
    if (engine::GameObject* rank = Part("Content/Rank")) {
        rank->SetActive(false);
    }
    if (engine::GameObject* ranks = Part("Content/TierRanks")) {
        ranks->SetActive(false);
    }
    if (engine::GameObject* none = Part("Content/NoReward")) {
        none->SetActive(true);
    }
}

void UiTierReward::InitAsCoins(int value) {
    if (engine::GameObject* panel = Part("Content/RewardCoins")) {
        panel->SetActive(true);
    }
    SetPartText("Content/RewardCoins/RewardValue", " " + Functions::GetCurrencyFormat(value));
}

void UiTierReward::InitAsBlueprints(int value) {
    if (engine::GameObject* panel = Part("Content/RewardBlueprints")) {
        panel->SetActive(true);
    }
    SetPartText("Content/RewardBlueprints/RewardValue", " " + Functions::GetCurrencyFormat(value));
}

void UiTierReward::InitAsBattery(int value) {
    if (engine::GameObject* panel = Part("Content/RewardBattery")) {
        panel->SetActive(true);
    }
    SetPartText("Content/RewardBattery/Text", "+" + std::to_string(value));
}

void UiTierReward::InitAsBatteryRefill(int value) {
    if (engine::GameObject* panel = Part("Content/RewardBatteryRefill")) {
        panel->SetActive(true);
    }
    SetPartText("Content/RewardBatteryRefill/Text",
                engine::Format::Composite(engine::Localization::GetTranslation("REFILL VALUE"), value));
}

void UiTierReward::InitAsCar(int carIndex) {
    if (engine::GameObject* panel = Part("Content/RewardCar")) {
        panel->SetActive(true);
    }
    // With an unknown car the panel is already visible and keeps the picture from its template.
    if (const CarSettings* car = Car(carIndex)) {
        SetPicture("Content/RewardCar/Car", car->uiSprite);
    }
}

void UiTierReward::InitAsCarSkin(int carIndex, int skinIndex) {
    if (engine::GameObject* panel = Part("Content/RewardCarSkin")) {
        panel->SetActive(true);
    }
    const CarSettings* car = Car(carIndex);
    // The skin index counts from 0. It is tested for being negative before the cast, which would
    // turn -1 into a huge number.
    if (car && skinIndex >= 0 && skinIndex < static_cast<int>(car->skinSettings.size())) {
        SetPicture("Content/RewardCarSkin/Car", car->skinSettings[static_cast<size_t>(skinIndex)].uiSprite);
    }
}

void UiTierReward::InitAsUnlockNextCar() {
    if (engine::GameObject* panel = Part("Content/RewardUnlockNextCar")) {
        panel->SetActive(true);
    }
}

void UiTierReward::InitAsCrown(int value) {
    // The value is part of the child's name: 2 shows "Content/RewardCrown2". A value with no such
    // child only logs the missing path.
    if (engine::GameObject* crown = Part("Content/RewardCrown" + std::to_string(value))) {
        crown->SetActive(true);
    }
}

} // namespace quillory
