// A running frame of a local team match on the largest team map, MP_05, with 2 and 4 cars: the
// match's own frame (shared camera, shares, pick-up schedule, tank check, clock) and the whole
// engine frame with the cars, their paint, traffic, police and pick-ups. Neither may allocate in a
// steady frame. Reports heap allocations per frame ("allocs/frame").
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/SceneManager.h"
#include "engine/input/InputActionAsset.h"
#include "engine/input/InputSystem.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/car/Car.h"
#include "game/core/GameStateManager.h"
#include "game/core/ITeamGameGui.h"
#include "game/modes/LocalMultiplayerController.h"
#include "game/modes/LocalPlayer.h"
#include "game/online/MultiplayerData.h"
#include "game/settings/LocalMultiplayerSettings.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The team HUD as the match sees it, doing nothing.
class QuietTeamHud : public quillory::ITeamGameGui {
public:
    void InitKeyboardTutorial() override {}
    void InitHealthAndFuel() override {}
    void ShowKeyboardTutorial() override {}
    // The time and the offset are kept so that the benchmarks have a result of the match's work to
    // pass to DoNotOptimize.
    void ActualizeGameTimerText(int time) override { seconds = time; }
    // The parameter hides the field of the same name, so the this-> is needed.
    void SetNicknamesDynamicScaleOffset(float offset) override { this->offset = offset; }
    void ExecutePauseButton() override {}
    engine::ui::Text* CountdownText() override { return nullptr; }
    void ShowTimeIsUp(bool) override {}
    void HideRevivePanel() override {}
    engine::GameObject* SetNickname(engine::Transform*, const std::string&, float) override {
        return nullptr;
    }
    void SetFuel(float, int) override {}
    void SetHealth(float, int) override {}
    void RenderSnapshot(int) override {}
    void UpdateBattery() override {}
    bool OutOfGasActive() override { return false; }
    void SetOutOfGasState(bool) override {}
    bool LastSaveIsShowing() override { return false; }
    void UpdatePaint(float) override {}
    // The caller gets a reference, so the string has to be a member; a local one would be gone on
    // return.
    const std::string& GetStringValue(int) override { return empty; }
    void UpdateWallet() override {}
    int seconds = 0;
    float offset = 0;
    std::string empty;
};

// Reads the game's own input actions. If the file does not load, the options keep their default
// actions and the match is still built.
engine::InputSystemOptions ShippedActions() {
    engine::InputSystemOptions options;
    auto actions = engine::InputActionAsset::Load(engine::Paths::AssetsDir() / "config" / "input.json",
                                                  "config/input.json");
    if (actions) {
        options.actions = actions.value();
    }
    return options;
}

// Sets up a whole match and plays it into its steady state. The order of the members matters: the
// three systems are initialised from *engine, so the engine comes first and is destroyed last.
struct Match {
    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
    engine::PhysicsSystem physics{*engine};
    engine::NavigationSystem navigation{*engine};
    engine::InputSystem input{*engine, ShippedActions()};
    QuietTeamHud hud;
    quillory::LocalMultiplayerController* match = nullptr;

    // May return early with match still null, when the map does not load or has no controller.
    // Nothing is thrown, so callers ask Running() before they measure.
    explicit Match(int players) {
        engine::Log::SetQuiet(true);
        quillory::GameStateManager::ResetStatesToDefault();
        // The settings and the seated players are put on this object before the map is loaded, so
        // they are complete by the time the match starts.
        engine::GameObject* loader = engine::GameObject::Create("Loader");
        auto* carrier = loader->AddComponent<quillory::LocalMultiplayerSettings>();
        loader->AddComponent<quillory::MultiplayerData>();
        carrier->SetControllerMode(quillory::ControllerMode::Gamepad);
        // Long enough that no measured frame meets the end.
        carrier->gameTime = 100000;
        carrier->levelSettings.coinsCount = 9;
        carrier->levelSettings.fuelCanistersCount = 3;
        std::vector<engine::Ref<quillory::LocalPlayer>> seated;
        for (int i = 0; i < players; ++i) {
            engine::GameObject* object = engine::Object::Instantiate("LocalPlayer");
            // A seat whose template gives no object, or no LocalPlayer on it, is left out of the
            // list.
            auto* player = object ? object->GetComponent<quillory::LocalPlayer>() : nullptr;
            if (player) {
                // Seats alternate between teams 0 and 1: two players make one against one, four
                // make two against two.
                player->SetTeamID(i % 2);
                seated.emplace_back(player);
            }
        }
        carrier->SetLocalPlayers(seated);
        if (!engine::SceneManager::LoadScene("MP_05")) {
            return;
        }
        // The controller is looked up only after the loaded map has had one frame.
        engine->Step();
        match = quillory::LocalMultiplayerController::Instance();
        if (!match) {
            return;
        }
        // The HUD is registered before the match is told that its GUI is ready, so the match does
        // not go looking for one that is not there.
        quillory::GuiManager::SetGui(&hud);
        match->SetGUIInitialized(true);
        // Waits for the round to start, but for no more than 600 frames, so a match that never
        // starts ends in a skipped benchmark instead of a hang.
        for (int i = 0; i < 600 && !quillory::GameStateManager::IsRunning(); ++i) {
            engine->Step();
        }
        // Past the first pick-ups and the camera's zoom-in.
        for (int i = 0; i < 300; ++i) {
            engine->Step();
        }
    }
    ~Match() {
        // This body runs before the members are destroyed, so the manager lets go of the HUD while
        // it still exists. The game state is static and would otherwise carry over into the next
        // match.
        quillory::GuiManager::SetGui(nullptr);
        quillory::GameStateManager::ResetStatesToDefault();
    }
    bool Running() const { return match && quillory::GameStateManager::IsRunning(); }
};

// Call after the timing loop, with the count taken just before it. 1200 allocations over 600
// iterations report as 2 per frame; the floor of 1 avoids a division by zero.
void Report(benchmark::State& state, uint64_t before) {
    const uint64_t spent = testing_support::HeapAllocations() - before;
    state.counters["allocs/frame"] =
        static_cast<double>(spent) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// The match controller's running frame alone.
void BM_TeamMatchUpdate(benchmark::State& state) {
    Match m(static_cast<int>(state.range(0)));
    if (!m.Running()) {
        state.SkipWithError("the team match did not start on MP_05");
        return;
    }
    // Read after the match is set up, so loading the map and the warm-up frames are not counted.
    const uint64_t before = testing_support::HeapAllocations();
    for (auto _ : state) {
        // Called directly, without an engine step, so physics, traffic and the other components do
        // not run between iterations.
        m.match->Update();
        benchmark::DoNotOptimize(m.hud.offset);
    }
    Report(state, before);
}
// The argument is the number of players, each with a car.
BENCHMARK(BM_TeamMatchUpdate)->Arg(2)->Arg(4);

// A whole headless engine frame of the running match.
void BM_TeamMatchFrame(benchmark::State& state) {
    Match m(static_cast<int>(state.range(0)));
    if (!m.Running()) {
        state.SkipWithError("the team match did not start on MP_05");
        return;
    }
    const uint64_t before = testing_support::HeapAllocations();
    for (auto _ : state) {
        // A full step, in contrast to the direct Update call above: the difference between the two
        // benchmarks is the cost of everything around the controller.
        m.engine->Step();
        benchmark::DoNotOptimize(m.hud.seconds);
    }
    Report(state, before);
}
BENCHMARK(BM_TeamMatchFrame)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace
