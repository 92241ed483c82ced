// The online match's HUD as its match meets it: the shipped "MPGameGUI" scene over an online
// match controller in a loopback room, driven by the calls the match and the cars make, and read
// back as the screen shows it.
#include "game/ui/MPGameGui.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/text/Localization.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/car/Car.h"
#include "game/car/CarCamera.h"
#include "game/core/GameStateManager.h"
#include "game/core/IOnlineGameGui.h"
#include "game/modes/MultiplayerController.h"
#include "game/online/IRoomService.h"
#include "game/online/LoopbackRoomService.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/BuildPreferences.h"
#include "game/ui/Controller.h"
#include "game/ui/OverscanCamera.h"
#include "game/ui/OverscanManager.h"
#include "game/utility/TextureTiling.h"
#include "tests/game/GameFixture.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace online_hud_tests {

using engine::GameObject;
using quillory::EventCode;
using quillory::GameStateManager;
using quillory::MPGameGui;
using quillory::MultiplayerController;

// The tests load the HUD scene over a small match built from JSON, then push values in either
// directly through the HUD's setters or through the controller's event handler, and read back
// texts, positions and fill amounts by path under the scene's root object. Enter builds the match
// and fills in the controller and gui fields; a test that needs the match initialised calls
// UpToInit instead, which runs Enter and then waits for the game timer. Shares plays the room
// master's message and steps a frame so that the HUD can pick it up. The room service, the
// registered GUI and the game states are global, so the fixture resets them both before and after
// each test.
constexpr const char* kRoot = "MPGameGUI";

