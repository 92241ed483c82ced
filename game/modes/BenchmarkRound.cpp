#include "game/modes/BenchmarkRound.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "game/core/IGameGui.h"
#include "game/modes/AutoDriver.h"
#include "game/modes/GameController.h"
#include "game/paint/MaskCamera.h"
#include "game/settings/GameSettings.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "game/traffic/PathfindingRandomRoam.h"
#include "game/traffic/RouteController.h"
#include "game/traffic/SimplePedestrian.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace quillory {

namespace {

constexpr int kLoadFrames = 1200;

} // namespace

std::string BenchmarkRound::ChooseMap(const std::optional<std::string>& asked, std::string& note) {
    if (asked) {
        return *asked;
    }
    for (int number = 24; number >= 1; --number) {
        char name[16];
        std::snprintf(name, sizeof name, "Level_%02d", number);
        if (engine::SceneManager::Exists(name)) {
            if (number != 24) {
                note = std::string("the map \"") + LARGEST_MAP + "\" does not exist; playing \"" + name +
                       "\", the largest there is";
            }
            return name;
        }
    }
    note = std::string("no map \"Level_01\" .. \"") + LARGEST_MAP + "\" exists; playing \"" + FALLBACK_ROUND +
           "\"";
    return FALLBACK_ROUND;
}

std::string BenchmarkRound::Load(const std::string& map, int32_t seed) {
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return "the settings hub did not start";
    }
    engine::Random::InitState(seed);
    // A first run starts in the first round, which may be this very map: its round and HUD must be
    // gone before the new ones count.
    const engine::Ref<GameController> firstRound = GameController::Instance();
    const engine::Ref<engine::Component> firstHud = dynamic_cast<engine::Component*>(GuiManager::Gui());
    hub->LoadLevelByName(map);
    GameController* controller = nullptr;
    for (int i = 0; i < kLoadFrames && engine.IsRunning(); ++i) {
        engine.Step();
        controller = GameController::Instance();
        if (!firstRound && !firstHud && controller && GuiManager::Gui() &&
            controller->gameObject->scene().name() == map) {
            break;
        }
        controller = nullptr;
    }
    if (!controller) {
        return "the round of \"" + map + "\" did not start (no round controller and HUD)";
    }
    round = controller;
    return {};
}

std::string BenchmarkRound::Play(int64_t frameCap, const std::function<void(double stepMicros)>& afterFrame) {
    using Clock = std::chrono::steady_clock;
    figures = RoundFigures();
    GameController* controller = round.Get();
    if (!controller) {
        return "the round's scene went away before the round ended";
    }
    driver = controller->gameObject->AddComponent<AutoDriver>();
    driver->Tap();
    double simulated = 0;
    int64_t frames = 0;
    while (frames < frameCap && engine.IsRunning() && round && !round->IsOver()) {
        const Clock::time_point t0 = Clock::now();
        engine.Step();
        // The sleep that holds a window's frame rate is waiting, not the frame's work.
        afterFrame(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() -
                   engine.LastPacingMicros());
        simulated += engine::Time::unscaledDeltaTime;
        ++frames;
        if (round && driver) {
            driver->Steer(round->CarScript());
        }
        // Run dry, the round waits on the last-save offer, and a scratch record's first offer waits
        // for a choice with nothing left to change. The driver takes no save and gives up, as the
        // offer's countdown does on any later showing, rather than idle to the frame cap. The offer
        // goes as it does for a player, so it does not lie over the screens after the round.
        if (IGameGui* hud = GuiManager::Gui(); round && !round->IsOver() && hud && hud->LastSaveIsShowing()) {
            if (!hud->DeclineLastSave()) {
                round->SetGameOver(false);
            }
        }
    }
    if (!round) {
        return "the round's scene went away before the round ended";
    }
    figures.frames = frames;
    figures.roundOver = round->IsOver();
    figures.simulatedSeconds = simulated;
    const MaskCamera* mask = MaskCamera::Instance();
    figures.paintedPercent = mask ? mask->PercentCompleted() : 0.0f;
    figures.coins = round->CoinsCollected();
    figures.blueprints = round->BlueprintsCollected;
    figures.fuelCans = round->FuelCollected;
    figures.distance = static_cast<int32_t>(round->MetersTravelled);
    figures.roamingCars = engine::Object::FindObjectsOfType<PathfindingRandomRoam>().size();
    figures.pedestrians = engine::Object::FindObjectsOfType<SimplePedestrian>().size();
    figures.policeCars = engine::Object::FindObjectsOfType<PathfindingCarFollow>().size();
    for (const RouteController* spawner : engine::Object::FindObjectsOfType<RouteController>()) {
        figures.routeCars +=
            static_cast<size_t>(std::count_if(spawner->spawnedCars.begin(), spawner->spawnedCars.end(),
                                              [](const auto& car) { return car.Get() != nullptr; }));
    }
    figures.policeRams = round->Stats().policeRams;
    figures.shellsFired = round->Stats().shellsFired;
    return {};
}

void BenchmarkRound::End() {
    if (GameController* controller = round.Get(); controller && !controller->IsOver()) {
        controller->SetGameOver(false);
    }
    if (AutoDriver* keys = driver.Get()) {
        keys->Release();
    }
}

} // namespace quillory
