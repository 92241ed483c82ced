// A frame of the largest generated map with its police waiting and its roaming cars and
// pedestrians about (range(0) 1), or with the roaming traffic switched off before it is placed
// (0), stepped headless with physics and navigation while the round counts as running. Reports
// the roaming cars and pedestrians alive and heap allocations per frame ("allocs/frame"). Run from
// the release build:
//   build/release/bench/bench_roaming
// It also times the first frame after the map is loaded.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/core/GameStateManager.h"
#include "game/traffic/PathfindingRandomRoam.h"
#include "game/traffic/SimplePedestrian.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>

namespace {

void RoamingFrame(benchmark::State& state) {
    engine::Log::SetQuiet(true);
    engine::Engine engine;
    engine::PhysicsSystem physics(engine);
    engine::NavigationSystem navigation(engine);
    quillory::GameStateManager::ResetStatesToDefault();
    if (!engine::SceneManager::LoadScene("Level_24")) {
        state.SkipWithError("the map does not load");
        return;
    }
    engine::GameObject* roaming = engine::GameObject::Find("RoamingTraffic");
    if (!roaming) {
        state.SkipWithError("the map has no roaming traffic");
        return;
    }
    if (state.range(0) == 0) {
        roaming->SetActive(false);
    }
    quillory::GameStateManager::gameStarted = true;
    // Until every roaming car has driven to a few targets and the pedestrians have set off.
    for (int i = 0; i < 60 * 20; ++i) {
        engine.Step();
    }
    const uint64_t before = testing_support::HeapAllocations();
    for (auto _ : state) {
        engine.Step();
    }
    state.counters["cars"] =
        static_cast<double>(engine::Object::FindObjectsOfType<quillory::PathfindingRandomRoam>().size());
    state.counters["pedestrians"] =
        static_cast<double>(engine::Object::FindObjectsOfType<quillory::SimplePedestrian>().size());
    state.counters["allocs/frame"] = static_cast<double>(testing_support::HeapAllocations() - before) /
                                     static_cast<double>(state.iterations());
    quillory::GameStateManager::ResetStatesToDefault();
}
BENCHMARK(RoamingFrame)->ArgNames({"roaming"})->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The first frame of the largest map once it is loaded (not counted): every object's Start, the
// roaming cars and pedestrians placed and sent off, the first physics and navigation steps. A mesh
// still to be built would be built here.
void FirstFrameAfterLoad(benchmark::State& state) {
    engine::Log::SetQuiet(true);
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<engine::Engine>();
        auto physics = std::make_unique<engine::PhysicsSystem>(*engine);
        auto navigation = std::make_unique<engine::NavigationSystem>(*engine);
        quillory::GameStateManager::ResetStatesToDefault();
        quillory::GameStateManager::gameStarted = true;
        if (!engine::SceneManager::LoadScene("Level_24")) {
            state.SkipWithError("the map does not load");
            return;
        }
        state.ResumeTiming();
        engine->Step();
        state.PauseTiming();
        navigation.reset();
        physics.reset();
        engine.reset();
        state.ResumeTiming();
    }
    quillory::GameStateManager::ResetStatesToDefault();
}
BENCHMARK(FirstFrameAfterLoad)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace
