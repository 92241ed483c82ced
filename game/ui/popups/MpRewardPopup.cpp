/*
 * Shows a league reward and grants it when the player claims. Show parses popupData.mpReward into
 * a type and two values, then opens the panel for that type; a reward that is empty, unreadable or
 * of a type not handled here closes the popup at once. ExecuteClaim passes the stored type and
 * values to ClaimReward, which changes the game data, saves it and, on the main menu, may send an
 * icon flight. rewardShown links the two halves: it is true only between a successful Show and the
 * claim.
 */
#include "game/ui/popups/MpRewardPopup.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/text/Format.h"
#include "engine/text/Localization.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/core/IMenuGui.h"
#include "game/core/ISceneLoader.h"
#include "game/online/LeagueReward.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/utility/Functions.h"

#include <optional>

namespace quillory {

ENGINE_COMPONENT(MpRewardPopup);

namespace {

// These paths serve both the display code and FlightPanel, so a panel renamed in the scene needs
// changing only here.
constexpr const char* kCoins = "Background/Content/RewardCoins";
constexpr const char* kBlueprints = "Background/Content/RewardBlueprints";
constexpr const char* kBattery = "Background/Content/RewardBattery";
constexpr const char* kBatteryRefill = "Background/Content/RewardBatteryRefill";
constexpr const char* kCar = "Background/Content/RewardCar";
constexpr const char* kCarSkin = "Background/Content/RewardCarSkin";
constexpr const char* kUnlockNextCar = "Background/Content/RewardUnlockNextCar";

void Play(MusicManager::SoundType sound) {
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlaySound(sound);
    }
}

CarPreferences* Cars() {
    GameSettings* hub = GameSettings::Instance();
    return hub ? hub->carPreferences.Get() : nullptr;
}

} // namespace

void MpRewardPopup::Describe(engine::FieldList<MpRewardPopup>& f) {
    f.Base<PopupTemplate>();
    f.Field("titleCommon", &MpRewardPopup::titleCommon)
        .Field("titleSpecial", &MpRewardPopup::titleSpecial)
        .Method("ExecuteClaim", &MpRewardPopup::ExecuteClaim);
}

void MpRewardPopup::Awake() {
    PopupTemplate::Awake();
    // A title already assigned through the described fields is kept; the child lookup only fills a
    // gap.
    if (!titleCommon) {
        titleCommon = Child("Background/TitleCommon");
    }
    if (!titleSpecial) {
        titleSpecial = Child("Background/TitleSpecial");
    }
}

bool MpRewardPopup::OnMainMenu() {
    // The scene is checked first, so the menu's current screen counts only while the menu scene is
    // loaded.
    if (SceneLoaderManager::LoadedScene() != SceneType::Menu) {
        return false;
    }
    IMenuGui* menu = MenuGuiManager::Menu();
    return menu && menu->GetCurrentScreen() == Screens::MainMenu;
}

void MpRewardPopup::Show() {
    PopupTemplate::Show();
    Play(MusicManager::SoundType::DailyBonus);
    HideAllRewards();
    // The previous reward is wiped before parsing, so an early exit below cannot leave an old one
    // claimable.
    rewardShown = false;
    rewardType.clear();
    value1 = 0;
    value2 = 0;
    // Every popup type other than MpRewardCommon gets the special title.
    const bool common = popupData.popupType == PopupType::MpRewardCommon;
    SetActive(titleCommon.Get(), common);
    SetActive(titleSpecial.Get(), !common);
    SetRank(popupData.mpRank);
    if (popupData.mpReward.empty()) {
        CloseAtOnce();
        return;
    }
    CarPreferences* cars = Cars();
    // Without car preferences the reader gets empty tables. The car and skin branches index the
    // car table directly and rely on this step having checked the values.
    const std::optional<LeagueReward> reward = ReadLeagueReward(
        popupData.mpReward, cars ? LeagueRewardTables::FromCars(*cars) : LeagueRewardTables{});
    if (!reward) {
        CloseAtOnce();
        return;
    }
    rewardType = reward->rewardType;
    value1 = reward->value1;
    value2 = reward->value2;
    rewardShown = true;
    if (rewardType == "coins") {
        InitAsCoins(value1);
    } else if (rewardType == "blueprints") {
        InitAsBlueprints(value1);
    } else if (rewardType == "battery") {
        InitAsBattery(value1);
    } else if (rewardType == "batteryrefill") {
        InitAsBatteryRefill(value1);
    } else if (rewardType == "car") {
        StartCoroutine(InitAsCar(value1));
    } else if (rewardType == "skin") {
        // The reward counts skins from 1 and the table from 0, so a value2 of 3 means
        // skinSettings[2]. ClaimReward makes the same subtraction.
        StartCoroutine(InitAsCarSkin(value1, value2 - 1));
    } else if (rewardType == "nextcarunlock") {
        StartCoroutine(InitAsUnlockNextCar());
    } else {
        // "crown" belongs to the legendary strip; any other type is not shown here.
        rewardShown = false;
        CloseAtOnce();
    }
}

void MpRewardPopup::CloseAtOnce() {
    Hide();
    // The fade-in has not begun, so no fade-out would end and free the queue: the popup goes now.
    transform->SetLocalScale({0.0f, 0.0f, 0.0f});
    DeactivatePopup();
}

void MpRewardPopup::HideAllRewards() {
    // Clears every reward panel so that only the one opened for the current type is visible.
    for (const char* panel :
         {kBatteryRefill, kBattery, kUnlockNextCar, kCar, kCarSkin, kBlueprints, kCoins}) {
        SetActive(Child(panel), false);
    }
}

void MpRewardPopup::SetRank(int rank) {
    SetText(ChildComponent<engine::ui::Text>("Background/Rank"), std::to_string(rank));
    SetText(ChildComponent<engine::ui::Text>("Background/Rank/OrdinalIndicator"),
            Functions::GetOrdinalIdicatorLocalizedString(rank));
}

void MpRewardPopup::InitAsCoins(int value) {
    SetActive(Child(kCoins), true);
    SetText(ChildComponent<engine::ui::Text>(std::string(kCoins) + "/RewardValue"),
            " " + Functions::GetCurrencyFormat(value));
}

void MpRewardPopup::InitAsBlueprints(int value) {
    SetActive(Child(kBlueprints), true);
    SetText(ChildComponent<engine::ui::Text>(std::string(kBlueprints) + "/RewardValue"),
            " " + Functions::GetCurrencyFormat(value));
}

void MpRewardPopup::InitAsBattery(int value) {
    SetActive(Child(kBattery), true);
    SetText(ChildComponent<engine::ui::Text>(std::string(kBattery) + "/Text"), "+" + std::to_string(value));
}

void MpRewardPopup::InitAsBatteryRefill(int value) {
    SetActive(Child(kBatteryRefill), true);
    SetText(ChildComponent<engine::ui::Text>(std::string(kBatteryRefill) + "/Text"),
            engine::Format::Composite(engine::Localization::GetTranslation("REFILL VALUE"), value));
}

// The strings are taken by value because the routine is suspended for over a second and must own
// them for the later lookups.
engine::Routine MpRewardPopup::ShowCar(std::string panel, std::string sprite) {
    SetActive(Child(panel), true);
    if (auto* picture = ChildComponent<engine::ui::Image>(panel + "/Car")) {
        picture->sprite = sprite;
    }
    co_await engine::WaitForSeconds(1.0f);
    // The lights run as their own routine next to this one. They first go on at about 1.1 s and
    // the sound plays at about 1.2 s, during that first flash.
    StartCoroutine(IE_CarLightAnimation(Child(panel + "/Car/LightLeft"), Child(panel + "/Car/LightRight")));
    co_await engine::WaitForSeconds(0.2f);
    Play(MusicManager::SoundType::BuyCar);
}

engine::Routine MpRewardPopup::InitAsCar(int carIndex) {
    // ReadLeagueReward has checked the index against the car table.
    CarPreferences* cars = Cars();
    const std::string sprite =
        cars ? cars->carSettings[static_cast<size_t>(carIndex)].uiSprite : std::string();
    // This is a plain function that looks up the sprite at once and hands back ShowCar's routine
    // for the caller to start.
    return ShowCar(kCar, sprite);
}

// skinIndex is already counted from 0 here, because Show subtracts 1 before the call.
engine::Routine MpRewardPopup::InitAsCarSkin(int carIndex, int skinIndex) {
    CarPreferences* cars = Cars();
    const std::string sprite = cars ? cars->carSettings[static_cast<size_t>(carIndex)]
                                          .skinSettings[static_cast<size_t>(skinIndex)]
                                          .uiSprite
                                    : std::string();
    return ShowCar(kCarSkin, sprite);
}

engine::Routine MpRewardPopup::InitAsUnlockNextCar() {
    SetActive(Child(kUnlockNextCar), true);
    // The locked panel stands for a second before the lock animation object is switched on.
    co_await engine::WaitForSeconds(1.0f);
    SetActive(Child(std::string(kUnlockNextCar) + "/Scale/AnimatedLock"), true);
}

