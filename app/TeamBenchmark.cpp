/*
 * Plays whole local team matches in the started game and measures them: from the main menu into
 * the lobby, through a match and its results, and back into the lobby for the next one. Progress
 * is made by stepping the engine until a condition holds or a frame limit runs out, with taps,
 * keys or pad buttons given between steps. Devices hides which kind of input the players use, and
 * AutoDriver components steer the cars while the frame times are gathered. Each finished match
 * becomes one JSON object, and a stage that is not reached ends the run with an error naming it.
 * The outer function owns the host, prints the objects and turns the outcome into an exit status.
 */
#include "app/TeamBenchmark.h"

#include "app/Benchmark.h"
#include "app/FrameSplits.h"
#include "app/MenuWalk.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputState.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PlayerActions.h"
#include "engine/input/PlayerInput.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "game/core/GameStateManager.h"
#include "game/menu/LocalLobbyController.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiScreenMpAfter.h"
#include "game/modes/AutoDriver.h"
#include "game/modes/BenchmarkRound.h"
#include "game/modes/LocalMultiplayerController.h"
#include "game/modes/LocalPlayer.h"
#include "game/settings/GameSettings.h"
#include "game/settings/LocalMultiplayerSettings.h"
#include "game/ui/UiLoader.h"
#include "game/ui/popups/PopupManager.h"
#include "game/ui/popups/PopupTemplate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

namespace quillory {

namespace {

using Clock = std::chrono::steady_clock;
using engine::GamepadButton;

// Limits are counted in engine frames, not in wall time. At 60 frames a second this one, for
// getting from the menu into the lobby, is 30 seconds.
constexpr int kMenuFrames = 1800;
// Used twice: for the lobby's start to begin, and at the end for the way back to the menu.
constexpr int kLobbyFrames = 1200;
// The countdown (5 s), the fade, the map's load, the tutorial and the 3-2-1.
constexpr int kStartFrames = 2400;
// A minute for the photo, the results' count-ups and the way back into the lobby.
constexpr int kResultsFrames = 3600;
// Frames between two presses, so a screen can react to the first.
constexpr int kPressPause = 15;
constexpr const char* kLobbyRoot = "MPLocalLobbyCanvas";

// The keys of the keyboard share of input index 0..3.
constexpr engine::KeyCode kShareKeys[4][2] = {
    {engine::KeyCode::LeftArrow, engine::KeyCode::RightArrow},
    {engine::KeyCode::Q, engine::KeyCode::W},
    {engine::KeyCode::O, engine::KeyCode::P},
    {engine::KeyCode::V, engine::KeyCode::B},
};

// The players' devices: the keyboard's shares, the input script's pads in slots 0..n-1, or the
// platform's software pads (which take slots in the order attached).
class Devices : public TeamBenchmarkPads {
public:
    // The kind is "none" for the keyboard and "sdl" for software pads; other values mean the input
    // script's pads. The input system is held by reference and must outlive this object.
    Devices(engine::InputSystem& input, const std::string& kind, int count)
        : input(input), kind(kind), count(count) {}
    // Detaches the software pads still attached. Slots already pulled out hold -1 and are skipped,
    // so no pad is detached twice. This runs as PlayTeamBenchmark returns, so before
    // RunTeamBenchmark shuts the host down.
    ~Devices() override {
        for (int pad : virtualPads) {
            if (pad >= 0) {
                engine::InputSystem::DetachVirtualPad(pad);
            }
        }
    }

    bool Keyboard() const { return kind == "none"; }
    bool Virtual() const { return kind == "sdl"; }

    // Returns an empty string on success, otherwise the reason. It must run before Detach, Attach
    // or Press with software pads, because it fills the list those index by slot.
    std::string Connect() {
        if (Keyboard()) {
            return {};
        }
        if (!Virtual()) {
            // One script, in slot order: pads take the input's slots in the order they arrive, and
            // each script played alongside goes before the one still playing.
            engine::InputScript connect;
            for (int slot = 0; slot < count; ++slot) {
                connect.PadConnect(0, slot);
            }
            input.PlayAlongside(std::move(connect));
            return {};
        }
        // If a later pad fails, the ones attached before it are already in the list, so the
        // destructor still lets them go.
        for (int slot = 0; slot < count; ++slot) {
            const int pad = engine::InputSystem::AttachVirtualPad();
            if (pad < 0) {
                return "the platform gave no software pad (see the log)";
            }
            virtualPads.push_back(pad);
        }
        return {};
    }

