// The round's interface as a player meets it: the shipped "GameGUI" scene loaded over a small map,
// driven by taps, keys and pad buttons, and read back as the screen shows it.
#include "game/ui/game/GUIGame.h"

#include "engine/animation/AnimationSystem.h"
#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/ShareRecorder.h"
#include "engine/render/Texture.h"
#include "engine/text/Localization.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/DailyTaskPreferences.h"
#include "game/ui/Controller.h"
#include "game/ui/PadController.h"
#include "game/ui/UiMainBar.h"
#include "game/ui/UiParticleEmitter.h"
#include "game/ui/game/UiPickUpWidgets.h"
#include "game/ui/game/UiRewards.h"
#include "game/ui/game/UiScreenLastSave.h"
#include "game/ui/game/UiScreenMeters.h"
#include "game/utility/Functions.h"
#include "tests/game/modes/LevelFixture.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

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
        if (!hub) {
            StartHub();
        }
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

    // A build with pad support: only there does a screen's pad focus hold.
    void PadBuild() {
        GameObject::Create("Profile")->AddComponent<quillory::BuildPreferences>()->gamePad = true;
    }

    GUIGame* gui = nullptr;
    // Pop animations and the animation events that end them.
    engine::AnimationSystem animation{Engine()};
};

TEST_F(GUIGameTest, EscapePausesAfterTheEntryFadeAndThePauseScreenTogglesTheOptions) {
    Enter();
    PadBuild();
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

TEST_F(GUIGameTest, ThePauseButtonIsInertUntilTheRoundStartsThenATouchPauses) {
    Enter();
    Settle();
    TapOn("Hud/PauseButton");
    EXPECT_EQ(gui->currentScreen, Screen::screenHud);
    EXPECT_FALSE(GameStateManager::gamePaused);
    StartRound();
    StepFrames(1);
    TapOn("Hud/PauseButton");
    EXPECT_EQ(gui->currentScreen, Screen::screenPause);
    EXPECT_TRUE(GameStateManager::gamePaused);
    // Quitting ends the round once, through the after-round screens.
    TapOn("Pause/Panel/Quit");
    TapOn("Pause/Panel/Quit");
    EXPECT_TRUE(controller->IsOver());
    StepFrames(2);
    EXPECT_EQ(gui->currentScreen, Screen::screenMeters);
}

TEST_F(GUIGameTest, ARoundThatEndsDuringTheEntryFadeStillReachesTheMetersScreen) {
    Enter();
    StartRound();
    ASSERT_TRUE(gui->isScreenInTransition);
    gui->UpdatePaint(100.0f);
    EXPECT_TRUE(controller->IsOver());
    ASSERT_TRUE(StepUntil([&] { return gui->currentScreen == Screen::screenMeters; }, 120));
    EXPECT_TRUE(StepUntil([&] { return Find("Meters")->activeSelf(); }, 60));
}

// The round's photo is shown from its render texture and read back only when the player shares it
// (a megapixel picture for a share that may never come): the share sheet gets the photo's pixels,
// at the render texture's size, once sharing is asked for and not before.
TEST_F(GUIGameTest, ThePhotosPictureIsReadBackOnlyWhenShared) {
    engine::ShareRecorder sheet;
    std::filesystem::create_directories(AssetsDir() / "config");
    std::filesystem::copy_file(std::filesystem::path(QUILLORY_ASSETS_DIR) / "config" / "links.json",
                               AssetsDir() / "config" / "links.json");
    Enter();
    Settle();
    StartRound();
    StepFrames(5);
    gui->UpdatePaint(100.0f);
    ASSERT_TRUE(StepUntil([&] { return gui->currentScreen == Screen::screenMeters; }, 120));
    ASSERT_TRUE(StepUntil([&] { return Find("Meters")->activeSelf(); }, 60));
    EXPECT_TRUE(sheet.Requests().empty());

    gui->photo.Share();
    ASSERT_EQ(sheet.Requests().size(), 1u);
    engine::Camera* camera = gui->photo.snapCamera.Get();
    ASSERT_TRUE(camera && camera->targetTexture);
    const engine::Image& picture = sheet.Requests()[0].picture;
    EXPECT_EQ(picture.Width(), camera->targetTexture->width());
    EXPECT_EQ(picture.Height(), camera->targetTexture->height());
}

// The after screen shows the photo about half the screen high: it is drawn that large, 512 pixels
// at least (for sharing) and the authored render texture's size at most, and raw images find it
// by the name it is shown under.
TEST_F(GUIGameTest, ThePhotoIsDrawnAsLargeAsTheAfterScreenShowsIt) {
    Enter();
    Settle();
    engine::Camera* camera = gui->photo.snapCamera.Get();
    ASSERT_TRUE(camera && camera->targetTexture);
    ASSERT_EQ(camera->targetTexture->width(), 1024);
    const std::shared_ptr<engine::RenderTexture> authored = camera->targetTexture;
    const struct {
        int screenHeight;
        int side;
    } cases[] = {{720, 512}, {300, 512}, {1080, 540}, {1441, 721}, {2048, 1024}, {4320, 1024}, {720, 512}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenHeight);
        gui->photo.FitTarget(*camera, c.screenHeight);
        ASSERT_TRUE(camera->targetTexture);
        EXPECT_EQ(camera->targetTexture->width(), c.side);
        EXPECT_EQ(camera->targetTexture->height(), c.side);
        EXPECT_EQ(camera->targetTexture->depth(), authored->depth());
        EXPECT_EQ(engine::Texture::Find(camera->targetTexture->name).get(), camera->targetTexture.get());
    }
    EXPECT_EQ(camera->targetTexture->name, quillory::RoundPhoto::SNAPSHOT_TEXTURE);
}