class MPGameGuiTest : public testing_support::GameFixture {
protected:
    // Members are built before this body runs, so the room already exists when it is installed at
    // the end. The scene and its materials are copied into the fixture's own assets folder,
    // because LoadScene is later given only the scene's name.
    MPGameGuiTest() {
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        for (const char* file : {"scenes/MPGameGUI.json", "rendertextures/snapRT.json"}) {
            const std::filesystem::path to = AssetsDir() / file;
            std::filesystem::create_directories(to.parent_path());
            // Overwriting lets the copy succeed when the folder still holds the same file from an
            // earlier test.
            std::filesystem::copy_file(shipped / file, to, std::filesystem::copy_options::overwrite_existing);
        }
        std::filesystem::copy(shipped / "materials", AssetsDir() / "materials",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        engine::Localization::LoadFile(shipped / "text" / "terms.json");
        // Several tests compare whole English phrases, such as the waiting message, so the
        // language is fixed here.
        engine::Localization::SetCurrentLanguage("English");
        GameStateManager::ResetStatesToDefault();
        quillory::GuiManager::SetGui(nullptr);
        previousRoom = quillory::IRoomService::Install(&room);
    }
    // This body runs before the members are destroyed, so the global service stops pointing at the
    // room while the room is still alive.
    ~MPGameGuiTest() override {
        quillory::IRoomService::Install(previousRoom);
        quillory::GuiManager::SetGui(nullptr);
        GameStateManager::ResetStatesToDefault();
    }

    // The match's managers on a build profile (extra: its fields) with that television safe
    // area, the main camera, the room joined in seat 0 of the colour team, the controller, then
    // the HUD over them.
    void Enter(const std::string& profile = "", float safeWidth = 1.0f, float safeHeight = 1.0f) {
        // The profile text is spliced in right after the component's type, so it must be empty or
        // begin with a comma: passing , "googleTV": true gives {"type": "BuildPreferences",
        // "googleTV": true}.
        ASSERT_TRUE(LoadSceneJson("Match", R"({"objects": [
            {"name": "GameSettings", "tag": "GameSettings", "components": [{"type": "GameSettings"}]},
            {"name": "BuildPreferences", "components": [{"type": "BuildPreferences")" +
                                               profile + R"(}]},
            {"name": "OverscanManager", "components": [{"type": "OverscanManager"}]},
            {"name": "MultiplayerData", "components": [{"type": "MultiplayerData"}]},
            {"name": "MultiplayerSettings", "components": [{"type": "MultiplayerSettings"}]},
            {"name": "GameControllerManager", "components": [{"type": "GameControllerManager"}]},
            {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]}]})"));
        // The manager's instance is looked up only after a frame has run. Its safe area must be
        // set before the HUD scene loads, because the main camera is fitted when the HUD starts.
        StepFrames(1);
        quillory::OverscanManager* safeArea = quillory::OverscanManager::Instance();
        ASSERT_NE(safeArea, nullptr);
        safeArea->percentWidth = safeWidth;
        safeArea->percentHeight = safeHeight;
        // The room belongs to the fixture and outlasts the scenes, so a test that calls Enter
        // again is already in it and must not join twice.
        if (!room.InRoom()) {
            ASSERT_TRUE(room.JoinRoom("match"));
        }
        GameObject* holder = GameObject::Create("GameController");
        holder->tag = "GameController";
        controller = holder->AddComponent<MultiplayerController>();
        // Additive loading keeps the managers, the camera and the controller that the HUD needs; a
        // single load would replace their scene.
        const auto loaded = LoadScene(kRoot, engine::LoadSceneMode::Additive);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        StepFrames(2);
        gui = MPGameGui::Instance();
        ASSERT_NE(gui, nullptr);
    }
    // The match has initialised once its start saw the HUD (it looks every 0.2 s).
    void UpToInit() {
        Enter();
        // A positive game timer is taken as the sign that the match has initialised. The checks
        // here are fatal ones, which need a void function, so results are passed on through the
        // fixture's fields.
        ASSERT_TRUE(StepUntil([&] { return controller->gameTimer > 0; }, 30));
    }
    // The room master's shares, as every device hears them.
    void Shares(float team1, float team2) {
        quillory::EventTable table;
        table.Set("team1Percent", team1);
        table.Set("team2Percent", team2);
        // The message goes straight to the handler with the master's player number as its sender,
        // so no network round trip is involved. Shares are percentages from 0 to 100.
        controller->EventHandler(static_cast<uint8_t>(EventCode::RequestTotalPercentCompleted), table,
                                 room.MasterPlayerNumber());
        StepFrames(1);
    }

    // A missing object is reported with its path and returned as null, so the log names the
    // element that was not found.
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
    // The path must name an element with a RectTransform, because the result is used without a
    // null check. The same holds for Width.
    float X(const std::string& path) { return Get<engine::ui::RectTransform>(path)->anchoredPosition.x; }
    float Width(const std::string& path) { return Get<engine::ui::RectTransform>(path)->rect().width; }

    // The interface system works on the fixture's engine with a size of 1920 by 1080. Bar
    // positions are still checked as shares of a measured width, so the expected values do not
    // depend on that size.
    engine::ui::UISystem ui{Engine(), engine::ui::UISystemOptions{{1920.0f, 1080.0f}}};
    quillory::LoopbackRoomService room{0, 1};
    quillory::IRoomService* previousRoom = nullptr;
    MultiplayerController* controller = nullptr;
    MPGameGui* gui = nullptr;
};

TEST_F(MPGameGuiTest, AtItsStartTheHudLetsTheMatchBeginAndShowsAnEvenSplitAndNoDamage) {
    UpToInit();
    EXPECT_TRUE(controller->GUIInitialized());
    EXPECT_EQ(quillory::IOnlineGameGui::Current(), gui);
    EXPECT_EQ(Shown("Hud/Clock/Text"), "5:00");
    EXPECT_EQ(Shown("Hud/Countdown"), "WAITING FOR OTHER PLAYERS");
    EXPECT_EQ(Shown("Hud/PaintBar/Text1"), "50%");
    EXPECT_EQ(Shown("Hud/PaintBar/Text2"), "50%");
    EXPECT_EQ(Shown("Hud/HealthBar/Text"), "0%");
    EXPECT_FLOAT_EQ(Get<engine::ui::Image>("Hud/HealthBar/Fill")->fillAmount, 0.0f);
    EXPECT_TRUE(gui->fuelWarningActive);
    // An id without a text gives an empty string.
    EXPECT_EQ(gui->GetStringValue(42), "");
    // The controller has no local car yet, and that counts as not being out of gas.
    EXPECT_FALSE(gui->OutOfGasActive()) << "no car of this device";
    GameObject* holder = GameObject::Find("PermanentTexture");
    ASSERT_NE(holder, nullptr);
    auto* kept = holder->GetComponent<quillory::PermanentTexture>();
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->texture, nullptr);
    EXPECT_EQ(kept->texture->width(), 1024);
    EXPECT_EQ(kept->texture->height(), 1024);
}

