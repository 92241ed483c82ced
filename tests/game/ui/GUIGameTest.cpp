// The round's interface as a player meets it: the shipped "GameGUI" scene loaded over a small map,
// driven by taps, keys and pad buttons, and read back as the screen shows it.
#include "game/ui/game/GUIGame.h"

#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/text/Localization.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/menu/UiMainBar.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/DailyTaskPreferences.h"
#include "game/ui/PadController.h"
#include "game/ui/game/UiScreenMeters.h"
#include "game/utility/Functions.h"
#include "tests/game/round/LevelFixture.h"

#include <filesystem>

namespace round_tests {
namespace {

using engine::GameObject;
using quillory::GameStateManager;
using quillory::GUIGame;
using Screen = quillory::GUIGame::GameScreens;

// The daily task and the upgrade chain beside the other start-up managers.
constexpr const char* kProgress = R"({"objects": [
    {"name": "DailyTask", "keepAlive": true, "components": [{"type": "DailyTaskPreferences",
      "settings": [{"type": "Coins", "rewardValue": 300}, {"type": "Blueprints", "rewardValue": 2}],
      "settingsCount": 2, "generateMetersMin": 100, "generateMetersMax": 100}]},
    {"name": "Upgrades", "keepAlive": true, "components": [{"type": "AchievementsPreferences",
      "achievementSettings": [{"type": "coinUpgrade", "value": 0.1, "unlockMeters": 50},
                              {"type": "unlockTurbo", "value": 1, "unlockMeters": 100000}],
      "achievementSettingsCount": 2}]}]})";

class GUIGameTest : public LevelFixture {
protected:
    GUIGameTest() {
        const std::filesystem::path terms =
            std::filesystem::path(QUILLORY_ASSETS_DIR) / "text" / "terms.json";
        engine::Localization::LoadFile(terms);
        engine::Localization::SetCurrentLanguage("English");
    }

    void Enter(bool withProgress = false) {
        StartHub();
        if (withProgress) {
            ASSERT_TRUE(LoadSceneJson("Progress", kProgress, engine::LoadSceneMode::Additive));
            StepFrames(1);
            // A first run draws the first task.
            quillory::DailyTaskPreferences::Instance()->FirstStart();
        }
        EnterLevel();
        gui = dynamic_cast<GUIGame*>(quillory::GuiManager::Gui());
        ASSERT_NE(gui, nullptr);
    }
    // Past the HUD's entry fade.
    void Settle() {
        ASSERT_TRUE(StepUntil([&] { return !gui->isScreenInTransition; }, 90));
    }

    GameObject* Find(const std::string& path) {
        // Inactive panels too: the root's hierarchy holds every screen.
        GameObject* root = GameObject::Find("GameGUI");
        engine::Transform* t = root ? root->transform->Find(path) : nullptr;
        EXPECT_NE(t, nullptr) << path;
        return t ? t->gameObject : nullptr;
    }
    std::string Shown(const std::string& path) {
        GameObject* go = Find(path);
        auto* text = go ? go->GetComponent<engine::ui::Text>() : nullptr;
        return text ? text->DisplayedText() : std::string("<no text>");
    }
    bool Visible(const std::string& path) {
        GameObject* go = Find(path);
        if (!go || !go->activeInHierarchy()) {
            return false;
        }
        return engine::ui::CanvasGroup::EffectAt(go).alpha > 0.99f;
    }
    // A finger on the middle of the control, as the player taps it.
    void TapOn(const std::string& path) {
        GameObject* go = Find(path);
        ASSERT_NE(go, nullptr);
        const engine::Vector2 at =
            go->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World().center();
        ui.Input().PointerDown(7, at, engine::ui::PointerKind::Touch);
        ui.Input().PointerUp(7, at, engine::ui::PointerKind::Touch);
        StepFrames(1);
    }
    void Key(engine::KeyCode key) {
        script.KeyDown(0, key).KeyUp(1, key);
        Play();
        StepFrames(2);
    }

    GUIGame* gui = nullptr;
};

TEST_F(GUIGameTest, EscapePausesAfterTheEntryFadeAndThePauseScreenTogglesTheOptions) {
    Enter();
    EXPECT_TRUE(gui->isScreenInTransition);
    EXPECT_EQ(Shown("Hud/TapToRide"), "TAP TO RIDE");
    Key(engine::KeyCode::Escape); // during the entry fade: no pause
    EXPECT_EQ(gui->currentScreen, Screen::screenHud);
    Settle();
    EXPECT_TRUE(Visible("Hud"));

    Key(engine::KeyCode::Escape);
    EXPECT_EQ(gui->currentScreen, Screen::screenPause);
    EXPECT_TRUE(GameStateManager::gamePaused);
    EXPECT_TRUE(Visible("Pause"));
    EXPECT_FALSE(Find("Hud")->activeSelf());
    EXPECT_EQ(Shown("Pause/Panel/Title"), "PAUSED");
    EXPECT_EQ(engine::ui::EventSystem::current()->currentSelectedGameObject(), Find("Pause/Panel/Resume"));

    // The toggles show the saved options and change them.
    hub->data.options.sound = true;
    const bool music = hub->data.options.music;
    Key(engine::KeyCode::Escape); // Escape does not resume
    EXPECT_EQ(gui->currentScreen, Screen::screenPause);
    TapOn("Pause/Panel/Music");
    EXPECT_EQ(hub->data.options.music, !music);
    TapOn("Pause/Panel/Zoom");
    EXPECT_EQ(hub->data.options.zoomSize, Find("Pause/Panel/Zoom")->GetComponent<engine::ui::Toggle>()->isOn);

    TapOn("Pause/Panel/Resume");
    EXPECT_EQ(gui->currentScreen, Screen::screenHud);
    EXPECT_FALSE(GameStateManager::gamePaused);
    EXPECT_TRUE(Visible("Hud"));
    EXPECT_FALSE(Find("Pause")->activeSelf());
}

