/*
 * Follows scripted device input up to a player's actions, at two levels. The PlayerActions tests
 * build players by hand, and their Frame helper steps the engine and then updates each one from
 * the new state. The PlayerInput tests leave that to the input system and let a manager create
 * players from a template, noting joins, leaves and messages. After Play, the first step applies
 * script frame 0, the second frame 1 and so on, so the number of steps decides what a check sees.
 * A last group starts from a broken actions file.
 */
#include "engine/input/PlayerActions.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/PlayerInput.h"
#include "engine/input/PlayerInputManager.h"
#include "tests/engine/input/InputFixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Counts the callbacks of one action.
struct Calls {
    int started = 0, performed = 0, canceled = 0;
    // The callbacks keep this object's address, so the counts land in the object that was watched
    // and not in a copy of it.
    void Watch(InputAction& action) {
        action.started.Add([this](InputAction&) { ++started; });
        action.performed.Add([this](InputAction&) { ++performed; });
        action.canceled.Add([this](InputAction&) { ++canceled; });
    }
};

class PlayerActionsTest : public input_test::InputFixture {
protected:
    // Switching to the map here enables it, so its actions respond from the first Frame. Pass
    // another map to start elsewhere.
    std::unique_ptr<PlayerActions> Player(InputDevice device, const char* map = "Steering") {
        auto player = std::make_unique<PlayerActions>(asset, std::move(device));
        player->SwitchCurrentActionMap(map);
        return player;
    }
    // Plays the script's next frame and steps each player, as the input system does for PlayerInput.
    void Frame(std::initializer_list<PlayerActions*> players) {
        // The step comes first, since the players read the state it leaves behind; the other way
        // round they would lag one frame.
        StepFrames(1);
        for (PlayerActions* p : players) {
            p->Update(State());
        }
    }
};

TEST_F(PlayerActionsTest, KeyboardSharesAndPadsReachOnlyTheirOwnPlayer) {
    auto left = Player(InputDevice::Keyboard("Left"));
    auto right = Player(InputDevice::Keyboard("Right"));
    // The number is a device id, not a slot. It is given before any pad is connected: the first
    // pad of a run gets id 1 and sits in slot 0, which the loop below asserts.
    auto pad = Player(InputDevice::Pad(1));
    auto everything = Player(InputDevice::AllDevices());
    InputScript script;
    // Each key goes up in the frame in which the next input goes down, so no row has two inputs
    // held. A belongs to the left share and the left arrow to the right one.
    script.PadConnect(0, 0)
        .KeyDown(1, KeyCode::A)
        .KeyUp(2, KeyCode::A)
        .KeyDown(2, KeyCode::LeftArrow)
        .KeyUp(3, KeyCode::LeftArrow)
        .PadButtonDown(3, 0, GamepadButton::DpadLeft);
    Play(script);
    struct Row {
        const char* what;
        bool left, right, pad, everything;
    };
    const Row rows[] = {
        {"nothing yet", false, false, false, false},
        {"A", true, false, false, true},
        {"left arrow", false, true, false, true},
        {"dpad left", false, false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Row n checks script frame n, so the table and the script have to be changed together.
        Frame({left.get(), right.get(), pad.get(), everything.get()});
        ASSERT_EQ(State().GetPad(0).deviceId, 1) << "the first pad of the run";
        EXPECT_EQ(left->FindAction("SteerLeft")->IsPressed(), row.left);
        EXPECT_EQ(right->FindAction("SteerLeft")->IsPressed(), row.right);
        EXPECT_EQ(pad->FindAction("SteerLeft")->IsPressed(), row.pad);
        EXPECT_EQ(everything->FindAction("SteerLeft")->IsPressed(), row.everything);
    }
}

TEST_F(PlayerActionsTest, ButtonsStartPerformAndCancelOncePerPress) {
    auto player = Player(InputDevice::Keyboard("Left"));
    Calls calls;
    InputAction* steer = player->FindAction("SteerLeft");
    ASSERT_NE(steer, nullptr);
    calls.Watch(*steer);
    InputScript script;
    // Held in frames 0 to 2 and released in frame 3, which is why four frames are played.
    script.KeyDown(0, KeyCode::A).KeyUp(3, KeyCode::A);
    Play(script);
    Frame({player.get()});
    EXPECT_EQ(calls.started, 1);
    EXPECT_EQ(calls.performed, 1);
    EXPECT_TRUE(steer->WasPressedThisFrame());
    EXPECT_EQ(steer->ReadValue(), 1.0f);
    Frame({player.get()});
    Frame({player.get()});
    EXPECT_EQ(calls.performed, 1) << "holding is not pressing again";
    EXPECT_FALSE(steer->WasPressedThisFrame());
    Frame({player.get()});
    EXPECT_EQ(calls.canceled, 1);
    EXPECT_TRUE(steer->WasReleasedThisFrame());
    // After the cancel the action is back where it began, ready for another press.
    EXPECT_EQ(steer->phase(), InputActionPhase::Waiting);
}

TEST_F(PlayerActionsTest, ValuesAndVectorsFollowTheirStrongestBinding) {
    auto keys = Player(InputDevice::Keyboard("Left"));
    auto pad = Player(InputDevice::Pad(1));
    Calls throttle;
    throttle.Watch(*pad->FindAction("Throttle"));
    InputScript script;
    // W is both Throttle's positive key and Move's up key, so one press feeds two actions. The
    // trigger then goes from 0.4 to 0.9 and down to 0.05 to show a start, a change and an end.
    script.PadConnect(0, 0)
        .KeyDown(1, KeyCode::W)
        .KeyDown(1, KeyCode::D)
        .PadAxis(1, 0, GamepadAxis::RightTrigger, 0.4f)
        .PadAxis(1, 0, GamepadAxis::LeftStickX, -0.6f)
        .PadAxis(2, 0, GamepadAxis::RightTrigger, 0.9f)
        .KeyDown(2, KeyCode::S)
        .PadAxis(3, 0, GamepadAxis::RightTrigger, 0.05f);
    Play(script);
    Frame({keys.get(), pad.get()});
    // Frame 0 does no more than connect the pad; the values checked next come from frame 1.
    Frame({keys.get(), pad.get()});
    // Two keys of a 2D composite make a diagonal of length one.
    EXPECT_NEAR(keys->FindAction("Move")->ReadVector2().x, 0.7071f, 1e-3f);
    // Up and right give (1, 1), which is divided by its length of about 1.4142.
    EXPECT_NEAR(keys->FindAction("Move")->ReadVector2().y, 0.7071f, 1e-3f);
    EXPECT_EQ(keys->FindAction("Throttle")->ReadValue(), 1.0f);
    EXPECT_NEAR(pad->FindAction("Throttle")->ReadValue(), 0.4f, 1e-4f);
    EXPECT_NEAR(pad->FindAction("Move")->ReadVector2().x, -0.6f, 1e-4f);
    EXPECT_TRUE(pad->FindAction("SteerLeft")->IsPressed()) << "a stick pushed past half way presses";
    Frame({keys.get(), pad.get()});
    // W was never released, so the composite adds 1 and -1.
    EXPECT_EQ(keys->FindAction("Throttle")->ReadValue(), 0.0f) << "W and S cancel out";
    EXPECT_NEAR(pad->FindAction("Throttle")->ReadValue(), 0.9f, 1e-4f);
    // One start covers the whole pull, with one performed call for 0.4 and one for 0.9.
    EXPECT_EQ(throttle.started, 1);
    EXPECT_EQ(throttle.performed, 2) << "a changed value is performed again";
    Frame({keys.get(), pad.get()});
    // The asset's dead zone is 0.1, so 0.05 reads as exactly 0 and the action cancels although the
    // trigger is not fully released.
    EXPECT_EQ(pad->FindAction("Throttle")->ReadValue(), 0.0f) << "inside the dead zone";
    EXPECT_EQ(throttle.canceled, 1);
}

TEST_F(PlayerActionsTest, SwitchingMapsCancelsWhatWasHeldAndOffMapsReadNothing) {
    auto player = Player(InputDevice::AllDevices());
    Calls steer;
    // The name with its map in front still finds the action once another map is current, which the
    // checks below depend on.
    steer.Watch(*player->FindAction("Steering/SteerLeft"));
    InputScript script;
    script.KeyDown(0, KeyCode::A).KeyDown(2, KeyCode::Return);
    Play(script);
    Frame({player.get()});
    ASSERT_TRUE(player->FindAction("SteerLeft")->IsPressed());
    EXPECT_TRUE(player->SwitchCurrentActionMap("Menu"));
    // No frame was played since the switch: the cancel comes from within the switch itself.
    EXPECT_EQ(steer.canceled, 1);
    EXPECT_FALSE(player->IsMapEnabled("Steering"));
    Frame({player.get()});
    EXPECT_FALSE(player->FindAction("Steering/SteerLeft")->IsPressed())
        << "A is still held, but its map is off";
    // The script never releases A, so a map that was off but still read its devices would have
    // started the action again.
    EXPECT_EQ(steer.started, 1);
    // This is script frame 2, where Return goes down.
    Frame({player.get()});
    EXPECT_TRUE(player->FindAction("Submit")->WasPressedThisFrame());
    EXPECT_FALSE(player->SwitchCurrentActionMap("NoSuchMap"));
    // A failed switch leaves the current map as it was.
    EXPECT_EQ(player->currentActionMap(), "Menu");
    // A map without actions can be switched to like the others; it simply has nothing to respond
    // with.
    EXPECT_TRUE(player->SwitchCurrentActionMap("Blocked"));
    EXPECT_TRUE(player->IsMapEnabled("Blocked"));
    EXPECT_EQ(player->FindAction("NoSuchAction"), nullptr);
}

// A press whose callback switches maps acts on one map only: the new map's actions take what is
// held as already pressed (a pad's South that locks a car must not also confirm a power-up).
TEST_F(PlayerActionsTest, AMapSwitchedByAnActionsCallbackIgnoresThePressThatSwitchedIt) {
    auto player = Player(InputDevice::AllDevices());
    Calls submit;
    submit.Watch(*player->FindAction("Menu/Submit"));
    // The switch happens in the middle of the player's update, while the state of the same frame
    // is still being read.
    player->FindAction("Steering/SteerLeft")->performed.Add([&](InputAction&) {
        player->SwitchCurrentActionMap("Menu");
    });
    InputScript script;
    // Both keys go down in frame 0, so Submit's key is already held when its map comes on. It
    // stays held in frame 1, is released in frame 2 and makes a fresh press in frame 3.
    script.KeyDown(0, KeyCode::A)
        .KeyDown(0, KeyCode::Return)
        .KeyUp(2, KeyCode::Return)
        .KeyDown(3, KeyCode::Return);
    Play(script);
    Frame({player.get()});
    EXPECT_EQ(player->currentActionMap(), "Menu");
    EXPECT_EQ(submit.performed, 0) << "the switching press";
    EXPECT_TRUE(player->FindAction("Menu/Submit")->IsPressed()) << "held, as the device says";
    Frame({player.get()});
    EXPECT_EQ(submit.performed, 0) << "still the same press";
    Frame({player.get()});
    // The release is reported although no performed call came before it, so listeners cannot count
    // on the two coming in pairs.
    EXPECT_EQ(submit.canceled, 1);
    Frame({player.get()});
    EXPECT_EQ(submit.performed, 1) << "a new press";
}

TEST_F(PlayerActionsTest, APadPulledOutMidPressCancelsItsActions) {
    auto player = Player(InputDevice::Pad(1));
    Calls calls;
    calls.Watch(*player->FindAction("SteerLeft"));
    InputScript script;
    // Script pad 1 takes the slot that pad 0 left, but has a device id of its own. The player is
    // paired with id 1 and so stays without a pad.
    script.PadConnect(0, 0).PadButtonDown(1, 0, GamepadButton::DpadLeft).PadRemove(3, 0).PadConnect(4, 1);
    Play(script);
    Frame({player.get()});
    Frame({player.get()});
    // Frames 0 to 2 are played by now: connected, pressed, and held for a frame before the pad
    // goes.
    Frame({player.get()});
    ASSERT_TRUE(player->FindAction("SteerLeft")->IsPressed());
    Frame({player.get()});
    EXPECT_FALSE(player->FindAction("SteerLeft")->IsPressed());
    EXPECT_EQ(calls.canceled, 1);
    Frame({player.get()});
    EXPECT_FALSE(player->FindAction("SteerLeft")->IsPressed())
        << "another pad in the slot is not this player's";
}

// Records the messages a player object receives.
class MessageLog : public Component {
public:
    std::vector<std::string> got;
    void OnSteerLeft() { got.push_back("OnSteerLeft"); }
    void OnSubmit() { got.push_back("OnSubmit"); }
    void OnDeviceLost() { got.push_back("OnDeviceLost"); }
    void OnDeviceRegained() { got.push_back("OnDeviceRegained"); }
    static void Describe(FieldList<MessageLog>& f) {
        f.Method("OnSteerLeft", &MessageLog::OnSteerLeft)
            .Method("OnSubmit", &MessageLog::OnSubmit)
            .Method("OnDeviceLost", &MessageLog::OnDeviceLost)
            .Method("OnDeviceRegained", &MessageLog::OnDeviceRegained);
    }
};
// Lets the template of the players' fixture name this type in its JSON.
ENGINE_COMPONENT(MessageLog);

class PlayersTest : public input_test::InputFixture {
protected:
    PlayersTest() {
        // The template has to exist before a join, because the manager creates its players from it
        // by name. It puts a MessageLog beside the PlayerInput, where the tests look for it.
        WriteTemplate("Player", R"({"objects": [{"name": "Player", "components": [
            {"type": "PlayerInput", "defaultActionMap": "Steering"}, {"type": "MessageLog"}]}]})");
        manager = GameObject::Create("Lobby")->AddComponent<PlayerInputManager>();
        manager->playerPrefab.name = "Player";
        manager->playerJoined.Add([this](PlayerInput& p) { joins.push_back(&p); });
        manager->playerLeft.Add([this](PlayerInput& p) { leaves.push_back(&p); });
    }
    // The engine outlives these lists and reports the players' leaves as it shuts down.
    ~PlayersTest() override {
        manager->playerJoined.Clear();
        manager->playerLeft.Clear();
    }
    PlayerInputManager* manager = nullptr;
    // Entries are not removed when a player is destroyed, so a test must not follow a pointer to a
    // player that has gone.
    std::vector<PlayerInput*> joins;
    std::vector<PlayerInput*> leaves;
};