TEST_F(MPGameGuiTest, TheHealthBarShowsTheDamageShareWithTheIconKeptOffTheEnds) {
    Enter();
    const float w = Width("Hud/HealthBar");
    ASSERT_GT(w, 0.0f);
    // The fill and the text show the damage, 1 - health, while the icon's position is that share
    // held between 0.1 and 0.9 of the bar's width. Health 0.25 gives 0.75 for all three; health 1
    // gives a fill of 0 and "0%", but the icon stays at 0.1.
    struct Case {
        float health;
        float fill;
        const char* text;
        float iconAt;
    };
    for (const Case& c : {Case{1.0f, 0.0f, "0%", 0.1f}, Case{0.25f, 0.75f, "75%", 0.75f},
                          Case{0.0f, 1.0f, "100%", 0.9f}, Case{0.5f, 0.5f, "50%", 0.5f}}) {
        gui->SetHealth(c.health, 3);
        EXPECT_NEAR(Get<engine::ui::Image>("Hud/HealthBar/Fill")->fillAmount, c.fill, 1e-5f) << c.health;
        EXPECT_EQ(Shown("Hud/HealthBar/Text"), c.text) << c.health;
        EXPECT_NEAR(Find("Hud/HealthBar/Icon")->transform->localPosition().x, c.iconAt * w, 1e-3f)
            << c.health;
    }
}

TEST_F(MPGameGuiTest, ThePaintBarShowsTheLocalTeamsShareAndKeepsClearOfItsEnds) {
    UpToInit();
    const float w = Width("Hud/PaintBar");
    ASSERT_GT(w, 0.0f);
    // The texts show the true 5% and 95%, but the dividing line stops at 0.1 of the width. Each
    // text sits in the middle of its side of that line: the left at 0.1 / 2 = 0.05, the right at
    // 0.1 + 0.9 / 2 = 0.55.
    gui->SetPaint(5.0f);
    EXPECT_EQ(Shown("Hud/PaintBar/Text1"), "5%");
    EXPECT_EQ(Shown("Hud/PaintBar/Text2"), "95%");
    EXPECT_NEAR(X("Hud/PaintBar/Line"), 0.1f * w, 1e-3f);
    EXPECT_NEAR(X("Hud/PaintBar/Icon"), 0.1f * w, 1e-3f);
    EXPECT_NEAR(X("Hud/PaintBar/Text1"), 0.05f * w, 1e-3f);
    EXPECT_NEAR(X("Hud/PaintBar/Text2"), 0.1f * w + 0.45f * w, 1e-3f);

    // The match's shares reach the bar from this device's side: the colour team reads team 1's.
    quillory::MultiplayerData* data = quillory::MultiplayerData::Instance();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->localTeam, 1);
    Shares(30.0f, 70.0f);
    EXPECT_EQ(Shown("Hud/PaintBar/Text1"), "30%");
    EXPECT_EQ(Shown("Hud/PaintBar/Text2"), "70%");
    EXPECT_NEAR(Get<engine::ui::Image>("Hud/PaintBar/Fill")->fillAmount, 0.3f, 1e-5f);
    // The left text belongs to the local team, so for team 2 the shares 40 and 60 read 60% and
    // 40%. The shares change along with the team because repeated shares would not redraw the bar,
    // as the end of this test shows.
    data->localTeam = 2;
    Shares(40.0f, 60.0f);
    EXPECT_EQ(Shown("Hud/PaintBar/Text1"), "60%");
    EXPECT_EQ(Shown("Hud/PaintBar/Text2"), "40%");
    // Unchanged shares leave a bar drawn meanwhile alone.
    gui->SetPaint(50.0f);
    Shares(40.0f, 60.0f);
    EXPECT_EQ(Shown("Hud/PaintBar/Text1"), "50%");
}

TEST_F(MPGameGuiTest, TheClockShowsMinutesAndSecondsAndTheLastSecondsInRed) {
    Enter();
    // The pointer is kept so that the same element can still be examined after the HUD has
    // switched it off at zero.
    engine::ui::Text* countdown = Get<engine::ui::Text>("Hud/Countdown");
    ASSERT_NE(countdown, nullptr);
    gui->ActualizeGameTimerText(65);
    EXPECT_EQ(Shown("Hud/Clock/Text"), "1:05");
    // Seconds are padded to two digits on the clock, while the countdown shows the bare number.
    gui->ActualizeGameTimerText(5);
    EXPECT_EQ(Shown("Hud/Clock/Text"), "0:05");
    EXPECT_EQ(countdown->text, "5");
    EXPECT_EQ(countdown->color, engine::Color(1, 0, 0, 1));
    EXPECT_TRUE(countdown->gameObject->activeSelf());
    gui->ActualizeGameTimerText(0);
    EXPECT_FALSE(countdown->gameObject->activeSelf());
}

