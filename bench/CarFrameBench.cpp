// The player car's frame: fuel, the movement step, the brush stamping every third frame, smoke and
// the collision window, on the shipped starter car circling over a level's mask camera. A frame of
// the car must allocate nothing. Reports heap allocations per frame ("allocs/frame").
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Quaternion.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "game/car/Car.h"
#include "game/core/GameControllerManager.h"
#include "game/core/GameStateManager.h"
#include "game/core/IGameController.h"
#include "game/core/IGameGui.h"
#include "game/modes/GameController.h"
#include "game/paint/MaskCamera.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>

namespace {

class QuietGui : public quillory::IGameGui {
public:
    void SetFuel(float fraction, int) override { fuel = fraction; }
    void SetHealth(float, int) override {}
    void RenderSnapshot(int) override {}
    void UpdateBattery() override {}
    bool OutOfGasActive() override { return false; }
    void SetOutOfGasState(bool) override {}
    bool LastSaveIsShowing() override { return false; }
    void UpdatePaint(float percent) override { paint = percent; }
    const std::string& GetStringValue(int) override { return empty; }
    void UpdateWallet() override {}
    float fuel = 0;
    float paint = 0;
    std::string empty;
};

// The round's controller as the car sees it: single player, no reaction to running dry.
class StandInController : public engine::Component, public quillory::IGameController {
public:
    void CollectCoin(int) override {}
    void CollectFuel(float, int) override {}
    void CollectBlueprint(float) override {}
    void OutOfFuel(quillory::Car*) override {}
    quillory::Car* CarScript() override { return nullptr; }
    bool SnapshotsEnabled() override { return true; }
    bool IsMultiplayer() override { return false; }
};

// A level of half-size 50 with the default grid and a ground, and the starter car driving a tight
// circle at full throttle with its brush on and smoke showing (half health).
struct Round {
    engine::Engine engine;
    engine::PhysicsSystem physics{engine};
    QuietGui gui;
    quillory::Car* car = nullptr;

    Round() {
        engine::GameObject* level = engine::GameObject::Create("MaskCamera");
        level->SetActive(false);
        auto* cam = level->AddComponent<engine::Camera>();
        cam->orthographic = true;
        cam->orthographicSize = 50;
        level->AddComponent<quillory::MaskCamera>();
        level->SetActive(true);
        engine::GameObject* ground = engine::GameObject::Create("Ground");
        ground->transform->SetPosition(engine::Vector3(0, -0.5f, 0));
        ground->AddComponent<engine::BoxCollider>()->size = engine::Vector3(100, 1, 100);
        quillory::GuiManager::SetGui(&gui);
        engine::GameObject* controller = engine::GameObject::Create("GameController");
        controller->tag = "GameController";
        controller->AddComponent<StandInController>();
        controller->AddComponent<quillory::GameControllerManager>();
        engine::GameObject* object = engine::Object::Instantiate(
            quillory::GameController::STARTER_CAR, engine::Vector3(0, 0.1f, 0), engine::Quaternion::identity);
        car = object ? object->GetComponent<quillory::Car>() : nullptr;
        engine.Step();
        quillory::GameStateManager::gameStarted = true;
        if (car) {
            car->health = 0.5f;
            car->fuelConsumption = 0;
            car->Activate();
            car->targetAccelerate = 1;
            car->SetHoldingLeftSteer(true);
            car->Steer(-1);
        }
        for (int i = 0; i < 120; ++i) {
            engine.Step();
        }
    }
    ~Round() {
        quillory::GuiManager::SetGui(nullptr);
        quillory::GameStateManager::ResetStatesToDefault();
    }
};

void Report(benchmark::State& state, uint64_t before) {
    const uint64_t spent = testing_support::HeapAllocations() - before;
    state.counters["allocs/frame"] =
        static_cast<double>(spent) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// The car's own frame.
void CarUpdate(benchmark::State& state) {
    Round round;
    if (!round.car) {
        state.SkipWithError("the starter car did not load");
        return;
    }
    const uint64_t before = testing_support::HeapAllocations();
    for (auto _ : state) {
        round.car->Update();
        benchmark::DoNotOptimize(round.gui.paint);
    }
    Report(state, before);
}
BENCHMARK(CarUpdate);

// A whole engine frame with the car in it: its physics step, contacts and the brush particles.
void FrameWithCar(benchmark::State& state) {
    Round round;
    if (!round.car) {
        state.SkipWithError("the starter car did not load");
        return;
    }
    const uint64_t before = testing_support::HeapAllocations();
    for (auto _ : state) {
        round.engine.Step();
        benchmark::DoNotOptimize(round.gui.paint);
    }
    Report(state, before);
    if (quillory::MaskCamera* mask = quillory::MaskCamera::Instance()) {
        state.counters["painted %"] = mask->PercentCompleted();
    }
}
BENCHMARK(FrameWithCar);

} // namespace
