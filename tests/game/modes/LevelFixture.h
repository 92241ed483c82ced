#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/ui/UISystem.h"
#include "game/car/Car.h"
#include "game/car/InputManager.h"
#include "game/core/GameStateManager.h"
#include "game/core/IGameGui.h"
#include "game/modes/GameController.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LevelPreferences.h"
#include "game/ui/UiLoader.h"
#include "tests/game/GameFixture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace round_tests {

// A HUD that records what the round asks of it.
class RecordingGui : public quillory::IGameGui {
public:
    int tapToRideHidden = 0;
    int started = 0;
    std::vector<bool> afterscreens; // fromPause of each call
    int lastSaveOffers = 0;
    int fuelWarningStops = 0;
    bool outOfGas = false;
    bool finishNowActive = false;
    bool lastSaveShowing = false;
    float fuel = -1;
    float health = -1;
    int fuelReports = 0;
    std::vector<int> snapshots; // the priority of each request

    void SetFuel(float fraction, int) override {
        fuel = fraction;
        ++fuelReports;
    }
    void SetHealth(float value, int) override { health = value; }
    void RenderSnapshot(int priority) override { snapshots.push_back(priority); }
    void UpdateBattery() override {}
    bool OutOfGasActive() override { return outOfGas; }
    void SetOutOfGasState(bool state) override { outOfGas = state; }
    bool LastSaveIsShowing() override { return lastSaveShowing; }
    void UpdatePaint(float) override {}
    const std::string& GetStringValue(int) override { return text; }
    void UpdateWallet() override {}
    void HideTapToRide() override { ++tapToRideHidden; }
    void StartGame() override { ++started; }
    void ActivateAfterscreen(bool fromPause) override { afterscreens.push_back(fromPause); }
    bool IsFinishNowActive() override { return finishNowActive; }
    bool ShowLastSave() override {
        ++lastSaveOffers;
        return false;
    }
    void StopFuelWarningCheck() override { ++fuelWarningStops; }

private:
    std::string text;
};

struct LevelOptions {
    bool withSpawn = true;
    // The main camera with the round camera, and the mask camera of half-size levelHalfSize.
    bool withCamera = false;
    bool withMaskCamera = true;
    float levelHalfSize = 100;
    // More objects for the level, each a JSON object followed by a comma.
    std::string extraObjects = "";
};

// A headless engine with physics and scripted input, the start-up tables and hub, a menu scene
// and a small level: a ground square with "LEVEL_Test" at its root, a "PlayerSpawn" at (5, 0, -3)
// facing +x, and the round controller on the object tagged "GameController". The shipped starter
// car template and round HUD scene are used as they are.
class LevelFixture : public testing_support::GameFixture {
protected:
    static constexpr float kSpawnX = 5;
    static constexpr float kSpawnZ = -3;