TEST_F(GUIGameTest, GaugesShowPaintDamageAndFuelAsTheRoundReportsThem) {
    Enter();
    Settle();
    gui->UpdatePaint(57.6f);
    EXPECT_EQ(Shown("Hud/PaintGauge/Value"), "57%");
    EXPECT_NEAR(Find("Hud/PaintGauge/Fill")->GetComponent<engine::ui::Image>()->fillAmount, 0.576f, 1e-5f);

    gui->SetHealth(0.71f, 0);
    EXPECT_EQ(Shown("Hud/DamageGauge/Value"), "29%");
    gui->SetHealth(1.0f, 0);
    EXPECT_EQ(Shown("Hud/DamageGauge/Value"), "0%");

    // The low-fuel state flips only across 0.27.
    gui->SetFuel(0.27f, 0);
    StepFrames(1);
    EXPECT_FALSE(gui->lowFuel);
    gui->SetFuel(0.2f, 0);
    StepFrames(1);
    EXPECT_TRUE(gui->lowFuel);
    gui->SetFuel(0.27f, 0);
    StepFrames(1);
    EXPECT_TRUE(gui->lowFuel);
    // The icon blinks red and white a second apart.
    auto* icon = Find("Hud/FuelGauge/Icon")->GetComponent<engine::ui::Image>();
    const engine::Color first = icon->color;
    StepFrames(61);
    EXPECT_NE(icon->color, first);
    // The slider eases toward its place on the gauge.
    StepFrames(60);
    auto* slider = Find("Hud/FuelGauge/Container/Slider")->GetComponent<engine::ui::RectTransform>();
    const float w = Find("Hud/FuelGauge/Container")->GetComponent<engine::ui::RectTransform>()->rect().width;
    EXPECT_NEAR(slider->anchoredPosition.x, w * 0.27f - w / 2, 1.0f);

    // Values outside the cached range are shown as they are.
    EXPECT_EQ(gui->GetStringValue(57), "57");
    EXPECT_EQ(gui->GetStringValue(150), "150");
    EXPECT_EQ(gui->GetStringValue(-3), "-3");
    EXPECT_EQ(gui->PercentText(250), "250%");
}