TEST_F(PlayersTest, APadJoinsOnceWithItsJoinButtonAndLeavingFreesIt) {
    InputScript script;
    script.PadConnect(0, 0)
        .PadConnect(0, 1)
        .PadButtonDown(1, 0, GamepadButton::East)
        .PadButtonDown(2, 0, GamepadButton::South)
        .PadButtonUp(3, 0, GamepadButton::South)
        .PadButtonDown(4, 0, GamepadButton::South)
        .PadButtonDown(4, 1, GamepadButton::South);
    Play(script);
    // Frames 0 and 1: both pads connect, and pad 0 presses East, which is not the join button.
    StepFrames(2);
    EXPECT_TRUE(joins.empty()) << "only the join button joins";
    StepFrames(1);
    ASSERT_EQ(joins.size(), 1u);
    PlayerInput* first = joins[0];
    EXPECT_EQ(first->playerIndex(), 0);
    EXPECT_EQ(first->pairedDevice(), InputDevice::Pad(State().GetPad(0).deviceId));
    EXPECT_EQ(first->currentActionMap(), "Steering");
    // Frames 3 and 4. Pad 0 has to be released before it can press South a second time.
    StepFrames(2);
    ASSERT_EQ(joins.size(), 2u) << "pad 0 pressed again and is refused; pad 1 joins";
    EXPECT_EQ(joins[1]->pairedDevice(), InputDevice::Pad(State().GetPad(1).deviceId));
    EXPECT_EQ(joins[1]->playerIndex(), 1);
    // A direct call keeps the same rule as the button: a device that is already paired gives null.
    EXPECT_EQ(manager->JoinPlayer(InputDevice::Pad(State().GetPad(1).deviceId)), nullptr);

    Object::Destroy(first->gameObject);
    // The leave is looked for after a step, once the destroyed player has gone.
    StepFrames(1);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(manager->playerCount(), 1);
    PlayerInput* again = manager->JoinPlayer(InputDevice::Pad(State().GetPad(0).deviceId));
    ASSERT_NE(again, nullptr) << "leaving frees the pad";
    // The player of pad 1 keeps index 1, so the newcomer fills the gap at 0 and does not become
    // number 2.
    EXPECT_EQ(again->playerIndex(), 0) << "the freed index is used again";
}

TEST_F(PlayersTest, JoiningCanBeSwitchedOffAndLimited) {
    manager->DisableJoining();
    InputScript script;
    script.PadConnect(0, 0).PadConnect(0, 1).PadButtonDown(1, 0, GamepadButton::South);
    // The first press, in frame 1, meets joining switched off; this one, in frame 3, meets joining
    // switched on with a limit of 0 players. Either is enough to refuse.
    script.PadButtonDown(3, 1, GamepadButton::South);
    Play(script);
    StepFrames(2);
    EXPECT_TRUE(joins.empty());
    manager->EnableJoining();
    manager->maxPlayerCount = 0;
    StepFrames(2);
    EXPECT_TRUE(joins.empty());
    // The limit binds direct calls too, not just the join button.
    EXPECT_EQ(manager->JoinPlayer(InputDevice::Keyboard("Left")), nullptr);
}

TEST_F(PlayersTest, KeyboardSharesJoinOnceAndOverlapTheWholeKeyboard) {
    PlayerInput* left = manager->JoinPlayer(InputDevice::Keyboard("Left"));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(manager->JoinPlayer(InputDevice::Keyboard("Left")), nullptr);
    EXPECT_EQ(manager->JoinPlayer(InputDevice::Keyboard()), nullptr) << "the whole keyboard holds the share";
    // Two different shares do not overlap, so both players can be there at once.
    EXPECT_NE(manager->JoinPlayer(InputDevice::Keyboard("Right")), nullptr);
    // Of four calls two succeed, and the refused ones raise no event.
    EXPECT_EQ(joins.size(), 2u);
}