    // Returns whether a pad was pulled. The keyboard and slots outside 0..count-1 give false. A
    // script pad gives true without a look at whether it was plugged in, while a software pad that
    // is already out gives false.
    bool Detach(int slot) override {
        if (Keyboard() || slot < 0 || slot >= count) {
            return false;
        }
        if (!Virtual()) {
            input.PlayAlongside(engine::InputScript().PadRemove(0, slot));
            // Remembered for the match loop, which asks through TakePulledOut and lets the drivers
            // go in the same pass.
            pulledOut = true;
            return true;
        }
        // A reference, so that the -1 below lands in the list. It tells Attach that the slot is
        // free and the destructor that nothing is left to detach.
        int& pad = virtualPads[static_cast<size_t>(slot)];
        const bool pulled = pad >= 0 && engine::InputSystem::DetachVirtualPad(pad);
        pad = -1;
        pulledOut = pulledOut || pulled;
        return pulled;
    }
    bool Attach(int slot) override {
        if (Keyboard() || slot < 0 || slot >= count) {
            return false;
        }
        if (!Virtual()) {
            input.PlayAlongside(engine::InputScript().PadConnect(0, slot));
            return true;
        }
        int& pad = virtualPads[static_cast<size_t>(slot)];
        // A slot that still has its pad keeps it and counts as a success; a failed attach leaves a
        // negative number, so a later call tries again.
        if (pad < 0) {
            pad = engine::InputSystem::AttachVirtualPad();
        }
        return pad >= 0;
    }

    // Gives a press that lasts one step. A software pad's button goes down at once and is queued
    // for AfterFrame to let go; a script pad gets its down and up as two consecutive script
    // entries. A software slot without a pad does nothing.
    void Press(int slot, GamepadButton button) override {
        if (Virtual()) {
            if (VirtualPad(slot) >= 0) {
                engine::InputSystem::SetVirtualPadButton(virtualPads[static_cast<size_t>(slot)], button,
                                                         true);
                // Keeps the pad's own number, not the slot, so the release goes to the pad that
                // was pressed even if the slot has since been given another.
                releases.push_back({virtualPads[static_cast<size_t>(slot)], button});
            }
        } else {
            input.PlayAlongside(
                engine::InputScript().PadButtonDown(0, slot, button).PadButtonUp(1, slot, button));
        }
    }
    void Key(engine::KeyCode key) {
        input.PlayAlongside(engine::InputScript().KeyDown(0, key).KeyUp(1, key));
    }

    // Whether a pad was pulled out since the last call.
    bool TakePulledOut() { return std::exchange(pulledOut, false); }

    // After each frame: lets go of the software pads' buttons pressed before it.
    void AfterFrame() {
        for (const Release& r : releases) {
            engine::InputSystem::SetVirtualPadButton(r.pad, r.button, false);
        }
        releases.clear();
    }

    LocalPlayer* Player(int slot) const override { return PadPlayer(slot); }

