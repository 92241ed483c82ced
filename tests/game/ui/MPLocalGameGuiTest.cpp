// The team match's HUD as the match and the players meet it: the shipped "MPLocalGameGUI" scene
// over a team match controller, driven by the calls the match makes, by keys, pad buttons and
// touches, and read back as the screen shows it.
#include "game/ui/MPLocalGameGui.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "engine/text/Localization.h"
#include "engine/text/fonts/TextLayout.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UISystem.h"
#include "game/car/Car.h"
#include "game/core/GameStateManager.h"
#include "game/modes/LocalMultiplayerController.h"
#include "game/modes/LocalPlayer.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/BuildPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LocalMultiplayerSettings.h"
#include "game/ui/Controller.h"
#include "game/ui/MPGameGui.h"
#include "game/ui/OverscanCamera.h"
#include "game/ui/OverscanManager.h"
#include "game/ui/PadController.h"
#include "game/ui/game/HudNumberTexts.h"
#include "game/ui/game/UiRevivePanel.h"
#include "game/utility/TextureTiling.h"
#include "tests/game/GameFixture.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace team_hud_tests {

using engine::GameObject;
using quillory::GameStateManager;
using quillory::MPLocalGameGui;
using Screen = quillory::MPLocalGameGui::GameScreens;

// Sits beside the HUD on its root and hears what the touch steering buttons send there.
class SteerProbe : public engine::Component {
public:
    std::vector<std::pair<std::string, int>> heard;
    static void Describe(engine::FieldList<SteerProbe>& f) {
        f.Method("OnPlayerSteerLeft", &SteerProbe::Left)
            .Method("OnPlayerSteerRight", &SteerProbe::Right)
            .Method("OnPlayerSteerUp", &SteerProbe::Up);
    }
    void Left(int group) { heard.emplace_back("left", group); }
    void Right(int group) { heard.emplace_back("right", group); }
    void Up(int group) { heard.emplace_back("up", group); }
};
ENGINE_COMPONENT(SteerProbe);

constexpr const char* kRoot = "MPLocalGameGUI";

class MPLocalGameGuiTest : public testing_support::GameFixture {
protected:
    MPLocalGameGuiTest() {
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        for (const char* file :
             {"scenes/MPLocalGameGUI.json", "rendertextures/snapRT.json", "templates/Carb_Petite_01.json"}) {
            const std::filesystem::path to = AssetsDir() / file;
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::copy_file(shipped / file, to, std::filesystem::copy_options::overwrite_existing);
        }
        std::filesystem::copy(shipped / "materials", AssetsDir() / "materials",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        engine::Localization::LoadFile(shipped / "text" / "terms.json");
        engine::Localization::SetCurrentLanguage("English");
        GameStateManager::ResetStatesToDefault();
        quillory::GuiManager::SetGui(nullptr);
    }
    ~MPLocalGameGuiTest() override {
        quillory::LocalPlayer::OnPauseMessage.Clear();
        quillory::LocalMultiplayerController::OnPauseWanted.Clear();
        quillory::GuiManager::SetGui(nullptr);
        GameStateManager::ResetStatesToDefault();
    }

    // The record hub and the match data, then the match controller as the match makes it (not
    // woken with a map, so it stays a team match), then the HUD over it.
    void Enter() {
        ASSERT_TRUE(LoadSceneJson("Match", R"({"objects": [
            {"name": "GameSettings", "tag": "GameSettings", "components": [{"type": "GameSettings"}]},
            {"name": "MultiplayerData", "components": [{"type": "MultiplayerData"}]},
            {"name": "LocalMultiplayerSettings", "components": [{"type": "LocalMultiplayerSettings"}]},
            {"name": "GameControllerManager", "components": [{"type": "GameControllerManager"}]}]})"));
        StepFrames(1);
        GameObject* match = GameObject::Create("Match");
        match->tag = "GameController";
        controller = match->AddComponent<quillory::LocalMultiplayerController>();
        ASSERT_TRUE(LoadScene(kRoot, engine::LoadSceneMode::Additive));
        StepFrames(2);
        gui = MPLocalGameGui::Instance();
        ASSERT_NE(gui, nullptr);
        probe = GameObject::Find(kRoot)->AddComponent<SteerProbe>();
    }
    // The match's seats: input index and colour of each entry, -1 an empty one.
    void Seat(const std::vector<int>& inputIndices) {
        quillory::MultiplayerData* data = quillory::MultiplayerData::Instance();
        ASSERT_NE(data, nullptr);
        const engine::Color colours[4] = {
            {1, 0.2f, 0.6f, 1}, {0.6f, 0.6f, 0.6f, 1}, {0.2f, 0.8f, 1, 1}, {0.4f, 0.4f, 0.4f, 1}};
        for (size_t i = 0; i < data->players.size(); ++i) {
            data->players[i].playerID = i < inputIndices.size() ? inputIndices[i] : -1;
            data->players[i].color = colours[i];
        }
    }

    GameObject* Find(const std::string& path) {
        GameObject* root = GameObject::Find(kRoot);
        engine::Transform* t = root ? root->transform->Find(path) : nullptr;
        EXPECT_NE(t, nullptr) << path;
        return t ? t->gameObject : nullptr;
    }
    template <typename T> T* Get(const std::string& path) {
        GameObject* go = Find(path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    std::string Shown(const std::string& path) {
        auto* text = Get<engine::ui::Text>(path);
        return text ? text->DisplayedText() : std::string("<no text>");
    }
    bool Active(const std::string& path) {
        GameObject* go = Find(path);
        return go && go->activeInHierarchy();
    }
    bool Visible(const std::string& path) {
        GameObject* go = Find(path);
        return go && go->activeInHierarchy() && engine::ui::CanvasGroup::EffectAt(go).alpha > 0.99f;
    }
    float X(const std::string& path) { return Get<engine::ui::RectTransform>(path)->anchoredPosition.x; }
    float Width(const std::string& path) { return Get<engine::ui::RectTransform>(path)->rect().width; }
    void Key(engine::KeyCode key) {
        input.Play(engine::InputScript().KeyDown(0, key).KeyUp(1, key));
        StepFrames(2);
    }
    void Touch(const std::string& path, bool release = true) {
        GameObject* go = Find(path);
        ASSERT_NE(go, nullptr);
        const engine::Vector2 at =
            go->GetComponent<engine::ui::RectTransform>()->LaidOutFrame().World().center();
        ui.Input().PointerDown(3, at, engine::ui::PointerKind::Touch);
        StepFrames(1);
        if (release) {
            ui.Input().PointerUp(3, at, engine::ui::PointerKind::Touch);
            StepFrames(1);
        }
    }
    // What the match does when its 3-2-1 ends.
    void Run() {
        GameStateManager::gameStarted = true;
        GameStateManager::gamePaused = false;
    }

    engine::InputSystem input{Engine()};
    engine::PhysicsSystem physics{Engine()};
    engine::ui::UISystem ui{Engine(), engine::ui::UISystemOptions{{1920.0f, 1080.0f}}};
    quillory::LocalMultiplayerController* controller = nullptr;
    MPLocalGameGui* gui = nullptr;
    SteerProbe* probe = nullptr;
};

TEST_F(MPLocalGameGuiTest, AtItsStartTheHudReportsToTheMatchAndShowsAnEvenSplitWithNoPlayerWidgets) {
    Enter();
    EXPECT_TRUE(controller->GUIInitialized());
    EXPECT_EQ(quillory::ITeamGameGui::Current(), gui);
    EXPECT_EQ(Shown("Hud/PaintBar/Text1"), "50%");
    EXPECT_EQ(Shown("Hud/PaintBar/Text2"), "50%");
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FALSE(Get<engine::ui::Image>("Hud/HealthBar/Markers/Marker" + std::to_string(i))->enabled)
            << i;
        EXPECT_FALSE(Active("Hud/FuelBar/Container/Slider" + std::to_string(i))) << i;
        EXPECT_FALSE(Active("Hud/TouchControls/Player" + std::to_string(i))) << i;
    }
    EXPECT_EQ(gui->GetStringValue(42), "42");
    // The photo's holder is made at once, to outlive the match.
    GameObject* holder = GameObject::Find("PermanentTexture");
    ASSERT_NE(holder, nullptr);
    auto* kept = holder->GetComponent<quillory::PermanentTexture>();
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->texture, nullptr);
    EXPECT_EQ(kept->texture->width(), 1024);
    EXPECT_EQ(kept->texture->height(), 1024);
}

TEST_F(MPLocalGameGuiTest, ThePaintBarSplitsAtTheColourTeamsShareAndKeepsClearOfItsEnds) {
    Enter();
    const float w = Width("Hud/PaintBar");
    ASSERT_GT(w, 100.0f);
    struct Case {
        float percent;
        const char* text1;
        const char* text2;
        float fill;
        float c;
    } cases[] = {
        {0, "0%", "100%", 0, 0.1f},     {100, "100%", "0%", 1, 0.9f},
        {50, "50%", "50%", 0.5f, 0.5f}, {52.9f, "52%", "48%", 0.529f, 0.529f},
        {5, "5%", "95%", 0.05f, 0.1f},  {97, "97%", "3%", 0.97f, 0.9f},
    };
    for (const Case& k : cases) {
        gui->SetPaint(k.percent);
        EXPECT_EQ(Shown("Hud/PaintBar/Text1"), k.text1) << k.percent;
        EXPECT_EQ(Shown("Hud/PaintBar/Text2"), k.text2) << k.percent;
        EXPECT_NEAR(Get<engine::ui::Image>("Hud/PaintBar/Fill")->fillAmount, k.fill, 1e-5f) << k.percent;
        EXPECT_NEAR(X("Hud/PaintBar/Line"), k.c * w, 1e-3f) << k.percent;
        EXPECT_NEAR(X("Hud/PaintBar/Icon"), k.c * w, 1e-3f) << k.percent;
        EXPECT_NEAR(X("Hud/PaintBar/Text1"), k.c * w * 0.5f, 1e-3f) << k.percent;
        EXPECT_NEAR(X("Hud/PaintBar/Text2"), k.c * w + (1 - k.c) * w * 0.5f, 1e-3f) << k.percent;
    }
    // A broken share never reads outside the table of texts.
    gui->SetPaint(250.0f);
    EXPECT_EQ(Shown("Hud/PaintBar/Text1"), "100%");
    gui->SetPaint(std::nanf(""));
    EXPECT_EQ(Shown("Hud/PaintBar/Text1"), "50%");
}

TEST_F(MPLocalGameGuiTest, TheClockShowsMinutesAndSecondsAndTheLastFiveSecondsInRedInTheCountdown) {
    Enter();
    engine::ui::Text* countdown = gui->CountdownText();
    ASSERT_NE(countdown, nullptr);
    ASSERT_FALSE(countdown->gameObject->activeSelf());
    const engine::Color before = countdown->color;
    const engine::Color red(1, 0, 0, 1);

    gui->ActualizeGameTimerText(300);
    EXPECT_EQ(Shown("Hud/Clock/Text"), "5:00");
    gui->ActualizeGameTimerText(65);
    EXPECT_EQ(Shown("Hud/Clock/Text"), "1:05");
    EXPECT_FALSE(countdown->gameObject->activeSelf());
    EXPECT_EQ(countdown->color, before);
    gui->ActualizeGameTimerText(6);
    EXPECT_EQ(Shown("Hud/Clock/Text"), "0:06");
    EXPECT_FALSE(countdown->gameObject->activeSelf());

    gui->ActualizeGameTimerText(5);
    EXPECT_EQ(Shown("Hud/Clock/Text"), "0:05");
    EXPECT_TRUE(countdown->gameObject->activeSelf());
    EXPECT_EQ(countdown->DisplayedText(), "5");
    EXPECT_EQ(countdown->color, red);
    gui->ActualizeGameTimerText(1);
    EXPECT_EQ(countdown->DisplayedText(), "1");

    gui->ActualizeGameTimerText(0);
    EXPECT_EQ(Shown("Hud/Clock/Text"), "0:00");
    EXPECT_FALSE(countdown->gameObject->activeSelf());
    gui->ActualizeGameTimerText(-3);
    EXPECT_EQ(Shown("Hud/Clock/Text"), "0:00");
}

// Under the countdown a dark copy keeps its words readable over the painted city: it shows what
// the countdown shows, at its size, only while the countdown shows, whoever wrote it that frame.
TEST_F(MPLocalGameGuiTest, TheCountdownsShadowFollowsItsWordsSizeAndVisibility) {
    Enter();
    engine::ui::Text* countdown = gui->CountdownText();
    engine::ui::Text* shadow = gui->clock.countdownShadow.Get();
    ASSERT_TRUE(countdown && shadow);
    StepFrames(1);
    EXPECT_FALSE(shadow->gameObject->activeSelf());
    struct Step {
        const char* words;
        int size;
        bool shown;
    };
    for (const Step& step : {Step{"3", 120, true}, Step{"GAME ENDS IN 4", 90, true}, Step{"2", 90, false}}) {
        SCOPED_TRACE(step.words);
        countdown->text = step.words;
        countdown->fontSize = step.size;
        countdown->gameObject->SetActive(step.shown);
        StepFrames(1);
        EXPECT_EQ(shadow->gameObject->activeSelf(), step.shown);
        if (step.shown) {
            EXPECT_EQ(shadow->DisplayedText(), step.words);
            EXPECT_EQ(shadow->fontSize, step.size);
        }
    }
    // Drawn first, so beneath.
    EXPECT_LT(shadow->transform->GetSiblingIndex(), countdown->transform->GetSiblingIndex());
}

TEST_F(MPLocalGameGuiTest, HealthMovesThePlayersMarkerAndPushesTheSharedIconOnlyRightwards) {
    Enter();
    engine::Transform* icon = Find("Hud/HealthBar/Icon")->transform;
    const float w = Width("Hud/HealthBar");
    ASSERT_GT(w, 100.0f);

    gui->SetHealth(0.4f, 1);
    EXPECT_NEAR(X("Hud/HealthBar/Markers/Marker2"), 259.2f, 1e-3f);
    EXPECT_NEAR(icon->localPosition().x, 0.6f * (w + 3), 1e-3f);
    // A repair moves the marker back but never the icon.
    gui->SetHealth(0.9f, 1);
    EXPECT_NEAR(X("Hud/HealthBar/Markers/Marker2"), 43.2f, 1e-3f);
    EXPECT_NEAR(icon->localPosition().x, 0.6f * (w + 3), 1e-3f);
    gui->SetHealth(1.0f, 2);
    EXPECT_NEAR(X("Hud/HealthBar/Markers/Marker3"), 0.0f, 1e-6f);
    EXPECT_NEAR(X("Hud/HealthBar/Markers/Marker2"), 43.2f, 1e-3f);
    // Reports for no player's marker change nothing.
    gui->SetHealth(0.0f, 4);
    gui->SetHealth(0.0f, -1);
    EXPECT_NEAR(icon->localPosition().x, 0.6f * (w + 3), 1e-3f);
}

TEST_F(MPLocalGameGuiTest, EachPlayersFuelSliderEasesToItsFuelAndOneLowFuelFlagFollowsTheLastReport) {
    Enter();
    const float w = Width("Hud/FuelBar/Container");
    ASSERT_GT(w, 100.0f);
    const float x0 = X("Hud/FuelBar/Container/Slider2");
    gui->SetFuel(1.0f, 1);
    EXPECT_NEAR(X("Hud/FuelBar/Container/Slider2"), x0 + (w / 2 - x0) * 0.15f, 1e-3f);
    EXPECT_NEAR(X("Hud/FuelBar/Container/Slider1"), x0, 1e-6f);

    const std::pair<float, float> orders[] = {{0.2f, 0.5f}, {0.5f, 0.2f}};
    for (auto [first, last] : orders) {
        gui->SetFuel(first, 0);
        gui->SetFuel(last, 1);
        EXPECT_EQ(gui->lowFuel, last < 0.27f) << first << " then " << last;
    }
    // Exactly at the limit the flag stays as it was.
    gui->SetFuel(0.27f, 0);
    EXPECT_TRUE(gui->lowFuel);

    // While it is set the shared icon blinks red once a second; the warning stops for good with
    // the first empty tank.
    Run();
    auto* icon = Get<engine::ui::Image>("Hud/FuelBar/Icon");
    bool wasRed = false;
    for (int frame = 0; frame < 150 && !wasRed; ++frame) {
        StepFrames(1);
        wasRed = icon->color == engine::Color(1, 0, 0, 1);
    }
    EXPECT_TRUE(wasRed);
    gui->StopFuelWarningCheck();
    StepFrames(150);
    const engine::Color frozen = icon->color;
    StepFrames(90);
    EXPECT_EQ(icon->color, frozen);
}

TEST_F(MPLocalGameGuiTest, SeatedPlayersGetMarkersSlidersAndKeyHintsInTheirColours) {
    Enter();
    Seat({0, 1});
    gui->InitKeyboardTutorial();
    EXPECT_EQ(gui->playerCount, 2);
    EXPECT_TRUE(Find("KeyboardTutorial/Players/Player1")->activeSelf());
    EXPECT_TRUE(Find("KeyboardTutorial/Players/Player2")->activeSelf());
    EXPECT_FALSE(Find("KeyboardTutorial/Players/Player3")->activeSelf());
    EXPECT_EQ(Get<engine::ui::Text>("KeyboardTutorial/Players/Player2/KeyLeft/Text")->color,
              quillory::MultiplayerData::Instance()->players[1].color);
    EXPECT_EQ(Shown("KeyboardTutorial/Players/Player2/KeyLeft/Text"), "Q");
    EXPECT_EQ(Shown("KeyboardTutorial/Players/Player3/KeyRight/Text"), "P");
    EXPECT_EQ(Shown("KeyboardTutorial/Players/Player4/KeyLeft/Text"), "V");
    EXPECT_TRUE(Find("KeyboardTutorial/ControlsSwitcher")->activeSelf());
}

TEST_F(MPLocalGameGuiTest, TouchGroupsSendTheirOwnGroupNumberForTwoAndFourPlayers) {
    struct Case {
        std::vector<int> seats;
        int savedSet;
        const char* layout; // the layout shown at the start
    } cases[] = {{{0, 1}, 1, "Set2"}, {{0, 1}, 0, "Set1"}, {{0, 1, 2, 3}, 1, "Set1"}};
    for (const Case& k : cases) {
        Enter();
        quillory::GameSettings::Instance()->data.optionsLocalControlsSet = k.savedSet;
        Seat(k.seats);
        gui->InitKeyboardTutorial();
        StepFrames(1);
        const int n = static_cast<int>(k.seats.size());
        for (int g = 0; g < 4; ++g) {
            EXPECT_EQ(Active("Hud/TouchControls/Player" + std::to_string(g + 1)), g < n)
                << n << " players, group " << g;
        }
        for (int g = 0; g < n; ++g) {
            const std::string group = "Hud/TouchControls/Player" + std::to_string(g + 1) + "/" + k.layout;
            ASSERT_TRUE(Active(group)) << group;
            probe->heard.clear();
            Touch(group + "/Left");
            Touch(group + "/Right", false);
            ASSERT_EQ(probe->heard.size(), 3u) << group;
            EXPECT_EQ(probe->heard[0], std::make_pair(std::string("left"), g));
            EXPECT_EQ(probe->heard[1], std::make_pair(std::string("up"), g));
            EXPECT_EQ(probe->heard[2], std::make_pair(std::string("right"), g));
            ui.Input().PointerUp(3, {0, 0}, engine::ui::PointerKind::Touch);
            StepFrames(1);
        }
        // The second set button offers the other layout for this many players.
        gui->OnChooseControlsSet2();
        const std::string other = n < 3 ? "Set2" : "Set3";
        EXPECT_TRUE(Active("Hud/TouchControls/Player1/" + other)) << n;
        EXPECT_FALSE(Active("Hud/TouchControls/Player1/Set1")) << n;
        gui->OnChooseControlsSet1();
        EXPECT_TRUE(Active("Hud/TouchControls/Player1/Set1")) << n;
        EXPECT_EQ(Get<engine::ui::Image>("KeyboardTutorial/ControlsSwitcher/Set1")->color,
                  gui->controlsButtonEnabledColor);
        EXPECT_EQ(Get<engine::ui::Image>("KeyboardTutorial/ControlsSwitcher/Set2")->color,
                  gui->controlsButtonDisabledColor);
        // The choice lasts for the match only.
        EXPECT_EQ(quillory::GameSettings::Instance()->data.optionsLocalControlsSet, k.savedSet);
    }
}

TEST_F(MPLocalGameGuiTest, TheTutorialRidesOnlyAfterTwoSecondsByTapOrKey) {
    Enter();
    Seat({0, 1});
    gui->InitKeyboardTutorial();
    gui->ShowKeyboardTutorial();
    StepFrames(1);
    ASSERT_TRUE(Active("KeyboardTutorial"));
    EXPECT_FALSE(Active("KeyboardTutorial/PressToPlay"));
    Touch("KeyboardTutorial/Title");
    Key(engine::KeyCode::Return);
    EXPECT_TRUE(gui->showingKeyboardTutorial);
    EXPECT_TRUE(Active("KeyboardTutorial"));

    StepFrames(125);
    EXPECT_TRUE(gui->keyboardTutorialPressEnabled);
    EXPECT_TRUE(Active("KeyboardTutorial/PressToPlay"));
    Touch("KeyboardTutorial/Title");
    EXPECT_FALSE(gui->showingKeyboardTutorial);
    EXPECT_FALSE(Active("KeyboardTutorial"));

    // The keyboard's way: Return once the press is enabled.
    gui->ShowKeyboardTutorial();
    StepFrames(1);
    EXPECT_TRUE(gui->showingKeyboardTutorial);
    Key(engine::KeyCode::Return);
    EXPECT_FALSE(gui->showingKeyboardTutorial);
}

TEST_F(MPLocalGameGuiTest, PauseWaitsForTheCountdownThenEscapeAPlayerOrTheBackgroundPausesAndResumeReturns) {
    Enter();
    // Before the 3-2-1 has ended nothing pauses.
    Key(engine::KeyCode::Escape);
    gui->ExecutePauseButton();
    gui->OnApplicationPause(true);
    EXPECT_EQ(gui->currentScreen, Screen::screenHud);
    EXPECT_FALSE(Active("Pause"));

    Run();
    Key(engine::KeyCode::Escape);
    EXPECT_EQ(gui->currentScreen, Screen::screenPause);
    EXPECT_TRUE(Visible("Pause"));
    // The first pause leaves the HUD under the pause screen.
    EXPECT_TRUE(Active("Hud"));
    // The match sets the flag on its pause; while it is set, another pause does nothing.
    GameStateManager::gamePaused = true;
    auto* sound = Get<engine::ui::Toggle>("Pause/Panel/Sound");
    quillory::GameSettings::Instance()->data.options.sound = true;
    sound->isOn = false;
    gui->OptionsOnToggleValueChangedSound();
    EXPECT_FALSE(quillory::GameSettings::Instance()->data.options.sound);

    Touch("Pause/Panel/Resume");
    EXPECT_EQ(gui->currentScreen, Screen::screenHud);
    EXPECT_FALSE(Active("Pause"));
    EXPECT_TRUE(Visible("Hud"));

    // From now on a pause fades the HUD out; a player's pause action and going to the background
    // pause as Escape does.
    GameStateManager::gamePaused = false;
    quillory::LocalPlayer::OnPauseMessage.Invoke(
        *GameObject::Create("P")->AddComponent<quillory::LocalPlayer>());
    EXPECT_EQ(gui->currentScreen, Screen::screenPause);
    EXPECT_FALSE(Active("Hud"));
    EXPECT_FALSE(Get<engine::ui::Toggle>("Pause/Panel/Sound")->isOn);
    gui->ExecuteResumeButton();
    gui->OnApplicationPause(true);
    EXPECT_EQ(gui->currentScreen, Screen::screenPause);
    gui->ExecuteResumeButton();
    quillory::LocalMultiplayerController::OnPauseWanted.Invoke();
    EXPECT_EQ(gui->currentScreen, Screen::screenPause);

    // Quit hides the pause screen at once; the match ends itself.
    gui->TmpQuitGame();
    EXPECT_EQ(Get<engine::ui::CanvasGroup>("Pause")->alpha, 0.0f);
}

TEST_F(MPLocalGameGuiTest, PadBPausesInGamepadModeAndTheResumeButtonTakesTheFocus) {
    GameObject* managers = GameObject::Create("Managers");
    engine::Object::DontDestroyOnLoad(managers);
    managers->AddComponent<quillory::BuildPreferences>()->gamePad = true;
    auto* pads = managers->AddComponent<quillory::PadController>();
    managers->AddComponent<quillory::Controller>();
    input.Play(engine::InputScript().PadConnect(0, 0));
    StepFrames(2);
    ASSERT_TRUE(quillory::Controller::IsEnabled());
    Enter();
    Run();
    pads->mPadData[0].butB = true;
    StepFrames(1);
    pads->mPadData[0].butB = false;
    EXPECT_EQ(gui->currentScreen, Screen::screenPause);
    EXPECT_EQ(quillory::Controller::lastSelection(), Find("Pause/Panel/Resume"));
}

TEST_F(MPLocalGameGuiTest, NameTagsFollowTheirCarsUntilEveryTagIsTaken) {
    Enter();
    std::vector<GameObject*> tags;
    for (int i = 0; i < 5; ++i) {
        GameObject* car = GameObject::Create("Car" + std::to_string(i));
        car->transform->SetPosition({10.0f * i, 0, 5});
        tags.push_back(gui->SetNickname(car->transform, "P" + std::to_string(i + 1), 2.0f));
    }
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(tags[i], nullptr) << i;
        EXPECT_TRUE(tags[i]->activeSelf());
        EXPECT_EQ(tags[i]->GetComponentInChildren<engine::ui::Text>()->DisplayedText(),
                  "P" + std::to_string(i + 1));
    }
    EXPECT_EQ(tags[4], nullptr);
    EXPECT_EQ(gui->SetNickname(nullptr, "P9", 1.0f), nullptr);

    // Over the car at its height plus 1.8, and along when it drives.
    GameObject::Find("Car1")->transform->SetPosition({40, 0, -20});
    StepFrames(30);
    const engine::Vector3 at = tags[1]->transform->position();
    EXPECT_NEAR(at.x, 40.0f, 0.01f);
    EXPECT_NEAR(at.y, 3.8f, 0.01f);
    EXPECT_NEAR(at.z, -20.0f, 0.01f);

    // The tags grow with the camera's zoom offset, a quarter of the way each frame.
    const engine::Vector3 s0 = tags[0]->transform->localScale();
    gui->SetNicknamesDynamicScaleOffset(10.0f);
    const engine::Vector3 goal = gui->originalNicknameScale + gui->offsetNicknameModifier * 10.0f;
    EXPECT_NEAR(tags[0]->transform->localScale().x, s0.x + (goal.x - s0.x) * 0.25f, 1e-6f);
    for (int i = 0; i < 60; ++i) {
        gui->SetNicknamesDynamicScaleOffset(10.0f);
    }
    EXPECT_NEAR(tags[3]->transform->localScale().y, goal.y, 1e-5f);
}

TEST_F(MPLocalGameGuiTest, ACarStartingInTheTeamMatchTakesANameTagInItsColour) {
    Enter();
    GameObject* object = engine::Object::Instantiate("Carb_Petite_01");
    ASSERT_NE(object, nullptr);
    auto* car = object->GetComponent<quillory::Car>();
    ASSERT_NE(car, nullptr);
    car->SetNickname("P3", engine::Color(0.2f, 0.8f, 1, 1));
    StepFrames(2);
    GameObject* tag = GameObject::Find("Nicknames/Nick1");
    ASSERT_NE(tag, nullptr);
    EXPECT_TRUE(tag->activeSelf());
    for (auto* text : tag->GetComponentsInChildren<engine::ui::Text>(true)) {
        EXPECT_EQ(text->DisplayedText(), "P3");
        EXPECT_EQ(text->color, engine::Color(0.2f, 0.8f, 1, 1));
    }
    EXPECT_GT(tag->transform->position().y, object->transform->position().y + 1.8f);
}

// A car in a team match asks the local match's HUD for its tag whenever it is there, even when
// the online HUD registered itself after it.
TEST_F(MPLocalGameGuiTest, ACarPrefersTheLocalHudsNameTagsToTheOnlineHuds) {
    Enter();
    auto* online = GameObject::Create("MPGameGUI")->AddComponent<quillory::MPGameGui>();
    GameObject* onlineTag = GameObject::Create("OnlineNick");
    online->nicknamesGO.emplace_back(onlineTag);
    StepFrames(1);
    ASSERT_EQ(quillory::GuiManager::Gui(), online);
    GameObject* object = engine::Object::Instantiate("Carb_Petite_01");
    ASSERT_NE(object, nullptr);
    object->GetComponent<quillory::Car>()->SetNickname("P2", engine::Color(0.6f, 0.6f, 0.6f, 1));
    StepFrames(2);
    GameObject* tag = GameObject::Find("Nicknames/Nick1");
    ASSERT_NE(tag, nullptr);
    EXPECT_TRUE(tag->activeSelf());
    EXPECT_EQ(onlineTag->transform->parent(), nullptr) << "the online HUD's tag stays free";

    // With the local HUD gone the online one names the next car.
    engine::Object::Destroy(GameObject::Find(kRoot));
    StepFrames(1);
    GameObject* second = engine::Object::Instantiate("Carb_Petite_01");
    ASSERT_NE(second, nullptr);
    second->GetComponent<quillory::Car>()->SetNickname("P3", engine::Color(0.2f, 0.8f, 1, 1));
    StepFrames(2);
    EXPECT_EQ(onlineTag->transform->parent(), second->transform);
}