TEST_F(PlayersTest, PerformedActionsArriveAsMessagesWithDeviceLossAndReturn) {
    InputScript script;
    // South in frame 1 makes the player join. DpadLeft in frames 3 and 5 gives the first two
    // messages and its release in frame 4 none. The pad goes in frame 6, and in frame 7 a
    // different one, script pad 3, is taken in its place. Its press in frame 8 reaches the same
    // player. A PlayerActions on its own would not accept the new pad; PlayerInput does the
    // pairing again.
    script.PadConnect(0, 0)
        .PadButtonDown(1, 0, GamepadButton::South)
        .PadButtonDown(3, 0, GamepadButton::DpadLeft)
        .PadButtonUp(4, 0, GamepadButton::DpadLeft)
        .PadButtonDown(5, 0, GamepadButton::DpadLeft)
        .PadRemove(6, 0)
        .PadConnect(7, 3)
        .PadButtonDown(8, 3, GamepadButton::DpadLeft);
    Play(script);
    StepFrames(2);
    ASSERT_EQ(joins.size(), 1u);
    auto* log = joins[0]->GetComponent<MessageLog>();
    ASSERT_NE(log, nullptr);
    // With the two steps above this makes nine, enough for frames 0 to 8.
    StepFrames(7);
    const std::vector<std::string> expected = {"OnSteerLeft", "OnSteerLeft", "OnDeviceLost",
                                               "OnDeviceRegained", "OnSteerLeft"};
    EXPECT_EQ(log->got, expected) << "Submit is on another map; a release is not a message";
}