    LevelFixture() {
        quillory::InputManager::Reset();
        quillory::GameStateManager::ResetStatesToDefault();
        quillory::GuiManager::SetGui(nullptr);
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        for (const char* file : {"templates/Carb_Petite_01.json", "scenes/GameGUI.json",
                                 "animations/PickUpLabelPop.json", "rendertextures/snapRT.json"}) {
            const std::filesystem::path to = AssetsDir() / file;
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::copy_file(shipped / file, to, std::filesystem::copy_options::overwrite_existing);
        }
        std::filesystem::copy(shipped / "materials", AssetsDir() / "materials",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        WriteScene("Menu", R"({"objects": [{"name": "MenuRoot"}]})");
        logId = engine::Log::AddListener(
            [this](engine::Log::Level, std::string_view line) { logLines.emplace_back(line); });
    }
    ~LevelFixture() override {
        engine::Log::RemoveListener(logId);
        quillory::GuiManager::SetGui(nullptr);
        quillory::GameStateManager::ResetStatesToDefault();
        quillory::InputManager::Reset();
    }

    void WriteLevel(const LevelOptions& options = {}) {
        std::string objects = R"(
            {"name": "LEVEL_Test", "children": [
                {"name": "Ground", "tag": "Ground", "transform": {"position": [0, -0.5, 0]},
                 "components": [{"type": "BoxCollider", "size": [600, 1, 600]}]}]},)";
        if (options.withSpawn) {
            objects += R"(
            {"name": "PlayerSpawn", "tag": "PlayerSpawn",
             "transform": {"position": [5, 0, -3], "rotation": [0, 90, 0]}},)";
        }
        if (options.withCamera) {
            objects += R"(
            {"name": "Main Camera", "tag": "MainCamera",
             "transform": {"position": [-80, 80, 80], "rotation": [35.26, 135, 0]},
             "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 20},
                            {"type": "AudioListenerComponent"}, {"type": "CarCamera", "height": 80, "positionDamping": 12}]},
)";
            if (options.withMaskCamera) {
                objects += R"(
            {"name": "MaskCamera", "transform": {"position": [0, 40, 0], "rotation": [90, 0, 0]},
             "components": [{"type": "Camera", "orthographic": true, "orthographicSize": )" +
                           std::to_string(options.levelHalfSize) + R"(, "depth": -10},
                            {"type": "MaskCamera", "brushRT": "", "gridSize": 64}]},)";
            }
        }
        objects += options.extraObjects;
        objects += R"(
            {"name": "GameController", "tag": "GameController",
             "components": [{"type": "GameController"}, {"type": "GameControllerManager"}]})";
        WriteScene("Level_Test", R"({"objects": [)" + objects + "]}");
    }

    // The start-up objects; the hub opens the menu (no first-run round without the tutorial holder).
    void StartHub() {
        const std::string rewards =
            R"("rewards": [{"rewardType": "Coins", "unlockPercent": 30, "coinsReward": 150},
                           {"rewardType": "Blueprint", "unlockPercent": 55, "blueprintsReward": 3},
                           {"rewardType": "UnlockMap", "unlockPercent": 80}])";
        const std::string skins = R"("skinSettings": [{"coinPrice": 10}, {"coinPrice": 20}])";
        const std::string scene = R"({"objects": [
            {"name": "LevelPreferences", "keepAlive": true, "components": [{"type": "LevelPreferences",
              "levelSettingsCount": 2, "levelSettings": [
                {"name": "One", "resourceName": "Level_Test", )" +
                                  rewards + R"(},
                {"name": "Two", "resourceName": "Level_Test", )" +
                                  rewards + R"(}]}]},
            {"name": "CarPreferences", "keepAlive": true, "components": [{"type": "CarPreferences",
              "carSettingsCount": 2, "order": [0, 1], "carSettings": [
                {"name": "Petite", "resourceName": "Carb_Petite_01", )" +
                                  skins + R"(},
                {"name": "Ghost", "resourceName": "Carb_Ghost_02", )" +
                                  skins + R"(}]}]},
            {"name": "UiLoader", "keepAlive": true, "components": [{"type": "UiLoader"}]},
            {"name": "GameSettings", "tag": "GameSettings", "keepAlive": true,
             "components": [{"type": "GameSettings"}]}
        ]})";
        ASSERT_TRUE(LoadSceneJson("Loader", scene));
        hub = quillory::GameSettings::Instance();
        ASSERT_NE(hub, nullptr);
        ASSERT_TRUE(StepUntil([] { return engine::GameObject::Find("MenuRoot") != nullptr; }, 30));
    }

    // The hub loads the selected map and the round HUD on top, as a play button does.
    void EnterLevel(const LevelOptions& options = {}) {
        WriteLevel(options);
        if (!hub) {
            StartHub();
        }
        ASSERT_NE(quillory::UiLoader::Instance(), nullptr);
        // The HUD of a previous round registers again only when the new one arrives.
        quillory::GuiManager::SetGui(nullptr);
        quillory::UiLoader::Instance()->LoadLevel();
        ASSERT_TRUE(StepUntil([] { return quillory::GuiManager::Gui() != nullptr; }, 30));
        controller = quillory::GameController::Instance();
        ASSERT_NE(controller, nullptr);
        car = controller->CarScript();
    }

    // With the recorder as its HUD, the controller's calls can be counted.
    void UseRecorder() { controller->SetGuiGame(&gui); }

    void Tap(int frame = 0) { script.TouchDown(frame, 1, {640, 360}).TouchUp(frame + 1, 1, {640, 360}); }
    void Play() {
        input.Play(script);
        script = engine::InputScript();
    }

    // First input, then the start in the frame after.
    void StartRound() {
        Tap();
        Play();
        ASSERT_TRUE(StepUntil([] { return quillory::GameStateManager::gameStarted; }, 10));
    }

    bool Logged(const std::string& part) const {
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    engine::PhysicsSystem physics{Engine()};
    engine::InputSystem input{Engine()};
    // The round's HUD is an interface screen over the map.
    engine::ui::UISystem ui{Engine(), engine::ui::UISystemOptions{{1280.0f, 720.0f}}};
    engine::InputScript script;
    RecordingGui gui;
    quillory::GameSettings* hub = nullptr;
    quillory::GameController* controller = nullptr;
    quillory::Car* car = nullptr;
    std::vector<std::string> logLines;

private:
    int logId = 0;
};

} // namespace round_tests
