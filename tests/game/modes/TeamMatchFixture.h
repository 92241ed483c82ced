#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PlayerInput.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/text/Localization.h"
#include "engine/ui/Text.h"
#include "game/core/GameStateManager.h"
#include "game/core/ISceneLoader.h"
#include "game/core/ITeamGameGui.h"
#include "game/modes/LocalMultiplayerController.h"
#include "game/modes/LocalPlayer.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/LocalMultiplayerSettings.h"
#include "tests/game/GameFixture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace team_match {

// A team HUD that records what the match asks of it, with a real countdown text.
class FakeTeamHud : public quillory::ITeamGameGui {
public:
    // The text sits on an object kept across scene loads, because the HUD is built with the
    // fixture, before the test loads its map.
    FakeTeamHud() {
        engine::GameObject* holder = engine::GameObject::Create("FakeTeamHud");
        engine::Object::DontDestroyOnLoad(holder);
        countdown = holder->AddComponent<engine::ui::Text>();
        // Hidden until the match shows it, as the HUD scene has it.
        holder->SetActive(false);
    }
    ~FakeTeamHud() override {
        // Unregisters only itself, so a HUD that another test object has set in the meantime stays
        // in place.
        if (quillory::GuiManager::Gui() == this) {
            quillory::GuiManager::SetGui(nullptr);
        }
    }

    // Lists keep each call's value in order, so a test can check both how often and with what the
    // match called; the plain counters below tell only how often.
    std::vector<int> timerTexts;
    std::vector<bool> timeIsUp;
    std::vector<int> snapshots;
    int started = 0;
    int keyboardTutorials = 0;
    int tutorialsShown = 0;
    int healthAndFuel = 0;
    int pauseButtons = 0;
    int revivePanelHides = 0;
    int fuelWarningStops = 0;
    float nicknameOffset = 0;
    // A checked reference and not a raw pointer, as CountdownShown tests it before looking at the
    // object.
    engine::Ref<engine::ui::Text> countdown;

    void InitKeyboardTutorial() override { ++keyboardTutorials; }
    void StartGame() override { ++started; }
    void InitHealthAndFuel() override { ++healthAndFuel; }
    void ShowKeyboardTutorial() override { ++tutorialsShown; }
    void ActualizeGameTimerText(int time) override { timerTexts.push_back(time); }
    void SetNicknamesDynamicScaleOffset(float offset) override { nicknameOffset = offset; }
    void ExecutePauseButton() override { ++pauseButtons; }
    engine::ui::Text* CountdownText() override { return countdown.Get(); }
    void ShowTimeIsUp(bool shown) override { timeIsUp.push_back(shown); }
    void HideRevivePanel() override { ++revivePanelHides; }
    // No name tag is made, so the match has to cope with a null object here.
    engine::GameObject* SetNickname(engine::Transform*, const std::string&, float) override {
        return nullptr;
    }

    void SetFuel(float, int) override {}
    void SetHealth(float, int) override {}
    void RenderSnapshot(int priority) override { snapshots.push_back(priority); }
    void UpdateBattery() override {}
    // The fixed answers here and in LastSaveIsShowing keep the match from ever seeing an open
    // panel.
    bool OutOfGasActive() override { return false; }
    void SetOutOfGasState(bool) override {}
    bool LastSaveIsShowing() override { return false; }
    void UpdatePaint(float) override {}
    // The interface returns a reference, so the empty text has to be a member that lives as long
    // as the HUD.
    const std::string& GetStringValue(int) override { return none; }
    void UpdateWallet() override {}
    void StopFuelWarningCheck() override { ++fuelWarningStops; }

    bool CountdownShown() const { return countdown && countdown->gameObject->activeSelf(); }

private:
    // Never written to; it exists for GetStringValue to refer to.
    std::string none;
};

// The scene switcher as the match sees it: it only records what was asked.
class FakeSceneLoader : public engine::Component, public quillory::ISceneLoader {
public:
    // Screens in the order they were asked for. No scene is loaded, so the match stays in place
    // and can be examined after it has ended.
    std::vector<quillory::Screens> menus;
    int lobbies = 0;
    quillory::SceneType LoadedScene() const override { return quillory::SceneType::Game; }
    void LoadMenu(quillory::Screens screen) override { menus.push_back(screen); }
    void LoadMpLocalLobby(bool) override { ++lobbies; }
};