engine::Routine MpRewardPopup::IE_CarLightAnimation(engine::Ref<engine::GameObject> light1,
                                                    engine::Ref<engine::GameObject> light2) {
    // Capturing by reference works across the waits because the two parameters live in the
    // routine's own frame.
    const auto lights = [&](bool on) {
        SetActive(light1.Get(), on);
        SetActive(light2.Get(), on);
    };
    co_await engine::WaitForSeconds(0.1f);
    for (int flash = 0; flash < 3; ++flash) {
        // The gap comes between flashes only, not after the last. In all that is 0.1 + 3 * 0.13 +
        // 2 * 0.1 = 0.69 s, ending with the lights off.
        if (flash > 0) {
            co_await engine::WaitForSeconds(0.1f);
        }
        lights(true);
        co_await engine::WaitForSeconds(0.13f);
        lights(false);
    }
}

void MpRewardPopup::ExecuteClaim() {
    if (!IsLive()) {
        return;
    }
    // The claim runs before Hide, while the popup is still up, since the flight takes its start
    // from an icon inside the panel.
    ClaimReward();
    Hide();
    Click();
}

std::string MpRewardPopup::FlightPanel() const {
    if (rewardType == "coins") {
        return kCoins;
    }
    if (rewardType == "blueprints") {
        return kBlueprints;
    }
    if (rewardType == "battery") {
        return kBattery;
    }
    if (rewardType == "batteryrefill") {
        return kBatteryRefill;
    }
    // Cars, skins and the car unlock have no flying icon; the empty path tells ClaimReward to skip
    // the flight.
    return {};
}

void MpRewardPopup::ClaimReward() {
    GameSettings* hub = GameSettings::Instance();
    CarPreferences* cars = Cars();
    bool granted = false;
    // Nothing is granted without a successfully shown reward, so a claim after CloseAtOnce for an
    // unknown type changes nothing.
    if (rewardShown && hub) {
        if (rewardType == "coins") {
            hub->AddCoins(value1);
            granted = true;
        } else if (rewardType == "blueprints") {
            hub->AddBlueprint(value1);
            granted = true;
        } else if (rewardType == "battery") {
            // A battery reward raises the capacity, whereas a refill below adds charge through
            // AddBattery.
            hub->IncreaseBatteryCapacity(value1);
            granted = true;
        } else if (rewardType == "batteryrefill") {
            hub->AddBattery(value1, true);
            granted = true;
        } else if (cars && (rewardType == "car" || rewardType == "nextcarunlock")) {
            if (rewardType == "car") {
                cars->FreeCar(value1);
            } else {
                cars->UnlockCar();
            }
            granted = true;
            IMenuGui* menu =
                SceneLoaderManager::LoadedScene() == SceneType::Menu ? MenuGuiManager::Menu() : nullptr;
            // Outside the menu scene this is None, so neither redraw runs. It can equal StoreCars
            // only when menu is set, which is why menu is used below without another check.
            const Screens screen = menu ? menu->GetCurrentScreen() : Screens::None;
            if (screen == Screens::Lobby) {
                // The pre-round screen redraws its car card on this news.
                CarPreferences::OnCarsChanged.Invoke(cars->SelectedCarIndex());
            } else if (screen == Screens::StoreCars) {
                // Showing the store again redraws it.
                menu->SwitchToScreen(Screens::StoreCars, 0.3f);
            }
        } else if (cars && rewardType == "skin") {
            CarSettings& car = cars->carSettings[static_cast<size_t>(value1)];
            car.skinSettings[static_cast<size_t>(value2 - 1)].state = SkinState::bought;
            // The skin is put on the car as well as marked bought, so the player sees it without
            // choosing it.
            car.selectedSkin = value2 - 1;
            granted = true;
        }
    }
    // Cleared whether or not anything was granted, so a second claim cannot pay out again.
    rewardShown = false;
    // granted is set only inside the branch that tested hub, so hub is not null here. Saving comes
    // before the flight, which is only a visual effect.
    if (granted) {
        hub->SaveAll();
        const std::string panel = FlightPanel();
        if (!panel.empty() && OnMainMenu()) {
            engine::GameObject* icon = Child(panel + "/Icon");
            RewardFlight flight;
            // FlightPanel returned a path, so the type is one of four; after coins and blueprints,
            // only the two battery kinds remain for the last case.
            flight.icon = rewardType == "coins"        ? RewardIcon::Coins
                          : rewardType == "blueprints" ? RewardIcon::Blueprints
                                                       : RewardIcon::Batteries;
            // A panel without an Icon child still sends the flight, with no starting transform.
            flight.from = icon ? icon->transform : nullptr;
            flight.visibleSeconds = CLAIM_VISIBLE_SECONDS;
            OnRewardFlight.Invoke(flight);
        }
    }
    Play(MusicManager::SoundType::ClaimCoin);
}

} // namespace quillory