TEST_F(PlayersTest, ASwitchedOffPlayerLetsGoAndResumesItsMap) {
    PlayerInput* player = manager->JoinPlayer(InputDevice::Keyboard("Left"));
    ASSERT_NE(player, nullptr);
    int canceled = 0;
    player->actions().FindAction("SteerLeft")->canceled.Add([&](InputAction&) { ++canceled; });
    InputScript script;
    script.KeyDown(0, KeyCode::A);
    Play(script);
    StepFrames(1);
    ASSERT_TRUE(player->actions().FindAction("SteerLeft")->IsPressed());
    player->enabled = false;
    // Checked without a step: setting the flag is enough to cancel what was held.
    EXPECT_EQ(canceled, 1);
    // A switch made while the player is off succeeds and is remembered, but the map's actions stay
    // disabled until the player is on again.
    EXPECT_TRUE(player->SwitchCurrentActionMap("Menu"));
    StepFrames(1);
    EXPECT_FALSE(player->actions().FindAction("Menu/Submit")->enabled());
    player->enabled = true;
    EXPECT_EQ(player->currentActionMap(), "Menu");
    EXPECT_TRUE(player->actions().IsMapEnabled("Menu"));
}

TEST_F(PlayersTest, PadPlayersAliveBeforeTheManagerStartsAreReportedAsJoins) {
    InputScript script;
    script.PadConnect(0, 0).PadButtonDown(1, 0, GamepadButton::South);
    Play(script);
    StepFrames(2);
    ASSERT_EQ(joins.size(), 1u);
    Object::DontDestroyOnLoad(joins[0]->gameObject);
    auto* next = GameObject::Create("NextLobby")->AddComponent<PlayerInputManager>();
    std::vector<PlayerInput*> reported;
    // The listener is added before the next step, because that is when the new manager starts and
    // reports the players it finds.
    next->playerJoined.Add([&](PlayerInput& p) { reported.push_back(&p); });
    StepFrames(1);
    ASSERT_EQ(reported.size(), 1u);
    // It is the very same player, not a second one made for the same pad.
    EXPECT_EQ(reported[0], joins[0]);
}

// Built on the plain engine fixture, as the input system must be created by the test itself, after
// the broken file is in place.
class BadActionsTest : public testing_support::EngineFixture {};

TEST_F(BadActionsTest, ABrokenActionsFileIsReportedAndPlayersRunWithoutActions) {
    std::filesystem::create_directories(AssetsDir() / "config");
    std::ofstream(AssetsDir() / "config" / "input.json") << R"({"maps": [{"name": "Steering", "actions": [
        {"name": "SteerLeft", "bindings": ["Gamepad/leftStick/sideways"]}]}]})";
    // Capturing begins before the input system is created, since the complaint is logged while it
    // loads.
    LogCapture log;
    InputSystem input(Engine());
    EXPECT_TRUE(log.Contains("config/input.json: maps[0].actions[0].bindings[0].path"))
        << "the file and the path";
    // One bad binding empties the whole asset; the maps around it are not kept.
    EXPECT_TRUE(input.Actions()->maps.empty());
    auto* player = GameObject::Create("P1")->AddComponent<PlayerInput>();
    player->SwitchCurrentActionMap("Steering");
    InputScript script;
    // The key press makes sure that stepping a player without actions is tried with real input as
    // well.
    script.KeyDown(0, KeyCode::A);
    input.Play(script);
    StepFrames(2);
    EXPECT_EQ(player->actions().FindAction("SteerLeft"), nullptr);
    EXPECT_TRUE(log.Contains("no action map \"Steering\""));
}

} // namespace