// What the lobby leaves behind: the carrier and the result holder on a kept object, the players
// made from the shipped player template (each takes the lowest free input index), the fake HUD and
// the scene switcher. The map comes from the test.
class TeamMatchFixture : public testing_support::GameFixture {
protected:
    TeamMatchFixture() {
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        // Only the player template, one car and the materials are copied, not the whole shipped
        // tree. A test that needs more, such as a shipped map, has to bring it or point the assets
        // folder elsewhere.
        for (const char* file : {"templates/LocalPlayer.json", "templates/Carb_Petite_01.json"}) {
            const std::filesystem::path to = AssetsDir() / file;
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::copy_file(shipped / file, to, std::filesystem::copy_options::overwrite_existing);
        }
        std::filesystem::copy(shipped / "materials", AssetsDir() / "materials",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        // The game states are static, so they are reset here against earlier tests and in the
        // destructor for later ones.
        quillory::GameStateManager::ResetStatesToDefault();
        // The shipped texts in English, whatever an earlier test left.
        EXPECT_TRUE(engine::Localization::LoadFile(shipped / "text" / "terms.json"));
        engine::Localization::SetCurrentLanguage("English");
        // Registered before MakeCarrier, so errors from setting up the carrier are caught too.
        // Errors and anything graver go to one list, warnings to the other, and lower levels are
        // dropped.
        logId = engine::Log::AddListener([this](engine::Log::Level level, std::string_view line) {
            if (level >= engine::Log::Level::Error) {
                errors.emplace_back(line);
            } else if (level == engine::Log::Level::Warning) {
                warnings.emplace_back(line);
            }
        });
        MakeCarrier();
    }
    ~TeamMatchFixture() override {
        // The listener points to this fixture and goes first. The HUD is unregistered next, while
        // the member still exists, so the manager is not left with a pointer to a destroyed
        // object.
        engine::Log::RemoveListener(logId);
        quillory::GuiManager::SetGui(nullptr);
        quillory::GameStateManager::ResetStatesToDefault();
    }

    // Puts the carrier, the results and the scene switcher on one object. The fixture goes on
    // using these pointers after a map is loaded, so the object has to survive the load. Gamepad
    // is only the starting mode; a keyboard test sets its own before it enters the map.
    void MakeCarrier() {
        engine::GameObject* holder = engine::GameObject::Create("Loader");
        carrier = holder->AddComponent<quillory::LocalMultiplayerSettings>();
        data = holder->AddComponent<quillory::MultiplayerData>();
        loader = holder->AddComponent<FakeSceneLoader>();
        carrier->SetControllerMode(quillory::ControllerMode::Gamepad);
    }

    // One player per team id (0 colour, 1 grey), created in order, so player i has input index i.
    std::vector<quillory::LocalPlayer*> MakePlayers(const std::vector<int>& teams) {
        std::vector<quillory::LocalPlayer*> made;
        for (const int team : teams) {
            engine::GameObject* object = engine::Object::Instantiate("LocalPlayer");
            EXPECT_NE(object, nullptr);
            auto* player = object ? object->GetComponent<quillory::LocalPlayer>() : nullptr;
            EXPECT_NE(player, nullptr);
            if (player) {
                player->SetTeamID(team);
                player->playerColor =
                    team == 0 ? engine::Color(1, 0.5f, 0, 1) : engine::Color(0.5f, 0.5f, 0.5f, 1);
            }
            // A player that could not be made is still added, as null, so that position i in the
            // result always belongs to teams[i].
            made.push_back(player);
        }
        return made;
    }
    // Has to come before EnterMap: a team map loaded with no players waiting becomes an ordinary
    // round, and EnterMap then finds no match. The order of the list is up to the caller and may
    // differ from the order of creation.
    void Seat(const std::vector<quillory::LocalPlayer*>& listed) {
        std::vector<engine::Ref<quillory::LocalPlayer>> refs(listed.begin(), listed.end());
        carrier->SetLocalPlayers(refs);
    }

    // A flat map: ground, the four team starts at x = ±10/±20 (none when withSpawns is false, a
    // "PlayerSpawn" at x 3 then), and the match on the object tagged "GameController".
    static std::string SmallMap(bool withSpawns = true) {
        // The ground box is 1 high and centred at y -0.5, which puts its top at y 0, the height of
        // the starts.
        std::string objects = R"(
            {"name": "Ground", "tag": "Ground", "transform": {"position": [0, -0.5, 0]},
             "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},)";
        // Each start ends in a comma, which is valid JSON only because the "GameController" object
        // always follows. spawn(3, -10, 0) gives "MPSpawn3" at (-10, 0, 0), turned 90 degrees
        // about the y axis.
        const auto spawn = [](int n, int x, int z) {
            return R"({"name": "MPSpawn)" + std::to_string(n) + R"(", "tag": "MPSpawn)" + std::to_string(n) +
                   R"(", "transform": {"position": [)" + std::to_string(x) + ", 0, " + std::to_string(z) +
                   R"(], "rotation": [0, 90, 0]}},)";
        };
        if (withSpawns) {
            objects += spawn(1, 10, 0) + spawn(2, 20, 0) + spawn(3, -10, 0) + spawn(4, -20, 0);
        } else {
            objects +=
                R"({"name": "PlayerSpawn", "tag": "PlayerSpawn", "transform": {"position": [3, 0, 0]}},)";
        }
        objects += R"(
            {"name": "GameController", "tag": "GameController",
             "components": [{"type": "LocalMultiplayerController"}, {"type": "GameControllerManager"}]})";
        return R"({"objects": [)" + objects + "]}";
    }

    // Loads the map (the shipped one without json); the match waits for the HUD.
    void EnterMap(const std::string& name, const std::string& json = "") {
        // A failed assertion in this helper or in PlayUntilRunning ends only the helper, not the
        // test that called it.
        if (json.empty()) {
            ASSERT_TRUE(LoadScene(name));
        } else {
            ASSERT_TRUE(LoadSceneJson(name, json));
        }
        // One frame lets the map's objects start before the match is looked up. The lookup is
        // repeated on every call, because a new map brings a new match.
        StepFrames(1);
        match = quillory::LocalMultiplayerController::Instance();
        ASSERT_NE(match, nullptr);
    }
    void HudStarts() {
        // The HUD is registered before the match is told that it is ready, so the match finds it
        // as soon as it goes on. Needs the match that EnterMap stored.
        quillory::GuiManager::SetGui(&hud);
        match->SetGUIInitialized(true);
    }
    // Through set-up, the fade and 3-2-1 into the running match.
    void PlayUntilRunning() {
        HudStarts();
        // The limit of 600 turns a match that never starts into a failure instead of an endless
        // wait.
        ASSERT_TRUE(StepUntil([] { return quillory::GameStateManager::IsRunning(); }, 600));
    }
    // Looks for the text anywhere in a line, among errors only; a warning has to be looked up in
    // its own list.
    bool Logged(const std::string& part) const {
        return std::any_of(errors.begin(), errors.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    // The order of these members matters: they are built from top to bottom after the engine in
    // the base class and before the constructor's body, and destroyed in reverse. The HUD creates
    // a game object as it is built, so it relies on that engine.
    engine::PhysicsSystem physics{Engine()};
    engine::InputSystem input{Engine(), ShippedInputOptions()};
    FakeTeamHud hud;
    // Plain pointers that own nothing: the first three point to components on the carrier's
    // object, and match to one in the loaded map. They are null until MakeCarrier and EnterMap
    // fill them.
    quillory::LocalMultiplayerSettings* carrier = nullptr;
    quillory::MultiplayerData* data = nullptr;
    FakeSceneLoader* loader = nullptr;
    quillory::LocalMultiplayerController* match = nullptr;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;

private:
    int logId = 0;
};

} // namespace team_match