TEST_F(GUIGameTest, GaugesShowPaintDamageAndFuelAsTheRoundReportsThem) {
    StartHub();
    // The first goal was paid in an earlier round: it has no line.
    hub->levelPreferences->CurrentLevel().rewards[0].isRewarded = true;
    Enter();
    Settle();
    // The other goals' lines stand where the gauge reaches them (goals at 55 % and 80 %), placed
    // when the HUD starts, before its first layout.
    const float fillWidth =
        Find("Hud/PaintGauge/Fill")->GetComponent<engine::ui::RectTransform>()->rect().width;
    ASSERT_GT(fillWidth, 100.0f);
    EXPECT_FALSE(Find("Hud/PaintGauge/Lines/Line0")->activeSelf());
    EXPECT_NEAR(
        Find("Hud/PaintGauge/Lines/Line1")->GetComponent<engine::ui::RectTransform>()->anchoredPosition.x,
        fillWidth * 0.55f, 0.5f);
    EXPECT_NEAR(
        Find("Hud/PaintGauge/Lines/Line2")->GetComponent<engine::ui::RectTransform>()->anchoredPosition.x,
        fillWidth * 0.80f, 0.5f);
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
    PadBuild();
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
    // Each bar's marker stands at the end of its fill, though the screen opened before its layout.
    for (const char* bar : {"Meters/DailyTask/Bar", "Meters/Upgrades/Main/Bar"}) {
        const std::string path(bar);
        const auto* fill = Find(path + "/Fill")->GetComponent<engine::ui::Image>();
        const float w = fill->gameObject->GetComponent<engine::ui::RectTransform>()->rect().width;
        EXPECT_NEAR(Find(path + "/Marker")->transform->localPosition().x, w * fill->fillAmount - w / 2, 1.0f)
            << path;
    }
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
    // The offered car has no card picture of its own among the sprites: the card shows a car, not a blank.
    ASSERT_TRUE(Find("After/Buttons/CarCard")->activeSelf());
    EXPECT_EQ(Find("After/Buttons/CarCard/Image")->GetComponent<engine::ui::Image>()->sprite,
              GUIGame::GENERIC_CAR_SPRITE);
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

// Each exit walks the car offers twice: a car the first walk offers behind a bought one does not
// count as that walk's offer once the second walk meets it, so a later bought car offers the next.
class GUIGameExitTest : public GUIGameTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GUIGameExitTest, AnExitOffersTheLockedCarBehindEachBoughtRun) {
    using quillory::CarState;
    Enter();
    Settle();
    StartRound();
    gui->UpdatePaint(100.0f);
    ASSERT_TRUE(StepUntil([&] { return Find("Meters/Ok")->activeInHierarchy(); }, 120));
    Key(engine::KeyCode::Escape);
    ASSERT_TRUE(StepUntil(
        [&] { return gui->currentScreen == Screen::screenAfter && !gui->isScreenInTransition; }, 900));

