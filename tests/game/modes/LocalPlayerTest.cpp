/*
 * Checks how a local player turns keyboard and pad input into actions, car steering and requests
 * to other screens. The fixture copies the player and car templates into the test's asset folder,
 * then starts scripted input on the shipped actions. Three of the tests play a short script, step
 * the engine a frame at a time and read which actions are pressed or what the car's steer target
 * is. The last calls the player's handlers directly and records which static events fire. Those
 * events and the game state outlive a single test, so the fixture resets the state at both ends
 * and clears the events at the end.
 */
#include "game/modes/LocalPlayer.h"

#include "engine/core/GameObject.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PlayerActions.h"
#include "engine/input/PlayerInput.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/car/Car.h"
#include "game/core/GameStateManager.h"
#include "game/modes/LocalMultiplayerController.h"
#include "tests/game/GameFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using engine::GamepadButton;
using engine::KeyCode;
using quillory::LocalPlayer;

// Players made from the shipped player template on the shipped actions, and the starter car.
class LocalPlayerTest : public testing_support::GameFixture {
protected:
    // The copies come before the input system is built and before a test can instantiate a
    // template. overwrite_existing lets the copy replace a file that is already in the folder;
    // without it, copy_file would throw.
    LocalPlayerTest() {
        const std::filesystem::path shipped(QUILLORY_ASSETS_DIR);
        for (const char* file : {"templates/LocalPlayer.json", "templates/Carb_Petite_01.json"}) {
            const std::filesystem::path to = AssetsDir() / file;
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::copy_file(shipped / file, to, std::filesystem::copy_options::overwrite_existing);
        }
        std::filesystem::copy(shipped / "materials", AssetsDir() / "materials",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        input.emplace(Engine(), ShippedInputOptions());
        quillory::GameStateManager::ResetStatesToDefault();
    }
    // A failed ASSERT leaves a test before its own Remove calls run, and the listeners it added
    // hold references to locals that are gone by then. Clearing the static events here keeps such
    // a listener from being called later. Input is torn down last in the body, while the physics
    // member and the base fixture are still alive.
    ~LocalPlayerTest() override {
        LocalPlayer::OnLobbyMessage.Clear();
        LocalPlayer::OnPauseMessage.Clear();
        LocalPlayer::OnAfterscreenMessage.Clear();
        quillory::LocalMultiplayerController::OnPauseWanted.Clear();
        quillory::GameStateManager::ResetStatesToDefault();
        input.reset();
    }

    // Uses EXPECT because ASSERT needs a function that returns void. If the template cannot be
    // made or has no LocalPlayer, the failure is recorded and null comes back. The map is switched
    // here so that a test starts on known actions whatever the template's default is.
    LocalPlayer* MakePlayer(const std::string& map, const std::string& templateName = "LocalPlayer") {
        engine::GameObject* object = engine::Object::Instantiate(templateName);
        EXPECT_NE(object, nullptr);
        LocalPlayer* player = object ? object->GetComponent<LocalPlayer>() : nullptr;
        EXPECT_NE(player, nullptr);
        if (player) {
            EXPECT_TRUE(player->PlayerInput()->SwitchCurrentActionMap(map));
        }
        return player;
    }
    // The slot is turned into a device id through the current input state, so the pad must already
    // be connected: play a PadConnect and step one frame before calling this.
    LocalPlayer* MakePadPlayer(int slot, const std::string& map,
                               const std::string& templateName = "LocalPlayer") {
        LocalPlayer* player = MakePlayer(map, templateName);
        player->PlayerInput()->PairWithDevice(engine::InputDevice::Pad(input->State().GetPad(slot).deviceId));
        return player;
    }
    // Gives false both for an action at rest and for a name that FindAction does not resolve.
    static bool Pressed(LocalPlayer* p, const char* action) {
        const engine::InputAction* a = p->PlayerInput()->actions().FindAction(action);
        return a && a->IsPressed();
    }
    void Play(const engine::InputScript& script) { input->Play(script); }

    engine::PhysicsSystem physics{Engine()};
    // Optional so that it can be built in the constructor's body, after the assets are copied, and
    // destroyed at a chosen point in the destructor.
    std::optional<engine::InputSystem> input;
};

TEST_F(LocalPlayerTest, EachKeyboardShareSteersOnlyItsOwnPlayerAndOnlyTheFirstPauses) {
    std::vector<LocalPlayer*> players;
    for (int i = 0; i < 4; ++i) {
        players.push_back(MakePlayer("Steering"));
        // The index follows the order of creation, and the expected keyboard share is computed
        // from it, so the four players must be made in this order with no other player alive.
        ASSERT_EQ(players.back()->PlayerIndex(), i);
        ASSERT_TRUE(players.back()->UseKeyboardShare());
        EXPECT_EQ(players.back()->PlayerInput()->pairedDevice(),
                  engine::InputDevice::Keyboard(LocalPlayer::KeyboardShare(i)));
    }
    struct Case {
        KeyCode key;
        int player;
        const char* action;
    };
    // Two steer keys for each of the four players, and Escape for the first player alone.
    const Case cases[] = {{KeyCode::LeftArrow, 0, "SteerLeft"}, {KeyCode::RightArrow, 0, "SteerRight"},
                          {KeyCode::Q, 1, "SteerLeft"},         {KeyCode::W, 1, "SteerRight"},
                          {KeyCode::O, 2, "SteerLeft"},         {KeyCode::P, 2, "SteerRight"},
                          {KeyCode::V, 3, "SteerLeft"},         {KeyCode::B, 3, "SteerRight"},
                          {KeyCode::Escape, 0, "Pause"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " of P" + std::to_string(c.player + 1));
        engine::InputScript script;
        // Frame 0 of a script is the first frame stepped after Play. The key is therefore down for
        // the first step, when the actions are checked, and up for the second.
        script.KeyDown(0, c.key).KeyUp(1, c.key);
        Play(script);
        StepFrames(1);
        // Twelve checks for each key, of which exactly one must be true. For Q, only SteerLeft of
        // i = 1 is pressed; SteerRight and Pause of that player and all three actions of the
        // others must stay at rest.
        for (int i = 0; i < 4; ++i) {
            for (const char* action : {"SteerLeft", "SteerRight", "Pause"}) {
                EXPECT_EQ(Pressed(players[static_cast<size_t>(i)], action),
                          i == c.player && std::string(action) == c.action)
                    << "P" << i + 1 << " " << action;
            }
        }
        // Plays the release, so the next key starts with nothing held.
        StepFrames(1);
    }

    // The results screen reads the flex keys itself: through the shares they would flex twice.
    for (LocalPlayer* p : players) {
        // Asserted because a player left on another map could show Flex at rest for the wrong
        // reason, and the check below would prove nothing.
        ASSERT_TRUE(p->PlayerInput()->SwitchCurrentActionMap("AfterscreenFlex"));
    }
    engine::InputScript flexKeys;
    for (KeyCode key : {KeyCode::LeftArrow, KeyCode::RightArrow, KeyCode::Q, KeyCode::W, KeyCode::O,
                        KeyCode::P, KeyCode::V, KeyCode::B, KeyCode::Space, KeyCode::Return}) {
        // All the keys go down in the same frame and none is released, so one step covers every
        // share at once.
        flexKeys.KeyDown(0, key);
    }
    Play(flexKeys);
    StepFrames(1);
    for (LocalPlayer* p : players) {
        EXPECT_FALSE(Pressed(p, "Flex")) << "P" << p->PlayerIndex() + 1;
    }
}

// South presses the focused control of the interface (the results screen's Next); a player's own
// action on it would act twice.
TEST_F(LocalPlayerTest, PadActionsOnScreensWithAFocusedControlLeaveSouthToTheInterface) {
    engine::InputScript connect;
    connect.PadConnect(0, 0);
    Play(connect);
    StepFrames(1);
    LocalPlayer* pad = MakePadPlayer(0, "AfterscreenFlex");
    struct Case {
        const char* map;
        GamepadButton button;
        const char* performs; // nullptr: nothing
    };
    // South is tried on both maps and must perform nothing. The other rows show that the pad is
    // paired and its map is live, so the empty results for South mean something.
    const Case cases[] = {{"AfterscreenFlex", GamepadButton::South, nullptr},
                          {"AfterscreenFlex", GamepadButton::West, "Flex"},
                          {"AfterscreenFlex", GamepadButton::Start, "ExitAfterscreen"},
                          {"Steering", GamepadButton::South, nullptr},
                          {"Steering", GamepadButton::Start, "Pause"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        ASSERT_TRUE(pad->PlayerInput()->SwitchCurrentActionMap(c.map));
        engine::InputScript press;
        press.PadButtonDown(0, 0, c.button).PadButtonUp(1, 0, c.button);
        Play(press);
        StepFrames(1);
        std::vector<std::string> pressed;
        // Collects every pressed action of the current map instead of asking for the expected one,
        // so a second action bound to the same button also fails the comparison. Actions of other
        // maps are passed over.
        for (engine::InputAction* action : pad->PlayerInput()->actions().Actions()) {
            if (action->mapName() == c.map && action->IsPressed()) {
                pressed.push_back(action->name());
            }
        }
        EXPECT_EQ(pressed, c.performs ? std::vector<std::string>{c.performs} : std::vector<std::string>{});
        StepFrames(1);
    }
}

// The car drops its steer at the end of every frame unless a steer is held; a held pad or key
// must keep it. Letting go of either side ends both (the other, still held, steers again only
// when pressed again).
TEST_F(LocalPlayerTest, AHeldSteerKeepsSteeringAndAReleaseEndsBothSides) {
    // The release is heard on the actions PlayerInput makes as it wakes, whichever wakes first.
    WriteTemplate("LocalPlayerFirst", R"({"objects": [{"name": "LocalPlayer", "components": [
        {"type": "LocalPlayer"}, {"type": "PlayerInput", "defaultActionMap": "Steering"}]}]})");
    engine::InputScript connect;
    connect.PadConnect(0, 0);
    Play(connect);
    StepFrames(1);
    // Runs the same steps with both component orders, since the order in the template can change
    // which of the two wakes first.
    for (const char* templateName : {"LocalPlayer", "LocalPlayerFirst"}) {
        SCOPED_TRACE(templateName);
        LocalPlayer* player = MakePadPlayer(0, "Steering", templateName);
        engine::GameObject* carObject = engine::Object::Instantiate("Carb_Petite_01");
        ASSERT_NE(carObject, nullptr);
        quillory::Car* car = carObject->GetComponent<quillory::Car>();
        ASSERT_NE(car, nullptr);
        player->SetCarScript(car);
        StepFrames(1);

        struct Step {
            int frame;
            GamepadButton button;
            bool down;
        };
        struct Case {
            const char* name;
            std::vector<Step> steps;
            int frames;
            // Needs exactly as many entries as frames, because the whole vectors are compared. -1
            // is left, 1 is right and 0 is no steer.
            std::vector<float> target; // the car's steer target after each frame
        };
        // In the second case right gives 1 in frames 0 and 1, and left takes over with -1 in frame
        // 2. Letting left go in frame 3 gives 0 although right is still down until frame 5. Only
        // the new press in frame 6 brings back 1, which lasts through frame 7 and ends with the
        // release in frame 8.
        const Case cases[] = {
            {"left held, then let go",
             {{0, GamepadButton::DpadLeft, true}, {4, GamepadButton::DpadLeft, false}},
             6,
             {-1, -1, -1, -1, 0, 0}},
            {"right held, left pressed and let go, right pressed again",
             {{0, GamepadButton::DpadRight, true},
              {2, GamepadButton::DpadLeft, true},
              {3, GamepadButton::DpadLeft, false},
              {5, GamepadButton::DpadRight, false},
              {6, GamepadButton::DpadRight, true},
              {8, GamepadButton::DpadRight, false}},
             9,
             {1, 1, -1, 0, 0, 0, 1, 1, 0}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            engine::InputScript script;
            for (const Step& s : c.steps) {
                if (s.down) {
                    script.PadButtonDown(s.frame, 0, s.button);
                } else {
                    script.PadButtonUp(s.frame, 0, s.button);
                }
            }
            Play(script);
            std::vector<float> seen;
            for (int f = 0; f < c.frames; ++f) {
                StepFrames(1);
                // Read after the whole frame has run, so a steer that was dropped at the frame's
                // end would show up as 0 here. That is what tells a held steer from a single
                // press.
                seen.push_back(car->targetSteer);
            }
            EXPECT_EQ(seen, c.target);
            // A hold flag left set would keep the car steering into the next case even if the last
            // target happened to be 0.
            EXPECT_FALSE(car->holdingLeftSteer || car->holdingRightSteer) << "both let go";
            StepFrames(1);
        }
        // Player and car go before the next template is tried, with a frame stepped after the
        // Destroy calls, so two players never share the pad.
        engine::Object::Destroy(player->gameObject);
        engine::Object::Destroy(carObject);
        StepFrames(1);
    }
}