// On a television the shared match camera gets its safe-area adapter when the HUD starts.
TEST_F(MPLocalGameGuiTest, OnATelevisionTheMatchCameraFitsTheSafeAreaWhenTheHudStarts) {
    ASSERT_TRUE(LoadSceneJson("Television", R"({"objects": [
        {"name": "BuildPreferences", "keepAlive": true,
         "components": [{"type": "BuildPreferences", "overScan": true}]},
        {"name": "OverscanManager", "keepAlive": true, "components": [{"type": "OverscanManager"}]},
        {"name": "Main Camera", "tag": "MainCamera", "keepAlive": true, "components": [{"type": "Camera"}]}]})"));
    StepFrames(1);
    Enter();
    engine::Camera* main = engine::Camera::main();
    ASSERT_NE(main, nullptr);
    auto* adapter = main->gameObject->GetComponent<quillory::OverscanCamera>();
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->GetCamera(), main);
    // It fits the match camera to the area each time it refreshes.
    quillory::OverscanManager* safeArea = quillory::OverscanManager::Instance();
    ASSERT_NE(safeArea, nullptr);
    safeArea->percentWidth = 0.9f;
    safeArea->percentHeight = 0.8f;
    adapter->Refresh();
    EXPECT_NEAR(main->rect.x, 0.05f, 1e-5f);
    EXPECT_NEAR(main->rect.y, 0.1f, 1e-5f);
    EXPECT_NEAR(main->rect.width, 0.9f, 1e-5f);
    EXPECT_NEAR(main->rect.height, 0.8f, 1e-5f);
}

TEST_F(MPLocalGameGuiTest, TheRevivePanelOpensHalvesQueuesNotificationsAndChargesNothingWithoutARevive) {
    Enter();
    auto* panel = Get<quillory::UiRevivePanel>("RevivePanel");
    ASSERT_NE(panel, nullptr);
    // The match's stop asks to hide both halves of a panel nothing opened: nothing changes.
    gui->HideRevivePanel();
    EXPECT_FALSE(panel->initiated);
    EXPECT_FALSE(panel->gameObject->activeSelf());

    panel->Show(false);
    EXPECT_TRUE(panel->gameObject->activeSelf());
    EXPECT_TRUE(Find("RevivePanel/Buddy/Buy")->activeSelf());
    EXPECT_FALSE(Find("RevivePanel/You/Buy")->activeSelf());
    EXPECT_NEAR(Get<engine::ui::CanvasGroup>("RevivePanel/You")->alpha, 0.15f, 1e-6f);
    StepFrames(1);
    EXPECT_TRUE(panel->isShowingNotification);
    EXPECT_EQ(Shown("RevivePanel/Notification/Text"), "REVIVE YOUR BUDDY");
    panel->Hide(false);
    EXPECT_TRUE(panel->notificationQueue->empty());
    EXPECT_TRUE(panel->gameObject->activeSelf());
    StepFrames(30);
    EXPECT_FALSE(panel->gameObject->activeSelf());

    panel->Show(true);
    panel->Show(false);
    EXPECT_EQ(panel->notificationQueue->size(), 2u);
    panel->Hide(true);
    StepFrames(30);
    EXPECT_TRUE(panel->gameObject->activeSelf());
    EXPECT_TRUE(panel->canReviveFriend);
    EXPECT_FALSE(panel->CanReviveYou());
    EXPECT_EQ(panel->notificationQueue->size(), 2u);

    // No revive is carried out yet, so the buy costs nothing.
    quillory::GameSettings* hub = quillory::GameSettings::Instance();
    hub->data.coins = 500;
    panel->yourPrice = 120;
    panel->Show(true);
    panel->RequestExecuteButtonReviveYou();
    EXPECT_EQ(static_cast<int>(hub->data.coins), 500);
}

TEST(RevivePrice, FallsLinearlyFromTheMostAtTheStartToTheLeastAtTheEnd) {
    struct Case {
        float timer, time;
        int min, max, price;
    } cases[] = {{150, 300, 5, 100, 52},
                 {300, 300, 5, 100, 100},
                 {0, 300, 5, 100, 5},
                 {299, 300, 10, 200, 199},
                 {150, 0, 10, 200, 10}};
    for (const Case& k : cases) {
        EXPECT_EQ(quillory::UiRevivePanel::RevivePrice(k.timer, k.time, k.min, k.max), k.price)
            << k.timer << "/" << k.time;
    }
}