    // The player of the pad in slot, none before it joined.
    LocalPlayer* PadPlayer(int slot) const {
        // Goes from the slot to the device id in the input state, from there to the PlayerInput
        // using that device, and then to the LocalPlayer on the same object. Each link may be
        // missing, and the result is then null.
        const engine::InputState::Pad& pad = input.State().GetPad(slot);
        if (!pad.connected) {
            return nullptr;
        }
        engine::PlayerInput* player = engine::PlayerInput::FindUsing(engine::InputDevice::Pad(pad.deviceId));
        return player ? player->gameObject->GetComponent<LocalPlayer>() : nullptr;
    }
    // The pad slot the player plays, -1 for none.
    int SlotOf(const LocalPlayer* player) const {
        // Asks each slot for its player at the time of the call, so the answer follows a pad that
        // was pulled out or plugged into another slot.
        for (int slot = 0; slot < count; ++slot) {
            if (player && PadPlayer(slot) == player) {
                return slot;
            }
        }
        return -1;
    }
    // Turns a slot into the software pad's number. SlotOf's -1 may be passed straight in and comes
    // back as -1, as does a slot whose pad is out.
    int VirtualPad(int slot) const {
        return slot >= 0 && slot < static_cast<int>(virtualPads.size())
                   ? virtualPads[static_cast<size_t>(slot)]
                   : -1;
    }

private:
    struct Release {
        int pad;
        GamepadButton button;
    };
    engine::InputSystem& input;
    std::string kind;
    int count;
    // Indexed by slot, with -1 for a pad that was pulled out. It stays empty with the keyboard and
    // with script pads.
    std::vector<int> virtualPads;
    std::vector<Release> releases;
    bool pulledOut = false;
};

// Looks the root up by name at each call, so no pointer is kept across a change of scene.
bool Tap(engine::InputSystem& devices, const char* root, const char* path) {
    return TapWhenShown(devices, engine::GameObject::Find(root), path);
}

// The lobby with its start under way (inputs blocked) or the lobby gone.
bool LobbyStarting() {
    const LocalLobbyController* lobby =
        LocalLobbyController::IsCreated() ? LocalLobbyController::Instance() : nullptr;
    // A lobby that is gone counts as starting too: the load may already have removed it when the
    // condition is next asked.
    return !lobby || lobby->inputsBlocked;
}

// Gives the results screen while it is the menu's current one, otherwise null. It serves both as
// the condition to wait for and as the way to the screen's buttons.
UiScreenMpAfter* ShownResults() {
    const UiManagerMenu* menu = UiManagerMenu::Instance();
    if (!menu || menu->CurrentScreen != Screens::MpAfter) {
        return nullptr;
    }
    return dynamic_cast<UiScreenMpAfter*>(menu->uiScreenMpAfter.Get());
}

} // namespace

// Takes a host that has started and leaves shutting it down to the caller. On failure the outcome
// carries the error along with the matches finished until then.
TeamBenchmarkOutcome PlayTeamBenchmark(GameHost& host, const CommandLine& options,
                                       const TeamBenchmarkHooks& hooks) {
    TeamBenchmarkOutcome outcome;
    engine::Engine& engine = host.Engine();
    engine::InputSystem& input = host.Devices();
    const int players = options.team.value_or(2);
    const int32_t seed = options.seed.value_or(BenchmarkRound::DEFAULT_SEED);
    Devices devices(input, options.pads, players);
    // Sets the error and returns a copy of the outcome, so callers can write "return fail(...)".
    // For example, fail("match", "no team match began running") gives: step "match" not reached:
    // no team match began running.
    const auto fail = [&](const char* step, const std::string& why) {
        outcome.error = std::string("step \"") + step + "\" not reached: " + why;
        return outcome;
    };
    // The other loops advance through this, not through the engine directly; otherwise a software
    // pad's button would stay down after its press.
    const auto step = [&] {
        engine.Step();
        devices.AfterFrame();
    };
    // Asks the condition before each frame and once more after the last, so a state already
    // reached costs no frame and one reached by the final frame still counts. The callback runs
    // before its frame and gets the index from 0. If the engine stops, the result is whatever the
    // condition says then.
    const auto stepUntil = [&](int frames, const std::function<bool()>& done,
                               const std::function<void(int)>& each = nullptr) {
        for (int i = 0; i < frames && engine.IsRunning(); ++i) {
            if (done()) {
                return true;
            }
            if (each) {
                each(i);
            }
            step();
        }
        return done();
    };

    // By pointer: the players' pads are plugged in after, so they hold slots 0..n-1.
    if (std::string why = EnterMainMenu(engine, input, MenuWalkInput::Pointer); !why.empty()) {
        return fail("lobby", why);
    }
    // What the menu raised on arrival (a first run's daily bonus) lies over its buttons: a tap on
    // team play would land on the popup. It is closed first, as a player closes it.
    MenuWalk(engine, input, MenuWalkInput::Pointer).Settle();
    if (std::string why = devices.Connect(); !why.empty()) {
        return fail("lobby", why);
    }
    // Seeded after the menu has settled, so random numbers drawn on the way there do not shift the
    // sequence. It is done once for the run, not before each match.
    engine::Random::InitState(seed);
    const bool inLobby = stepUntil(
        kMenuFrames, [] { return LocalLobbyController::IsCreated(); },
        [&](int i) {
            // Taps on frames 0, 15, 30 and so on until the lobby exists. The repeats cover a first
            // tap that comes before the button can take it.
            if (i % kPressPause == 0) {
                Tap(input, "MenuCanvas", "MainMenu/LocalPlay");
            }
        });
    if (!inLobby) {
        // A popup that opened late is the one cause that can be told apart here, so the message
        // names it.
        const PopupManager* popups = PopupManager::Instance();
        const PopupTemplate* popup = popups && popups->IsShowingPopUp() ? popups->GetActualPopup() : nullptr;
        return fail("lobby",
                    popup ? "the popup " + popup->gameObject->name + " covers the menu's team-play button"
                          : std::string("the menu's team-play button did not open the lobby"));
    }

    GameSettings* hub = GameSettings::Instance();
    LocalMultiplayerSettings* carrier = LocalMultiplayerSettings::Instance();
    if (!hub || !carrier) {
        return fail("lobby", "no settings hub or team-play carrier in the started game");
    }
    // Copies the figures out of the settings, so the snapshot taken before the first match is not
    // changed by the later ones.
    const auto record = [hub] {
        TeamBenchmarkOutcome::Record r;
        r.coins = static_cast<int>(hub->data.coins);
        r.blueprints = static_cast<int>(hub->data.blueprints);
        r.mpPlayedGamesCount = hub->data.mpPlayedGamesCount;
        return r;
    };
    outcome.recordBefore = record();
    if (options.matchSeconds) {
        carrier->gameTime = *options.matchSeconds;
    }
    // The limit holds for each match on its own, as the frame count starts again at 0.
    const int64_t cap = options.frames ? *options.frames : BenchmarkRound::DEFAULT_FRAME_CAP;

    for (int match = 0; match < options.matches; ++match) {
        // A scratch record soon runs out of batteries; the benchmark pays the start with one given.
        int batteriesGiven = 0;
        if (static_cast<int>(hub->data.battery) < 1) {
            hub->data.battery = 1;
            batteriesGiven = 1;
            if (LocalLobbyController::IsCreated()) {
                LocalLobbyController::Instance()->UpdateBattery();
            }
        }
        // Every 15 frames this looks at where the lobby stands and gives the one input that stage
        // needs, then waits to see the effect. No stage is assumed to follow another, so a lost
        // press is simply given again.
        const bool started = stepUntil(kLobbyFrames, LobbyStarting, [&](int i) {
            if (i % kPressPause != 0 || !LocalLobbyController::IsCreated()) {
                return;
            }
            LocalLobbyController* lobby = LocalLobbyController::Instance();
            // Written again before each press, so a map the lobby picked in the meantime does not
            // stand when the start goes through.
            if (options.scene) {
                lobby->chosenMap = *options.scene;
            }
            if (lobby->choosingControls) {
                Tap(input, kLobbyRoot,
                    devices.Keyboard() ? "ChooseControls/Keyboard" : "ChooseControls/Gamepad");
                return;
            }
            if (devices.Keyboard()) {
                if (lobby->choosingMode) {
                    Tap(input, kLobbyRoot, players == 2 ? "ChooseMode/Two" : "ChooseMode/Four");
                } else {
                    Tap(input, kLobbyRoot, "Play");
                }
                return;
            }
            // Each pad is handled by its own player's state, so one may still be joining while
            // another already picks a team.
            for (int slot = 0; slot < players; ++slot) {
                const LocalPlayer* player = devices.PadPlayer(slot);
                const std::string map =
                    player && player->PlayerInput() ? player->PlayerInput()->currentActionMap() : "";
                // Half the slots go to each side. With two players slot 0 presses left and slot 1
                // right; with four, slots 0 and 1 press left, 2 and 3 right.
                const bool colour = players == 2 ? slot == 0 : slot < 2;
                if (!player || map == "CarSelector" || map == "PUSelector") {
                    devices.Press(slot, GamepadButton::South);
                } else if (map == "TeamSelector") {
                    devices.Press(slot, colour ? GamepadButton::DpadLeft : GamepadButton::DpadRight);
                }
            }
        });
        if (!started) {
            return fail("match", "the lobby's start did not begin");
        }
        // Both conditions are needed: the controller exists before the round is running, and
        // measuring must not start during the countdown.
        const bool loaded = stepUntil(
            kStartFrames,
            [] { return LocalMultiplayerController::IsCreated() && GameStateManager::IsRunning(); },
            [&](int i) {
                // The keyboard tutorial's "press to play".
                if (devices.Keyboard() && i % kPressPause == 0 && LocalMultiplayerController::IsCreated()) {
                    devices.Key(engine::KeyCode::Return);
                }
            });
        if (!loaded) {
            return fail("match", "no team match began running");
        }
        // Held as a Ref because the match's scene can go away during the loop, which tests it
        // before each use. The scene's name is copied now, since it is reported after the return
        // to the lobby.
        const engine::Ref<LocalMultiplayerController> running = LocalMultiplayerController::Instance();
        const std::string scene = running->gameObject->scene().name();

        // A driver per seat, with the seat's own keys or pad.
        struct Seat {
            engine::Ref<AutoDriver> driver;
            engine::Ref<Car> car;
            engine::Ref<LocalPlayer> owner;
            // The pad last given to the driver, compared in pointAtPad to see whether it has
            // changed.
            int pad = -1;
        };
        std::vector<Seat> drivers;
        // Software pads are known to the driver by their own number, script pads by slot. A pulled
        // pad makes this -1, and plugging one in again may bring a new number, so the driver is
        // told when the value differs from the last.
        const auto pointAtPad = [&](Seat& seat) {
            const int slot = devices.SlotOf(seat.owner.Get());
            const int pad = devices.Virtual() ? devices.VirtualPad(slot) : slot;
            if (pad != seat.pad && seat.driver) {
                seat.driver->UsePad(pad, devices.Virtual());
                seat.pad = pad;
            }
        };
        for (const LocalMultiplayerController::PlayerInfo& info : running->playersInfo) {
            if (!info.carScript) {
                continue;
            }
            Seat seat;
            seat.driver = running->gameObject->AddComponent<AutoDriver>();
            seat.car = info.carScript;
            // Matches the car to its player by index. If none fits, the owner stays empty, SlotOf
            // gives -1 and the driver is not given a pad.
            for (const engine::Ref<LocalPlayer>& p : carrier->localPlayers) {
                if (p && p->PlayerIndex() == info.playerID) {
                    seat.owner = p;
                }
            }
            if (devices.Keyboard()) {
                // The clamp keeps the index inside the table of four shares; player 2, for
                // instance, steers with O and P.
                const auto& keys = kShareKeys[std::clamp(info.playerID, 0, 3)];
                seat.driver->UseKeys(keys[0], keys[1]);
            } else {
                pointAtPad(seat);
            }
            drivers.push_back(std::move(seat));
        }

        std::vector<double> simulation, rendering;
        // Room is made ahead so that growing the lists does not disturb the timed frames. A cap of
        // 5000 reserves 5000 entries; a very large one stops at 1 << 20, or 1048576, and the list
        // grows beyond that if needed.
        simulation.reserve(static_cast<size_t>(std::min<int64_t>(cap, 1 << 20)));
        rendering.reserve(simulation.capacity());
        FrameSplits splits(simulation.capacity());
        // The result is dropped on purpose: it takes away the render time of the lobby and the
        // load, which would otherwise be charged to the first measured frame.
        host.TakeRenderMicros();
        engine::FrameProfile::SetComponentTiming(true);
        double simulated = 0;
        int64_t frames = 0;
        const Clock::time_point wallStart = Clock::now();
        // The controller is tested before its flag is read, since the step may have removed it.
        while (frames < cap && engine.IsRunning() && running && !running->alreadyStoppingGame) {
            const Clock::time_point t0 = Clock::now();
            step();
            // The sleep that holds a window's frame rate is waiting, not the frame's work.
            const double stepMicros = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() -
                                      engine.LastPacingMicros();
            // Rendering happens inside the step, so it is taken out to leave the simulation. A
            // step of 16700 microseconds with 12000 of pacing and 1700 of rendering gives 3000 for
            // the simulation.
            const double renderMicros = host.TakeRenderMicros();
            simulation.push_back(stepMicros - renderMicros);
            rendering.push_back(renderMicros);
            simulated += engine::Time::unscaledDeltaTime;
            ++frames;
            splits.Add(frames, simulation.back(), engine::FrameProfile::LastFrame());
            bool letGo = false;
            // The hook runs outside the timed part, so its work is missing from the frame figures
            // but counts in the wall time. Pads are pointed anew right after it, before the
            // drivers steer for the next frame.
            if (hooks.duringMatch) {
                hooks.duringMatch(match, frames, devices);
                letGo = devices.TakePulledOut();
                if (!devices.Keyboard()) {
                    for (Seat& seat : drivers) {
                        pointAtPad(seat);
                    }
                }
            }
            // While the match waits (paused), the drivers let go as players do: a d-pad held down on
            // the pause screen moves its focus away from Resume. A pad pulled out pauses the match
            // in the next frame, so they let go at once.
            const bool playing = GameStateManager::IsRunning() && !letGo;
            for (Seat& seat : drivers) {
                if (seat.driver && playing) {
                    seat.driver->Steer(seat.car.Get());
                } else if (seat.driver) {
                    seat.driver->Release();
                }
            }
        }
        const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        engine::FrameProfile::SetComponentTiming(false);
        // The drivers are components of the controller's object, and the figures below are read
        // from it, so nothing further can be done without it.
        if (!running) {
            return fail("results", "the match's scene went away before it ended");
        }
        // Must be read before StopGame below, or a match cut off by the frame limit would look
        // like one that ended by itself. For a stopped match, a timer at 0 or less means the time
        // ran out.
        const bool stopped = running->alreadyStoppingGame;
        const char* ended = !stopped ? "frame limit" : running->gameTimer <= 0 ? "time up" : "early end";
        const float colourShare = running->Team1Percent();
        const float greyShare = running->Team2Percent();
        const int coins = running->CoinsCollected();
        const int blueprints = running->BlueprintsCollected();
        const int fuelCans = running->fuelCollected;
        // Lets go of keys and buttons still held, which would otherwise reach the results screen.
        for (Seat& seat : drivers) {
            if (seat.driver) {
                seat.driver->Release();
            }
        }
        // A match cut off by the limit is stopped here so that it takes the same way through the
        // results as the others.
        if (!stopped) {
            running->StopGame(false);
        }
        // Kept to find the winner later: if the colour team's count goes from 1 to 2 the match is
        // "colour", and if neither count rises it is a "draw".
        const int colourWinsBefore = carrier->colorTeamWins;
        const int greyWinsBefore = carrier->grayTeamWins;

        if (!stepUntil(kResultsFrames, [] { return ShownResults() != nullptr; })) {
            return fail("results", "the results screen did not open after the match");
        }
        const bool back = stepUntil(
            kResultsFrames, [] { return LocalLobbyController::IsCreated(); },
            [&](int i) {
                UiScreenMpAfter* results = ShownResults();
                // Once the screen is leaving, no more input is given, so a repeated press cannot
                // land on what comes next.
                if (i % kPressPause != 0 || !results || results->isLeaving()) {
                    return;
                }
                // The rewards panel's "no thanks", then a player's exit.
                if (results->noThanksButton && TapWhenShown(input, results->noThanksButton->gameObject, "")) {
                    return;
                }
                if (devices.Keyboard()) {
                    devices.Key(engine::KeyCode::Escape);
                } else {
                    devices.Press(0, GamepadButton::Start);
                }
            });
        if (!back) {
            return fail("back in lobby", "the results screen's Next did not bring the players back");
        }
        const char* winner = carrier->colorTeamWins > colourWinsBefore ? "colour"
                             : carrier->grayTeamWins > greyWinsBefore  ? "grey"
                                                                       : "draw";

        // The ordered type keeps the fields in the order they are set here, which is the order
        // they are printed in.
        nlohmann::ordered_json out;
        out["scene"] = scene;
        out["seed"] = seed;
        out["match"] = match + 1;
        out["players"] = players;
        out["mode"] = devices.Keyboard() ? "keyboard" : options.pads == "sdl" ? "sdl pads" : "script pads";
        out["frames"] = frames;
        out["ended"] = ended;
        out["simulatedSeconds"] = std::round(simulated * 1000) / 1000;
        out["wallSeconds"] = std::round(wall * 1000) / 1000;
        // How many simulated seconds pass in a real one, to one decimal: 180 simulated in 45 real
        // seconds gives 4. The test avoids a division by zero.
        out["timesRealTime"] = wall > 0 ? std::round(simulated / wall * 10) / 10 : 0.0;
        out["simulationFrameMicros"] = ToJson(Summarise(simulation));
        out["simulationPhaseMicros"] = splits.Sections();
        out["slowestSimulationFrames"] = splits.Slowest();
        if (!options.headless) {
            out["renderFrameMicros"] = ToJson(Summarise(rendering));
        }
        out["colourShare"] = colourShare;
        out["greyShare"] = greyShare;
        out["winner"] = winner;
        out["colourWins"] = carrier->colorTeamWins;
        out["greyWins"] = carrier->grayTeamWins;
        out["coins"] = coins;
        out["blueprints"] = blueprints;
        out["fuelCans"] = fuelCans;
        out["batteriesGiven"] = batteriesGiven;
        out["peakMemoryMiB"] = std::round(PeakMemoryMiB() * 10) / 10;
        // Called before the object is moved into the outcome, while it still has its contents.
        if (hooks.onMatch) {
            hooks.onMatch(out);
        }
        outcome.matches.push_back(std::move(out));
    }

    // Taken in the lobby after the last match, before the optional way out, so the difference to
    // recordBefore comes from the matches.
    outcome.recordAfter = record();
    if (hooks.quitLobby) {
        const bool inMenu = stepUntil(
            kLobbyFrames, [] { return !LocalLobbyController::IsCreated(); },
            [&](int i) {
                if (i % kPressPause == 0) {
                    Tap(input, kLobbyRoot, "TopBar/Back");
                }
            });
        if (!inMenu) {
            return fail("back in menu", "the lobby's Back did not lead to the menu");
        }
        // Read once the lobby is gone, so the caller can see what leaving it did to the win
        // counts.
        outcome.colorWinsAfterQuit = carrier->colorTeamWins;
        outcome.grayWinsAfterQuit = carrier->grayTeamWins;
    }
    return outcome;
}

// Returns 0 on success, 1 when a stage was not reached, 2 for an unknown scene, or the host's own
// status if it did not start.
int RunTeamBenchmark(const CommandLine& options, const std::string& program) {
    // Checked before the host is built, so a mistyped scene is reported without starting the game.
    if (options.scene && !engine::SceneManager::Exists(*options.scene)) {
        std::fprintf(stderr, "%s: --benchmark --team: there is no scene \"%s\"\n", program.c_str(),
                     options.scene->c_str());
        return 2;
    }
    GameHost host(options, program, BenchmarkHostRules(options));
    if (!host.ok()) {
        return host.exitStatus();
    }
    TeamBenchmarkHooks hooks;
    hooks.onMatch = [](const nlohmann::ordered_json& match) {
        std::printf("%s\n", match.dump().c_str());
        // Flushed after each match, so a reader on a pipe gets the line at once and earlier
        // results survive if the run breaks off.
        std::fflush(stdout);
    };
    const TeamBenchmarkOutcome outcome = PlayTeamBenchmark(host, options, hooks);
    host.Shutdown();
    if (!outcome.error.empty()) {
        std::fprintf(stderr, "%s: --benchmark --team: %s\n", program.c_str(), outcome.error.c_str());
        return 1;
    }
    return 0;
}

} // namespace quillory