    // Bought, locked, bought, locked: as a car given for free leaves the store.
    quillory::CarPreferences* cars = hub->carPreferences.Get();
    ASSERT_NE(cars, nullptr);
    cars->carSettings.resize(4, cars->carSettings[1]);
    cars->carSettingsCount = 4;
    cars->order = {0, 1, 2, 3};
    const std::vector<CarState> before = {CarState::bought, CarState::locked, CarState::bought,
                                          CarState::locked};
    for (size_t i = 0; i < before.size(); ++i) {
        cars->carSettings[i].state = before[i];
    }
    if (GetParam()) {
        gui->ExecuteMenuButton();
    } else {
        gui->ExecuteCarStoreButton();
    }
    ASSERT_TRUE(gui->afterscreenClosed);
    std::vector<CarState> after;
    for (const quillory::CarSettings& car : cars->carSettings) {
        after.push_back(car.state);
    }
    EXPECT_EQ(after, (std::vector<CarState>{CarState::bought, CarState::earlyAccess, CarState::bought,
                                            CarState::earlyAccess}));
}

INSTANTIATE_TEST_SUITE_P(Exits, GUIGameExitTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Menu" : "CarStore"); });

// A round that painted anything counts towards the second rate-the-app request once the after
// screen shows; one that painted nothing does not.
class GUIGameRateTest : public GUIGameTest, public ::testing::WithParamInterface<float> {};

TEST_P(GUIGameRateTest, TheAfterScreenCountsAPaintedRoundTowardsTheSecondRateRequest) {
    Enter();
    Settle();
    quillory::SL_RateApp& rate = hub->data.rateApp;
    rate.showedAttempt1 = true;
    rate.boughtNewCar = true;
    rate.time = engine::DateTime::UtcNow().AddDays(-1);
    StartRound();
    if (GetParam() > 0.0f) {
        gui->UpdatePaint(GetParam());
    } else {
        controller->SetGameOver(false);
    }
    ASSERT_TRUE(StepUntil([&] { return Find("Meters/Ok")->activeInHierarchy(); }, 240));
    Key(engine::KeyCode::Escape);
    ASSERT_TRUE(StepUntil(
        [&] { return gui->currentScreen == Screen::screenAfter && !gui->isScreenInTransition; }, 900));
    EXPECT_EQ(rate.finishedNewLevel, GetParam() > 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Paint, GUIGameRateTest, ::testing::Values(100.0f, 0.0f), [](const auto& info) {
    return std::string(info.param > 0 ? "Painted" : "Unpainted");
});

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

TEST_F(GUIGameTest, GoalsReachedInARoundAreAnnouncedOnceAndTheThirdOffersToFinishNow) {
    StartHub();
    hub->levelPreferences->SetSelectedLevelIndex(1);
    Enter();
    Settle();
    StartRound();
    // Goals at 30 %, 55 % and 80 %: two crossed in one frame, the widget shows the later one.
    gui->UpdatePaint(56.0f);
    StepFrames(1);
    EXPECT_TRUE(Find("Hud/RewardNotification/Reward0")->activeSelf());
    EXPECT_EQ(Shown("Hud/RewardNotification/Reward0/Panel/BlueprintValue"), "+3");
    EXPECT_FALSE(Find("Hud/RewardNotification/Reward0/Panel/CoinValue")->activeSelf());
    EXPECT_FALSE(gui->isFinishNowActive);

    gui->UpdatePaint(81.0f);
    StepFrames(1);
    EXPECT_EQ(Shown("Hud/RewardNotification/Reward0/Panel/Description"), "UNLOCK NEXT MAP");
    EXPECT_TRUE(gui->isFinishNowActive);
    EXPECT_TRUE(Find("Hud/FinishNow")->activeSelf());
    EXPECT_EQ(Shown("Hud/FinishNow/Label"), "FINISH NOW");
    TapOn("Hud/FinishNow");
    EXPECT_TRUE(controller->IsOver());
}

TEST_F(GUIGameTest, ACoinBonusGoalIsAnnouncedWithItsBonusNotThePreviousGoalsAmount) {
    StartHub();
    hub->levelPreferences->SetSelectedLevelIndex(1);
    hub->levelPreferences->levelSettings[1].rewards[1].rewardType = quillory::Rewards::PercentualCoinBonus;
    Enter();
    Settle();
    StartRound();
    gui->UpdatePaint(31.0f);
    StepFrames(1);
    EXPECT_EQ(Shown("Hud/RewardNotification/Reward0/Panel/CoinValue"), "+150");
    gui->UpdatePaint(56.0f);
    StepFrames(1);
    EXPECT_FALSE(Find("Hud/RewardNotification/Reward0/Panel/CoinValue")->activeSelf());
    EXPECT_EQ(Shown("Hud/RewardNotification/Reward0/Panel/Description"), "55% COIN BONUS");
}

TEST_F(GUIGameTest, TheFirstMapNeverOffersToFinishNow) {
    Enter();
    Settle();
    StartRound();
    gui->UpdatePaint(95.0f);
    StepFrames(3);
    EXPECT_FALSE(gui->isFinishNowActive);
    EXPECT_FALSE(Find("Hud/FinishNow")->activeSelf());
}

TEST_F(GUIGameTest, TheAfterScreenBarPaysGoalsItPassesOnceAndSendsTheirIconsToTheTopBar) {
    Enter();
    Settle();
    StartRound();
    gui->UpdatePaint(60.0f);
    controller->SetGameOver(false);
    ASSERT_TRUE(StepUntil([&] { return Visible("Meters/Ok"); }, 120));
    StepFrames(1);
    TapOn("Meters/Ok");
    ASSERT_TRUE(StepUntil([&] { return gui->currentScreen == Screen::screenAfter; }, 60));
    auto* emitter = Find("After/CoinEmitter")->GetComponent<quillory::UiParticleEmitter>();
    ASSERT_NE(emitter, nullptr);
    bool flew = false;
    std::string topBarWhenLanded;
    ASSERT_TRUE(StepUntil(
        [&] {
            flew = flew || emitter->activated;
            return !gui->isScreenInTransition;
        },
        900));
    EXPECT_TRUE(flew);
    EXPECT_EQ(Shown("After/Content/Rewards/Slider/Label"), "60%");
    const auto& goals = hub->levelPreferences->CurrentLevel().rewards;
    EXPECT_TRUE(goals[0].rewardingAnimation);
    EXPECT_TRUE(goals[1].rewardingAnimation);
    EXPECT_FALSE(goals[2].rewardingAnimation);
    EXPECT_TRUE(goals[0].isRewarded);
    // The bar stands between the second and third goal: 0.5 + 0.5 × 5 / 25.
    EXPECT_NEAR(Find("After/Content/Rewards/Fill")->GetComponent<engine::ui::Image>()->fillAmount, 0.6f,
                1e-4f);
    EXPECT_EQ(Shown("After/Content/Rewards/Reward0/Layout/CoinValue"), "150");
    EXPECT_EQ(Shown("After/Content/Rewards/Reward2/Description"), "UNLOCK NEXT MAP");
    EXPECT_EQ(Shown("After/Content/Rewards/Reward1/TextPercent"), "55%");
    // The top bar counted up to the saved wallet.
    EXPECT_EQ(Shown("TopBar/Coins/Label"), quillory::Functions::GetCurrencyFormat(hub->data.coins));
}

TEST_F(GUIGameTest, TheBarPositionSpansTwoGoalsPerHalfAndTreatsAnEmptySpanAsFull) {
    using quillory::UiRewards;
    struct Case {
        float v, g0, g1, g2, want;
    };
    for (const Case& c : {Case{10, 30, 55, 80, 0.0f}, Case{30, 30, 55, 80, 0.0f}, Case{55, 30, 55, 80, 0.5f},
                          Case{67.5f, 30, 55, 80, 0.75f}, Case{90, 30, 55, 80, 1.0f},
                          Case{40, 40, 40, 80, 0.5f}, Case{60, 40, 40, 80, 0.75f}, Case{70, 30, 70, 70, 0.5f},
                          Case{71, 30, 70, 70, 1.0f}, Case{50, 50, 50, 50, 0.5f}}) {
        const float got = UiRewards::BarPosition(c.v, c.g0, c.g1, c.g2);
        EXPECT_FALSE(std::isnan(got));
        EXPECT_FLOAT_EQ(got, c.want) << c.v << " between " << c.g0 << ", " << c.g1 << ", " << c.g2;
    }
}

TEST_F(GUIGameTest, AWidgetMissingChildrenIsReportedByNameAndShowsTheRest) {
    Enter();
    Settle();
    // A widget without its coin group, and a label whose term the table does not know.
    GameObject* widget = GameObject::Create("BrokenWidget");
    widget->transform->SetParent(Find("After/Content/Rewards")->transform, false);
    GameObject* label = GameObject::Create("TextPercent");
    label->transform->SetParent(widget->transform, false);
    auto* text = label->AddComponent<engine::ui::Text>();
    auto* bar = Find("After/Content/Rewards")->GetComponent<quillory::UiRewards>();
    bar->rewards = {widget};
    quillory::RewardStruct coins(quillory::Rewards::Coins);
    coins.unlockPercent = 42;
    bar->AddReward(coins, false, 0);
    EXPECT_TRUE(Logged("widget 'BrokenWidget' has no child 'Layout/CoinValue'"));
    EXPECT_EQ(text->DisplayedText(), "42%");
    text->term = "NO SUCH TERM";
    EXPECT_EQ(text->DisplayedText(), "NO SUCH TERM");
    // A widget index past the list is reported, not read.
    bar->AddReward(coins, false, 5);
    EXPECT_TRUE(Logged("no widget 5"));
}

TEST_F(GUIGameTest, OkBeforeTheTaskCountEndsStillCreditsTheRoundAndAClaimActsOnce) {
    Enter(true);
    Settle();
    StartRound();
    // The whole chain claimed already, so OK shows at once.
    for (auto& link : quillory::AchievementsPreferences::Instance()->achievementSettings) {
        link.state = quillory::AchievementState::claimed;
    }
    auto* task = quillory::DailyTaskPreferences::Instance();
    controller->MetersTravelled = 120;
    controller->SetGameOver(false);
    ASSERT_TRUE(StepUntil([&] { return Visible("Meters/Ok"); }, 120));
    StepFrames(1);
    EXPECT_TRUE(Find("Meters/Upgrades/CompletedAll")->activeSelf());
    // The task's count has not even begun: it waits a second first.
    EXPECT_EQ(task->CurrentMeters(), 0);
    TapOn("Meters/Ok");
    // The round completed the task (100 m); OK claimed it on the way out.
    EXPECT_EQ(static_cast<int>(hub->data.dailyTask.rewardIndex), 1);
    EXPECT_FALSE(task->IsAvailable());
    const int coins = hub->data.coins;
    auto* meters = Find("Meters")->GetComponent<quillory::UiScreenMeters>();
    meters->ExecuteButtonClaimDailyTask();
    meters->ExecuteButtonClaimDailyTask();
    StepFrames(30);
    EXPECT_EQ(static_cast<int>(hub->data.coins), coins);
    // The closed task shows when the next one opens, as hours, minutes and seconds.
    EXPECT_TRUE(Find("Meters/DailyTask/TimerGroup")->activeSelf());
    EXPECT_EQ(Shown("Meters/DailyTask/TimerGroup/Label"), "NEXT TASK IN");
    const std::string left = Shown("Meters/DailyTask/TimerGroup/Time");
    EXPECT_EQ(left.size(), 8u) << left;
    EXPECT_EQ(left.substr(0, 3), "11:") << left;
    ASSERT_TRUE(StepUntil([&] { return gui->currentScreen == Screen::screenAfter; }, 60));
}

TEST_F(GUIGameTest, PickUpLabelsPopForPlayerCarsFromThePoolAndTheIndicatorShowsTheRunningPowerUp) {
    Enter();
    Settle();
    GameObject* pickUp = GameObject::Create("Coin");
    pickUp->transform->SetPosition({4, 0, 2});
    auto* label = pickUp->AddComponent<quillory::Ui3DCoinLabel>();
    label->value = 25.7f;
    label->textColor = engine::Color(0, 1, 0, 1);
    StepFrames(1);
    auto* pool = engine::GameObject::Find("CoinsContainer")->GetComponent<quillory::Ui3DCoinContainer>();
    ASSERT_EQ(label->coinsContainer.Get(), pool);

    GameObject* civil = GameObject::Create("Civil");
    civil->tag = "Civil";
    auto* civilCollider = civil->AddComponent<engine::BoxCollider>();
    label->OnTriggerEnter(civilCollider);
    EXPECT_EQ(pool->FreeLabel(), 0);

    GameObject* player = GameObject::Create("Car");
    player->tag = "Player";
    auto* playerCollider = player->AddComponent<engine::BoxCollider>();
    for (int i = 0; i < 7; ++i) {
        label->OnTriggerEnter(playerCollider);
    }
    // Six labels, all busy; the seventh pick-up shows none.
    EXPECT_EQ(pool->FreeLabel(), -1);
    EXPECT_EQ(pool->objectTexts2[0]->text, "25");
    EXPECT_EQ(pool->objectTexts2[0]->color, engine::Color(0, 1, 0, 1));
    EXPECT_NEAR(pool->objects[0]->transform->position().y, 1.0f, 1e-4f);
    // They pop and go: free again.
    ASSERT_TRUE(StepUntil([&] { return pool->FreeLabel() == 0; }, 90));

    // The indicator: nothing running hides it; a running power-up shows its picture and whole seconds.
    auto* indicator = Find("Hud/PowerUp")->GetComponent<quillory::UiPowerUp>();
    quillory::UiPowerUp::Running running;
    quillory::UiPowerUp::activeSource = [&] { return running; };
    StepFrames(1);
    EXPECT_FALSE(Find("Hud/PowerUp/Container")->activeSelf());
    running = {quillory::PowerUpType::Turbo, 4.7f, -1};
    StepFrames(1);
    EXPECT_TRUE(Find("Hud/PowerUp/Container")->activeSelf());
    EXPECT_EQ(Shown("Hud/PowerUp/Container/Time"), "4");
    EXPECT_EQ(Find("Hud/PowerUp/Container/Icon")->GetComponent<engine::ui::Image>()->sprite,
              "ui/powerup_Turbo");
    running = {quillory::PowerUpType::CopFreezer, 0.4f, -1};
    StepFrames(1);
    EXPECT_EQ(indicator->currentType, quillory::PowerUpType::CopFreezer);
    EXPECT_EQ(Shown("Hud/PowerUp/Container/Time"), "0");
    running = {quillory::PowerUpType::Count, 0.0f, -1};
    StepFrames(1);
    EXPECT_FALSE(Find("Hud/PowerUp/Container")->activeSelf());
    quillory::UiPowerUp::activeSource = nullptr;
}

TEST_F(GUIGameTest, ATeamIndicatorShowsItsTeamsNthRunningPowerUp) {
    GameObject* go = GameObject::Create("TeamIndicator");
    GameObject* container = GameObject::Create("Container");
    auto* indicator = go->AddComponent<quillory::UiPowerUp>();
    indicator->container = container;
    indicator->index = 1;
    indicator->isLocalTeam = false;
    using R = quillory::UiPowerUp::Running;
    std::vector<R> running{{quillory::PowerUpType::Turbo, 5, 2}, {quillory::PowerUpType::BrushUP, 3, 1}};
    quillory::UiPowerUp::runningSource = [&] { return running; };
    StepFrames(2);
    EXPECT_FALSE(container->activeSelf());
    running.push_back({quillory::PowerUpType::Invisible, 2, 2});
    StepFrames(1);
    EXPECT_TRUE(container->activeSelf());
    EXPECT_EQ(indicator->currentType, quillory::PowerUpType::Invisible);
    running.erase(running.begin());
    StepFrames(1);
    EXPECT_FALSE(container->activeSelf());
    quillory::UiPowerUp::runningSource = nullptr;
}

TEST_F(GUIGameTest, EveryScreenFitsOnNarrowAndWideWindowsWithoutOverlaps) {
    // The last-save offer's template and its animations, as shipped.
    const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
    for (const char* folder : {"templates", "animations"}) {
        std::filesystem::copy(shipped / folder, AssetsDir() / folder,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
    Enter();
    Settle();
    const std::vector<std::vector<std::string>> screens{
        {"Hud/PaintGauge", "Hud/DamageGauge", "Hud/FuelGauge", "Hud/FuelGauge/Icon", "Hud/PauseButton",
         "Hud/PowerUp", "Hud/RewardNotification", "Hud/FinishNow", "Hud/TapToRide"},
        {"Meters/DailyTask", "Meters/Upgrades", "Meters/Ok", "TopBar"},
        {"After/Content/RideText", "After/Content/PhotoFrame", "After/Content/Rewards/Reward0",
         "After/Content/Rewards/Reward1", "After/Content/Rewards/Reward2", "After/Content/Rewards",
         "After/Content/InGameCoins", "After/Content/InGameBlueprints", "After/Buttons/CarCard",
         "After/Buttons/Menu", "After/Buttons/Share", "TopBar"},
        {"Pause/Panel"}};
    // Lay every screen out at once: layout does not depend on what is shown.
    for (const auto& screen : screens) {
        for (const std::string& path : screen) {
            for (GameObject* go = Find(path); go && go->name != "GameGUI";
                 go = go->transform->parent()->gameObject) {
                go->SetActive(true);
            }
        }
    }
    for (engine::Vector2 size : {engine::Vector2{1280, 720}, engine::Vector2{1024, 768},
                                 engine::Vector2{2560, 1080}, engine::Vector2{1920, 1200}}) {
        ui.SetScreenSize(size);
        ui.Rebuild();
        for (const auto& screen : screens) {
            std::vector<engine::Rect> rects;
            for (const std::string& path : screen) {
                const engine::Rect r =
                    Find(path)->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World();
                EXPECT_GE(r.x, 0.0f) << path << " at " << size.x << "x" << size.y;
                EXPECT_GE(r.y, 0.0f) << path << " at " << size.x << "x" << size.y;
                EXPECT_LE(r.x + r.width, size.x + 0.5f) << path << " at " << size.x << "x" << size.y;
                EXPECT_LE(r.y + r.height, size.y + 0.5f) << path << " at " << size.x << "x" << size.y;
                rects.push_back(r);
            }
            for (size_t a = 0; a < rects.size(); ++a) {
                for (size_t b = a + 1; b < rects.size(); ++b) {
                    // A bar holds its own widgets; everything else keeps apart.
                    if (screen[b] == "After/Content/Rewards" &&
                        screen[a].starts_with("After/Content/Rewards/")) {
                        continue;
                    }
                    const engine::Rect& p = rects[a];
                    const engine::Rect& q = rects[b];
                    const bool overlap = p.x < q.x + q.width - 0.5f && q.x < p.x + p.width - 0.5f &&
                                         p.y < q.y + q.height - 0.5f && q.y < p.y + p.height - 0.5f;
                    EXPECT_FALSE(overlap)
                        << screen[a] << " and " << screen[b] << " at " << size.x << "x" << size.y;
                }
            }
        }
    }

    // The last-save offer with the map's goals: every part on the screen, none on another.
    auto* offer = engine::Object::FindObjectOfType<quillory::UiScreenLastSave>();
    ASSERT_NE(offer, nullptr);
    offer->Show();
    // Laid out as when a video is ready.
    Find("UiScreenLastSave/Panel/Bg2")->SetActive(true);
    StepFrames(30);
    ASSERT_NE(offer->uiRewards.Get(), nullptr);
    std::vector<std::pair<std::string, GameObject*>> parts;
    for (const char* part : {"Title", "Text", "Coins", "Countdown", "Buy", "Bg2/Video", "GiveUp"}) {
        parts.emplace_back(part, Find(std::string("UiScreenLastSave/Panel/") + part));
    }
    ASSERT_EQ(offer->uiRewards->rewards.size(), 3u);
    for (size_t i = 0; i < offer->uiRewards->rewards.size(); ++i) {
        parts.emplace_back("goal " + std::to_string(i), offer->uiRewards->rewards[i].Get());
    }
    for (engine::Vector2 size : {engine::Vector2{1280, 720}, engine::Vector2{1024, 768},
                                 engine::Vector2{2560, 1080}, engine::Vector2{1920, 1200}}) {
        ui.SetScreenSize(size);
        ui.Rebuild();
        std::vector<engine::Rect> rects;
        for (const auto& [name, go] : parts) {
            ASSERT_NE(go, nullptr) << name;
            const engine::Rect r = go->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World();
            EXPECT_GT(r.width, 1.0f) << name;
            EXPECT_GE(r.x, 0.0f) << name << " at " << size.x << "x" << size.y;
            EXPECT_GE(r.y, 0.0f) << name << " at " << size.x << "x" << size.y;
            EXPECT_LE(r.x + r.width, size.x + 0.5f) << name << " at " << size.x << "x" << size.y;
            EXPECT_LE(r.y + r.height, size.y + 0.5f) << name << " at " << size.x << "x" << size.y;
            for (size_t other = 0; other < rects.size(); ++other) {
                EXPECT_FALSE(r.Overlaps(rects[other]))
                    << name << " and " << parts[other].first << " at " << size.x << "x" << size.y;
            }
            rects.push_back(r);
        }
    }
}

TEST_F(GUIGameTest, ThePauseScreenAndTheLastSaveOfferTakeThePadsFocusThroughTheFocusManager) {
    const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
    for (const char* folder : {"templates", "animations"}) {
        std::filesystem::copy(shipped / folder, AssetsDir() / folder,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
    // The run's managers as the loader keeps them: a build with pad support, the pad state and the
    // focus manager, with a pad plugged in.
    GameObject* managers = GameObject::Create("Managers");
    engine::Object::DontDestroyOnLoad(managers);
    managers->AddComponent<quillory::BuildPreferences>()->gamePad = true;
    auto* pads = managers->AddComponent<quillory::PadController>();
    auto* focus = managers->AddComponent<quillory::Controller>();
    script.PadConnect(0, 0);
    Play();
    StepFrames(2);
    ASSERT_TRUE(quillory::Controller::IsEnabled());
    Enter();
    Settle();
    // The HUD handed its screens and the popup canvas to the focus manager's highlight style.
    ASSERT_FALSE(focus->canvasRootObjects.empty());
    EXPECT_EQ(focus->canvasRootObjects.front().Get(), GameObject::Find("GameGUI"));
    EXPECT_EQ(Find("Pause/Panel/Resume")
                  ->GetComponent<engine::ui::Selectable>()
                  ->animationTriggers.highlightedTrigger,
              "Highlighted");
    const auto selected = [] { return engine::ui::EventSystem::current()->currentSelectedGameObject(); };

    // Start pauses; the resume button holds the focus and is what the manager keeps.
    pads->mPadData[0].pause = true;
    StepFrames(1);
    pads->mPadData[0].pause = false;
    ASSERT_EQ(gui->currentScreen, Screen::screenPause);
    StepFrames(2);
    EXPECT_EQ(selected(), Find("Pause/Panel/Resume"));
    EXPECT_EQ(quillory::Controller::lastSelection(), Find("Pause/Panel/Resume"));
    // The focus frame shows the player where the focus is: around the button, a little larger.
    auto* frame = Find("FocusFrame")->GetComponent<engine::ui::Image>();
    const auto worldOf = [](GameObject* go) {
        return go->GetComponent<engine::ui::RectTransform>()->CurrentFrame().World();
    };
    EXPECT_TRUE(frame->enabled);
    const engine::Rect around = worldOf(frame->gameObject);
    const engine::Rect resume = worldOf(Find("Pause/Panel/Resume"));
    EXPECT_NEAR(around.center().x, resume.center().x, 0.5f);
    EXPECT_NEAR(around.center().y, resume.center().y, 0.5f);
    EXPECT_GT(around.width, resume.width);
    EXPECT_LT(around.width, resume.width * 1.2f);
    // Pad A on it resumes, and back on the HUD nothing is focused, nor brought back a frame later.
    ui.Input().Submit();
    StepFrames(1);
    EXPECT_EQ(gui->currentScreen, Screen::screenHud);
    StepFrames(3);
    EXPECT_EQ(selected(), nullptr);
    EXPECT_FALSE(frame->enabled);

    // The offer focuses its give-up control; when it goes, so does the focus.
    auto* offer = engine::Object::FindObjectOfType<quillory::UiScreenLastSave>();
    ASSERT_NE(offer, nullptr);
    offer->Show();
    StepFrames(2);
    EXPECT_EQ(selected(), Find("UiScreenLastSave/Panel/GiveUp"));
    offer->Hide(false);
    StepFrames(3);
    EXPECT_EQ(selected(), nullptr);
}

// A testbed level loads its own interface so that it also runs alone; played from the menu it still
// gets one HUD, not a second copy drawn and tapped on top of the first.
TEST_F(GUIGameTest, ALevelThatLoadsItsOwnHudGetsNoSecondOne) {
    LevelOptions options;
    options.extraObjects =
        R"({"name": "RoundHud", "components": [{"type": "LoadLevelAdditive", "levelToLoad": "GameGUI"}]},)";
    EnterLevel(options);
    StepFrames(10);
    EXPECT_EQ(engine::Object::FindObjectsOfType<GUIGame>().size(), 1u);
    EXPECT_EQ(quillory::GuiManager::Gui(), controller->GuiGame());
}

} // namespace
} // namespace round_tests