TEST(HudNumberFormats, RoundHalvesAwayFromZeroWithAPointDecimal) {
    using quillory::HudNumberTexts;
    struct Case {
        double value;
        const char* pattern;
        const char* shown;
    } cases[] = {
        {0.5, "0", "1"},       {1.5, "0", "2"},          {2.5, "0", "3"},     {-2.5, "0", "-3"},
        {7, "00", "07"},       {59.5, "00", "60"},       {0, "#", ""},        {12.5, "#", "13"},
        {2.5, "F0", "3"},      {-0.5, "F0", "-1"},       {0.25, "F1", "0.3"}, {1.05, "F1", "1.1"},
        {-1.25, "F1", "-1.3"}, {1234.5, "F1", "1234.5"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(HudNumberTexts::Format(k.value, k.pattern), k.shown) << k.value << " " << k.pattern;
    }
    const HudNumberTexts texts;
    EXPECT_EQ(texts.Value(0), "0");
    EXPECT_EQ(texts.Value(100), "100");
    EXPECT_EQ(texts.Percent(37), "37%");
    EXPECT_EQ(texts.TwoDigits(7), "07");
    EXPECT_EQ(texts.Value(101), "100");
    EXPECT_EQ(texts.Percent(-4), "0%");
}

TEST_F(MPLocalGameGuiTest, ARunningHudFrameAllocatesNothing) {
    quillory::LocalMultiplayerSettings* carrier = nullptr;
    Enter();
    carrier = quillory::LocalMultiplayerSettings::Instance();
    ASSERT_NE(carrier, nullptr);
    // Pads: no tutorial to wait behind; the match sets up and counts down, and then it runs.
    carrier->SetControllerMode(quillory::ControllerMode::Gamepad);
    ASSERT_TRUE(StepUntil([] { return GameStateManager::IsRunning(); }, 6 * 60));
    Seat({0, 1, 2, 3});
    gui->InitKeyboardTutorial();
    Run();
    StepFrames(5);
    float fuel = 0.9f;
    int time = 120;
    // Warm the text layout of every number the frame may show.
    for (int i = 0; i < 3; ++i) {
        gui->SetPaint(40.0f + i);
        gui->ActualizeGameTimerText(time - i);
        StepFrames(1);
    }
    const uint64_t before = testing_support::HeapAllocations();
    for (int frame = 0; frame < 30; ++frame) {
        fuel -= 0.01f;
        for (int p = 0; p < 4; ++p) {
            gui->SetFuel(fuel, p);
            gui->SetHealth(0.5f + 0.1f * p, p);
        }
        gui->SetPaint(50.0f + static_cast<float>(frame % 3));
        gui->ActualizeGameTimerText(time - frame % 3);
        gui->SetNicknamesDynamicScaleOffset(static_cast<float>(frame));
        gui->Update();
    }
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u);

    // Whole frames of the running match, whose controller drives the clock and the shares, with
    // the cars' reports every frame; the clock's text changes twice and the shares' several times
    // while they are measured, so the texts are laid out again in them.
    // A character or pair of characters a font meets for the first time fills its glyph, advance
    // and kerning caches once; warm them with every number the HUD's texts can show, at the sizes
    // they are laid out at, so what is counted is the layout of a changed text.
    // Every pair of the characters numbers are written with, a pair a line, after the text shown.
    const std::string characters = " 0123456789:%";
    for (engine::ui::Text* t : gui->gameObject->GetComponentsInChildren<engine::ui::Text>(true)) {
        std::string pairs = t->LaidOutText();
        for (char a : characters) {
            for (char b : characters) {
                pairs += '\n';
                pairs += a;
                pairs += b;
            }
        }
        // Best fit picks a size per text, and texts shown later have none yet: warm every size a
        // HUD text is drawn at.
        for (int size = 1; size <= 128; ++size) {
            engine::TextSettings at;
            at.fontSize = size;
            at.fontStyle = t->fontStyle;
            engine::TextLayout::Build(*t->CurrentFont(), pairs, at, {100000.0f, 100000.0f});
        }
    }
    const float secondsLeft = controller->gameTimer;
    StepUntil([&] { return controller->gameTimer < std::floor(secondsLeft) - 1.05f; }, 150);
    const std::string clockBefore = gui->clock.gameTimerText->text;
    const uint64_t framesBefore = testing_support::HeapAllocations();
    for (int frame = 0; frame < 130; ++frame) {
        for (int p = 0; p < 4; ++p) {
            gui->SetFuel(fuel, p);
            gui->SetHealth(0.5f, p);
        }
        StepFrames(1);
    }
    EXPECT_EQ(testing_support::HeapAllocations() - framesBefore, 0u);
    EXPECT_NE(gui->clock.gameTimerText->text, clockBefore);
}

} // namespace team_hud_tests