// A single player's input on every device lives beside the team's pads all the time: it must
// not hold a pad, nor an index the team's players count on.
TEST_F(PlayersTest, PadsJoinAndAreRegainedWithOrWithoutAPlayerOnEveryDevice) {
    WriteTemplate("Single", R"({"objects": [{"name": "Single", "components": [
        {"type": "PlayerInput", "defaultActionMap": "Menu", "device": "All"}]}]})");
    // Both rounds run in one engine, so the end of a round has to clear away its players and its
    // pad.
    for (const bool single : {false, true}) {
        SCOPED_TRACE(single ? "with the single player's input" : "alone");
        GameObject* everyDevice = single ? Object::Instantiate("Single") : nullptr;
        if (single) {
            ASSERT_NE(everyDevice, nullptr);
            // An input on every device has no place among the team's numbers, which the -1 shows.
            EXPECT_EQ(everyDevice->GetComponent<PlayerInput>()->playerIndex(), -1);
        }
        // The list still points at the player destroyed in the previous round.
        joins.clear();
        InputScript script;
        // The pad joins in frame 1, is gone in frames 3 and 4, and is replaced by script pad 2 in
        // frame 5, whose press in frame 7 proves that the new pairing works. Two steps and then
        // seven play frames 0 to 8.
        script.PadConnect(0, 0)
            .PadButtonDown(1, 0, GamepadButton::South)
            .PadRemove(3, 0)
            .PadConnect(5, 2)
            .PadButtonDown(7, 2, GamepadButton::DpadLeft);
        Play(script);
        StepFrames(2);
        ASSERT_EQ(joins.size(), 1u) << "the pad joins";
        PlayerInput* pad = joins[0];
        EXPECT_EQ(pad->playerIndex(), 0);
        StepFrames(7);
        const std::vector<std::string> expected = {"OnDeviceLost", "OnDeviceRegained", "OnSteerLeft"};
        EXPECT_EQ(pad->GetComponent<MessageLog>()->got, expected) << "the pad is taken back";
        // Slot 0 now holds the replacement, so this compares with the new pad's id and not with
        // the one that joined.
        EXPECT_EQ(pad->pairedDevice(), InputDevice::Pad(State().GetPad(0).deviceId));
        Object::Destroy(pad->gameObject);
        if (everyDevice) {
            Object::Destroy(everyDevice);
        }
        InputScript unplug;
        // Script pad 2 is still connected. Left in, it would be there when the next round connects
        // its own pad, and the slot 0 used above could be the wrong one.
        unplug.PadRemove(0, 2);
        Play(unplug);
        StepFrames(2);
    }
}

// The lobby replaces its players in one frame (the keyboard set-up destroys the old ones and makes
// new ones): the new ones count from 0 at once, however many went before and beside whom.
TEST_F(PlayersTest, IndicesStayInZeroToThreeAndAreFreedAtDestroy) {
    WriteTemplate("Single", R"({"objects": [{"name": "Single", "components": [
        {"type": "PlayerInput", "device": "All"}]}]})");
    // Stays alive through all the cases, to show that an input on every device never takes an
    // index from the others.
    ASSERT_NE(Object::Instantiate("Single"), nullptr);
    struct Case {
        int before, after;
    };
    // The same number again, for two and for all four places, then a growing and a shrinking team.
    for (const Case& c : {Case{2, 2}, Case{4, 4}, Case{2, 4}, Case{4, 2}}) {
        SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.after));
        std::vector<PlayerInput*> old;
        for (int i = 0; i < c.before; ++i) {
            old.push_back(Object::Instantiate("Player")->GetComponent<PlayerInput>());
        }
        StepFrames(1);
        for (PlayerInput* p : old) {
            Object::Destroy(p->gameObject);
        }
        std::vector<int> indices;
        std::vector<PlayerInput*> fresh;
        for (int i = 0; i < c.after; ++i) {
            fresh.push_back(Object::Instantiate("Player")->GetComponent<PlayerInput>());
            // Read at once, with no step since the old players were destroyed, so Destroy itself
            // must have freed their indices. For 2 then 4, new players that had to wait for 0 and
            // 1 would start at 2.
            indices.push_back(fresh.back()->playerIndex());
        }
        std::vector<int> expected(static_cast<size_t>(c.after));
        // Fills in 0, 1, 2 and so on, in the order in which the players were made.
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(indices, expected);
        StepFrames(1);
        for (PlayerInput* p : fresh) {
            Object::Destroy(p->gameObject);
        }
        // Lets the destroyed players go before the next case makes its own.
        StepFrames(1);
    }
}