TEST_F(MPGameGuiTest, TheFuelSliderEasesTowardTheTankAndTheWarningFlagHoldsAtTheLimit) {
    Enter();
    auto* slider = Get<engine::ui::RectTransform>("Hud/FuelBar/Container/Slider");
    const float w = Width("Hud/FuelBar/Container");
    ASSERT_GT(w, 0.0f);
    // Starting from zero makes the first step predictable: a full tank aims at half the
    // container's width and one call covers 0.15 of the way. With a width of 400 the target is 200
    // and the slider lands at 30.
    slider->anchoredPosition.x = 0.0f;
    gui->SetFuel(1.0f, 2);
    EXPECT_NEAR(slider->anchoredPosition.x, 0.15f * (w / 2.0f), 1e-3f);
    // The order of the cases matters, since each starts from the flag the previous one left. The
    // full tank above has cleared it, so 0.27 first finds it clear and keeps it so; after 0.2 has
    // set it, the same 0.27 keeps it set.
    struct Case {
        float fuel;
        bool lowAfter;
    };
    // Below the limit sets the flag, the limit itself keeps it either way, above it clears it.
    for (const Case& c : {Case{0.27f, false}, Case{0.2f, true}, Case{0.27f, true}, Case{0.3f, false}}) {
        gui->SetFuel(c.fuel, 0);
        EXPECT_EQ(gui->lowFuel, c.lowAfter) << c.fuel;
    }
}

TEST_F(MPGameGuiTest, NameTagsRideOnTheCarsUntilEveryTagIsTaken) {
    Enter();
    std::vector<GameObject*> tags;
    for (int i = 0; i < 4; ++i) {
        GameObject* car = GameObject::Create("Car" + std::to_string(i));
        GameObject* tag = gui->SetNickname(car->transform, "P" + std::to_string(i + 1), 1.5f);
        ASSERT_NE(tag, nullptr) << i;
        EXPECT_EQ(tag->transform->parent(), car->transform);
        EXPECT_NEAR(tag->transform->localPosition().y, 3.3f, 1e-5f);
        EXPECT_TRUE(tag->activeInHierarchy());
        // Passing true includes inactive children, so every text under the tag must carry the
        // name, even one that is not showing.
        for (engine::ui::Text* text : tag->GetComponentsInChildren<engine::ui::Text>(true)) {
            EXPECT_EQ(text->text, "P" + std::to_string(i + 1));
        }
        tags.push_back(tag);
    }
    EXPECT_NE(tags[0], tags[1]);
    // Four tags are in use by now, so a fifth car gets null and callers must be ready for that.
    EXPECT_EQ(gui->SetNickname(GameObject::Create("Car5")->transform, "P5", 1.0f), nullptr);
    EXPECT_EQ(gui->SetNickname(nullptr, "P1", 1.0f), nullptr);
}

TEST_F(MPGameGuiTest, TheCarsOwnCameraCarriesTheInterfaceCameraAndAnEmptyTankIsOutOfGas) {
    UpToInit();
    GameObject* carObject = GameObject::Create("LocalCar");
    quillory::Car* car = carObject->AddComponent<quillory::Car>();
    GameObject* follow = GameObject::Create("CarCamera");
    car->carCamera = follow->AddComponent<quillory::CarCamera>();
    // The car already has its camera when it becomes the local car, so the next frame can attach
    // the interface camera to it.
    controller->localCar = car;
    StepFrames(1);
    engine::Transform* ui3D = gui->ui3DCameraTransform.Get();
    ASSERT_NE(ui3D, nullptr);
    EXPECT_EQ(ui3D->parent(), follow->transform);
    EXPECT_TRUE(gui->isUi3DCameraParented);
    // The answer follows the car's fuel at once, with no frame stepped in between.
    car->currentFuel = 0.0f;
    EXPECT_TRUE(gui->OutOfGasActive());
    car->currentFuel = 5.0f;
    EXPECT_FALSE(gui->OutOfGasActive());
}