// A lobby, team HUD or results screen hears a player only while it lives; the team match is
// looked up when a pad goes away.
TEST_F(LocalPlayerTest, RequestsReachOnlyTheScreensThatLive) {
    // One player serves all the cases. Its handlers are called directly, so no device or script is
    // needed.
    LocalPlayer* player = MakePlayer("Blocked");
    struct Case {
        const char* name;
        bool lobby;
        bool match;
        bool running;
        // The handler to call, as a member pointer, so that one loop can drive every kind of
        // request.
        void (LocalPlayer::*message)();
        std::vector<std::string> heard;
    };
    // The number after "lobby" or "results" is the enumerator's value, so reordering those enums
    // changes the expected text. For a lost pad the lobby comes first: with a lobby, a match and a
    // running game all present, only "lobby 11" is heard. Without a lobby, "pause wanted" needs
    // both a match and a started game.
    const Case cases[] = {
        {"quit without a lobby", false, true, true, &LocalPlayer::OnQuitLobby, {}},
        {"quit with a lobby", true, false, false, &LocalPlayer::OnQuitLobby, {"lobby 0"}},
        {"team choice with a lobby", true, false, false, &LocalPlayer::OnSelectGrayTeam, {"lobby 2"}},
        {"power-up up and down", true, false, false, &LocalPlayer::OnSelectPUUp, {}},
        {"pad lost in the lobby", true, true, true, &LocalPlayer::OnDeviceLost, {"lobby 11"}},
        {"pad lost in a running match", false, true, true, &LocalPlayer::OnDeviceLost, {"pause wanted"}},
        {"pad lost before the match runs", false, true, false, &LocalPlayer::OnDeviceLost, {}},
        {"pad lost on the results screen", false, false, false, &LocalPlayer::OnDeviceLost, {}},
        {"pad back without a lobby", false, true, true, &LocalPlayer::OnDeviceRegained, {}},
        {"pad back in the lobby", true, false, false, &LocalPlayer::OnDeviceRegained, {"lobby 12"}},
        {"pause", false, true, true, &LocalPlayer::OnPause, {"pause"}},
        {"flex", false, false, false, &LocalPlayer::OnFlex, {"results 0"}},
        {"exit", false, false, false, &LocalPlayer::OnExitAfterscreen, {"results 1"}},
        {"steer without a car", false, true, true, &LocalPlayer::OnSteerLeft, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> heard;
        int lobby = 0;
        if (c.lobby) {
            lobby = LocalPlayer::OnLobbyMessage.Add([&](LocalPlayer& p, LocalPlayer::LobbyMessage m) {
                EXPECT_EQ(&p, player);
                heard.push_back("lobby " + std::to_string(static_cast<int>(m)));
            });
        }
        // The pause, results and pause-wanted listeners are added in every case, even where
        // silence is expected, so a request sent to the wrong screen lands in the list and fails
        // the comparison. Only the lobby listener depends on the case.
        const int pause = LocalPlayer::OnPauseMessage.Add([&](LocalPlayer&) { heard.push_back("pause"); });
        const int results =
            LocalPlayer::OnAfterscreenMessage.Add([&](LocalPlayer&, LocalPlayer::AfterscreenMessage m) {
                heard.push_back("results " + std::to_string(static_cast<int>(m)));
            });
        const int wanted =
            quillory::LocalMultiplayerController::OnPauseWanted.Add([&] { heard.push_back("pause wanted"); });
        engine::GameObject* match = nullptr;
        if (c.match) {
            match = engine::GameObject::Create("GameController");
            ASSERT_NE(match->AddComponent<quillory::LocalMultiplayerController>(), nullptr);
        }
        quillory::GameStateManager::gameStarted = c.running;
        quillory::GameStateManager::gamePaused = false;
        (player->*c.message)();
        EXPECT_EQ(heard, c.heard);
        // The listeners write to this iteration's list by reference, so they must be gone before
        // it leaves scope.
        LocalPlayer::OnLobbyMessage.Remove(lobby);
        LocalPlayer::OnPauseMessage.Remove(pause);
        LocalPlayer::OnAfterscreenMessage.Remove(results);
        quillory::LocalMultiplayerController::OnPauseWanted.Remove(wanted);
        if (match) {
            // Immediate because no frame is stepped between cases; the next one must not find this
            // match when it looks one up.
            engine::Object::DestroyImmediate(match);
        }
        quillory::GameStateManager::ResetStatesToDefault();
    }
}

} // namespace