TEST_F(GUIGameTest, QuittingFromPauseRunsTheMetersAndAfterScreensAndPaysTheRoundIntoTheRecord) {
    Enter(true);
    Settle();
    StartRound();
    StepFrames(30);
    controller->CollectCoin(40);
    controller->CollectBlueprint(2);
    controller->MetersTravelled = 60;
    const int coins = hub->data.coins;
    const int blueprints = hub->data.blueprints;
    auto* task = quillory::DailyTaskPreferences::Instance();
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->IsAvailable());
    const int taskBefore = task->CurrentMeters();

    Key(engine::KeyCode::Escape);
    ASSERT_EQ(gui->currentScreen, Screen::screenPause);
    TapOn("Pause/Panel/Quit");
    // From the pause screen the meters come without a wait.
    StepFrames(2);
    EXPECT_EQ(gui->currentScreen, Screen::screenMeters);
    EXPECT_TRUE(Find("Meters")->activeSelf());
    EXPECT_TRUE(Find("Background")->activeSelf());
    EXPECT_TRUE(GameStateManager::gamePaused);
    EXPECT_EQ(Shown("Meters/DailyTask/Title"), "DAILY TASK");

    // The upgrade of 50 m is reached: OK waits for its count.
    EXPECT_FALSE(Find("Meters/Ok")->activeSelf());
    ASSERT_TRUE(StepUntil([&] { return Find("Meters/Ok")->activeSelf(); }, 200));
    EXPECT_TRUE(Find("Meters/Upgrades/Main/Claim")->activeSelf());
    EXPECT_EQ(Shown("Meters/Upgrades/Main/Count"), "1 / 2");

    // The top bar only shows the wallet: a tap on it does nothing.
    TapOn("TopBar/Coins");
    EXPECT_EQ(gui->currentScreen, Screen::screenMeters);

    TapOn("Meters/Ok");
    ASSERT_TRUE(StepUntil(
        [&] { return gui->currentScreen == Screen::screenAfter && !gui->isScreenInTransition; }, 900));
    // The task got the round's distance, and the reached upgrade was claimed on the way out.
    EXPECT_EQ(task->CurrentMeters(), taskBefore + 60);
    EXPECT_EQ(hub->data.achievementsStates[0], quillory::AchievementState::claimed);

    EXPECT_EQ(Shown("After/Content/InGameCoins/Text"), "+40");
    EXPECT_EQ(Shown("After/Content/InGameBlueprints/Text"), "+2");
    EXPECT_EQ(static_cast<int>(hub->data.coins), coins + 40);
    EXPECT_EQ(Shown("After/Content/RideText"), "TRY AGAIN!");
    EXPECT_EQ(Shown("TopBar/Coins/Label"), quillory::Functions::GetCurrencyFormat(hub->data.coins));
    StepFrames(30);
    EXPECT_TRUE(Visible("After/Buttons/Menu"));
    EXPECT_EQ(engine::ui::EventSystem::current()->currentSelectedGameObject(), Find("After/Buttons/Menu"));

    TapOn("After/Buttons/Menu");
    ASSERT_TRUE(StepUntil([] { return engine::GameObject::Find("MenuRoot") != nullptr; }, 120));
    EXPECT_FALSE(GameStateManager::gamePaused);
    const bool badge = hub->data.carIconNotification.show && hub->data.carIconNotification.hasEnoughtCoins;
    EXPECT_EQ(quillory::UiLoader::Instance()->loadUiScreen,
              badge ? quillory::Screens::StoreCars : quillory::Screens::Lobby);
    EXPECT_EQ(hub->data.tutorial.state, quillory::TutorialState::GoToMainMenu);

    // What was saved is what comes back.
    hub->data.coins = 0;
    hub->data.blueprints = 0;
    hub->LoadAll();
    EXPECT_EQ(static_cast<int>(hub->data.coins), coins + 40);
    EXPECT_EQ(static_cast<int>(hub->data.blueprints), blueprints + 2);
}

TEST_F(GUIGameTest, AFullCityEndsTheRoundAndTheExitsActOnlyOnceTheScreenHasPaid) {
    Enter();
    Settle();
    StartRound();
    controller->CollectCoin(25);
    const int coins = hub->data.coins;
    gui->UpdatePaint(100.0f);
    EXPECT_TRUE(controller->IsOver());
    // The HUD fades out first; then the meters screen (no upgrades: OK at once).
    ASSERT_TRUE(StepUntil([&] { return Find("Meters/Ok")->activeInHierarchy(); }, 120));
    EXPECT_TRUE(engine::ui::CanvasGroup::EffectAt(Find("Meters")).alpha > 0.0f);
    Key(engine::KeyCode::Escape); // OK by key
    ASSERT_TRUE(StepUntil([&] { return gui->currentScreen == Screen::screenAfter; }, 60));

    // While the screen still counts, the exits do nothing.
    StepFrames(20);
    ASSERT_TRUE(gui->isScreenInTransition);
    gui->ExecuteMenuButton();
    gui->ExecuteCarStoreButton();
    EXPECT_FALSE(gui->afterscreenClosed);
    EXPECT_EQ(engine::GameObject::Find("MenuRoot"), nullptr);

    ASSERT_TRUE(StepUntil([&] { return !gui->isScreenInTransition; }, 900));
    EXPECT_EQ(Shown("After/Content/RideText"), "MASTERPIECE!");
    EXPECT_EQ(Shown("After/Content/Rewards/Slider/Label"), "100%");
    gui->ExecuteCarStoreButton();
    ASSERT_TRUE(StepUntil([] { return engine::GameObject::Find("MenuRoot") != nullptr; }, 120));
    EXPECT_EQ(quillory::UiLoader::Instance()->loadUiScreen, quillory::Screens::StoreCars);
    hub->LoadAll();
    EXPECT_GE(static_cast<int>(hub->data.coins), coins + 25);
}

TEST_F(GUIGameTest, ThePadsStartButtonPausesInGamepadMode) {
    Enter();
    Settle();
    GameObject* managers = GameObject::Create("PadManagers");
    auto* profile = managers->AddComponent<quillory::BuildPreferences>();
    profile->gamePad = true;
    auto* pads = managers->AddComponent<quillory::PadController>();
    script.PadConnect(0, 0);
    Play();
    StepFrames(2);
    ASSERT_TRUE(quillory::PadController::IsPadEnabled());

    // What the single player's actions write into pad 0 when start goes down.
    pads->mPadData[0].pause = true;
    StepFrames(1);
    EXPECT_EQ(gui->currentScreen, Screen::screenPause);
    pads->mPadData[0].pause = false;
    StepFrames(1);
    // Held or pressed again on the pause screen, it does not resume.
    pads->mPadData[0].pause = true;
    StepFrames(2);
    EXPECT_EQ(gui->currentScreen, Screen::screenPause);
}

} // namespace
} // namespace round_tests