TEST_F(MPGameGuiTest, TheMatchLearnsTheInterfacesGamepadModeFromTheHud) {
    // Each pass builds a fresh match in the same room, and Enter fetches the new HUD into gui
    // before it is asked.
    for (const auto& [profile, gamepadMode] : {std::pair<const char*, bool>{R"(, "googleTV": true)", true},
                                               std::pair<const char*, bool>{R"(, "gamePad": true)", false},
                                               std::pair<const char*, bool>{"", false}}) {
        Enter(profile);
        // gamePad alone asks for a connected pad, and none is.
        EXPECT_EQ(gui->GamepadModeEnabled(), gamepadMode) << profile;
        EXPECT_EQ(gui->GamepadModeEnabled(), quillory::Controller::IsEnabled()) << profile;
    }
}

TEST_F(MPGameGuiTest, ARunningHudFrameAllocatesNothing) {
    UpToInit();
    // These calls and the two frames run before counting starts, so one-time work is not charged
    // to the measured loop.
    gui->SetHealth(0.5f, 0);
    gui->SetFuel(0.5f, 0);
    gui->ActualizeGameTimerText(200);
    StepFrames(2);
    quillory::EventTable table;
    // Both keys are entered before the count is taken, so the loop only replaces their values.
    table.Set("team1Percent", 0.0f);
    table.Set("team2Percent", 0.0f);
    const uint64_t before = testing_support::HeapAllocations();
    for (int frame = 0; frame < 30; ++frame) {
        // The shares move every frame, the car's reports come in and the clock counts down.
        table.Set("team1Percent", static_cast<float>(40 + frame % 20));
        table.Set("team2Percent", static_cast<float>(60 - frame % 20));
        controller->EventHandler(static_cast<uint8_t>(EventCode::RequestTotalPercentCompleted), table,
                                 room.MasterPlayerNumber());
        // Fuel climbs from 0.2 to 0.49 and so passes the 0.27 limit, which puts both setting and
        // clearing the low-fuel flag inside the measurement.
        gui->SetFuel(0.2f + 0.01f * static_cast<float>(frame), 0);
        gui->SetHealth(1.0f - 0.02f * static_cast<float>(frame), 0);
        gui->ActualizeGameTimerText(200 - frame);
        // Update is called directly, which keeps the rest of an engine frame out of the count.
        gui->Update();
    }
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u);
}

// On a television the match's main camera is fitted to the safe area when the HUD starts.
TEST_F(MPGameGuiTest, OnATelevisionTheMainCameraFitsTheSafeArea) {
    Enter(R"(, "overScan": true)", 0.8f, 0.9f);
    engine::Camera* main = engine::Camera::main();
    ASSERT_NE(main, nullptr);
    auto* adapter = main->gameObject->GetComponent<quillory::OverscanCamera>();
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->GetCamera(), main);
    // The camera's rectangle is centred, with the unused part split evenly: (1 - 0.8) / 2 = 0.1 on
    // the left and (1 - 0.9) / 2 = 0.05 at the bottom.
    EXPECT_NEAR(main->rect.x, 0.1f, 1e-5f);
    EXPECT_NEAR(main->rect.y, 0.05f, 1e-5f);
    EXPECT_NEAR(main->rect.width, 0.8f, 1e-5f);
    EXPECT_NEAR(main->rect.height, 0.9f, 1e-5f);
    // A second fit refreshes the adapter the camera has.
    EXPECT_EQ(quillory::OverscanCamera::FitMainCamera(), adapter);
    EXPECT_EQ(main->gameObject->GetComponents<quillory::OverscanCamera>().size(), 1u);
}

TEST_F(MPGameGuiTest, OffATelevisionTheMainCameraKeepsTheWholeScreen) {
    // The safe area is the same as in the television test and only the overScan flag is left out,
    // so the flag decides whether the camera is fitted at all.
    Enter("", 0.8f, 0.9f);
    engine::Camera* main = engine::Camera::main();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->gameObject->GetComponent<quillory::OverscanCamera>(), nullptr);
    EXPECT_FLOAT_EQ(main->rect.width, 1.0f);
    EXPECT_FLOAT_EQ(main->rect.height, 1.0f);
}

} // namespace online_hud_tests
