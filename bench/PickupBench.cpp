// Pick-ups are placed once when a round is set up and then live every frame: the lying power-ups
// count their lifetimes and pulse, the manager runs effects and countdowns, a magnet pulls coins.
// Reports the set-up time of a large map's pick-ups and a steady frame's time and heap
// allocations ("allocs/frame").
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "game/core/GameStateManager.h"
#include "game/paint/MaskCamera.h"
#include "game/pickups/CollectableManager.h"
#include "game/pickups/PowerUpManager.h"
#include "game/settings/AchievementsPreferences.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>

namespace {

using quillory::AchievementType;

// A square level of half-size L with its ground, mask camera, managers and every power-up unlocked.
struct Level {
    explicit Level(float L) {
        engine::GameObject* ground = engine::GameObject::Create("Ground");
        ground->tag = "Ground";
        ground->transform->SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->size = engine::Vector3(2 * L, 1, 2 * L);
        // Blocks over the west half that the placement has to avoid.
        for (int i = 0; i < 10; ++i) {
            engine::GameObject* block = engine::GameObject::Create("Block");
            block->transform->SetPosition({-L + L * 0.1f * static_cast<float>(i), 2, 0});
            block->AddComponent<engine::BoxCollider>()->size = engine::Vector3(6, 4, 2 * L);
        }
        engine::GameObject* mask = engine::GameObject::Create("MaskCamera");
        mask->SetActive(false);
        auto* camera = mask->AddComponent<engine::Camera>();
        camera->orthographic = true;
        camera->orthographicSize = L;
        mask->AddComponent<quillory::MaskCamera>()->gridSize = 256;
        mask->SetActive(true);
        chain = engine::GameObject::Create("AchievementsPreferences")
                    ->AddComponent<quillory::AchievementsPreferences>();
        engine::GameObject* holder = engine::GameObject::Create("GameController");
        collectables = holder->AddComponent<quillory::CollectableManager>();
        powerUps = engine::GameObject::Create("PowerUpManager")->AddComponent<quillory::PowerUpManager>();
        collectables->level.coinsCount = 120;
        collectables->level.coinsMin = 1;
        collectables->level.coinsMax = 5;
        collectables->level.fuelCanistersCount = 12;
        collectables->level.fuelCanisterValue = 20;
    }
    // After the chain has started (it builds its totals then).
    void UnlockPowerUps() {
        for (int t = 0; t < 8; ++t) {
            chain
                ->cachedAchievements[static_cast<size_t>(static_cast<int>(AchievementType::unlockCopFreezer) +
                                                         t)]
                .state = quillory::AchievementState::unlocked;
        }
    }
    quillory::AchievementsPreferences* chain = nullptr;
    quillory::CollectableManager* collectables = nullptr;
    quillory::PowerUpManager* powerUps = nullptr;
};

// Placing 120 coins, 12 fuel cans, a blueprint and five power-ups on a map of half-size range(0).
void PlaceRoundPickups(benchmark::State& state) {
    engine::Engine engine;
    engine::PhysicsSystem physics(engine);
    Level level(static_cast<float>(state.range(0)));
    engine.Step();
    level.UnlockPowerUps();
    for (auto _ : state) {
        level.collectables->GenerateCollectables();
        state.PauseTiming();
        engine::GameObject* spawned = engine::GameObject::Find("SpawnedObjects");
        for (engine::Transform* child : *spawned->transform) {
            engine::Object::Destroy(child->gameObject);
        }
        level.powerUps->spawnedPowerUps.clear();
        engine.Step();
        state.ResumeTiming();
    }
}
BENCHMARK(PlaceRoundPickups)->Arg(60)->Arg(250)->Unit(benchmark::kMillisecond);

// A steady frame of a running round with the pick-ups lying and a power-up's effect and the
// respawn countdown running. The few allocations come from placing new pick-ups every 10 to 25
// seconds of the round, never from the frame itself.
void FrameWithPickups(benchmark::State& state) {
    engine::Engine engine;
    engine::PhysicsSystem physics(engine);
    Level level(150);
    engine.Step();
    level.UnlockPowerUps();
    level.collectables->GenerateCollectables();
    quillory::GameStateManager::gameStarted = true;
    quillory::GameStateManager::gamePaused = false;
    for (int i = 0; i < 10; ++i) {
        engine.Step();
    }
    const bool withEffect = state.range(0) != 0;
    if (withEffect) {
        level.powerUps->powerUpDurations[6] = 1e9f;
        level.powerUps->CollectPowerUp(6, -1);
    }
    for (int i = 0; i < 10; ++i) {
        engine.Step();
    }
    // Lying pick-ups expire and come back as the frames go by; the counts are those at the start.
    state.counters["lying power-ups"] = static_cast<double>(level.powerUps->spawnedPowerUps.size());
    state.counters["running effects"] = static_cast<double>(level.powerUps->activePowerUps.size());
    uint64_t before = testing_support::HeapAllocations();
    for (auto _ : state) {
        engine.Step();
    }
    const uint64_t spent = testing_support::HeapAllocations() - before;
    state.counters["allocs/frame"] =
        static_cast<double>(spent) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    quillory::GameStateManager::ResetStatesToDefault();
}
BENCHMARK(FrameWithPickups)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
