// Loading a generated city map as a round does: the scene's objects, their physics bodies and the
// round controller with its car, up to the end of the first frame (each load also clears away the
// copy before it); the second case runs the navigation layer too, which builds the mesh police
// drive on. The smallest and the largest map. Run from the release
// build:
//   build/release/bench/bench_city_map_load
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/core/GameStateManager.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

const char* const kMaps[] = {"Level_01", "Level_24"};

void BM_LoadCityMap(benchmark::State& state) {
    const std::string map = kMaps[state.range(0)];
    const bool navMesh = state.range(1) != 0;
    engine::Log::SetQuiet(true);
    engine::Engine engine;
    engine::PhysicsSystem physics(engine);
    std::unique_ptr<engine::NavigationSystem> navigation;
    if (navMesh) {
        navigation = std::make_unique<engine::NavigationSystem>(engine);
    }
    for (auto _ : state) {
        quillory::GameStateManager::ResetStatesToDefault();
        if (!engine::SceneManager::LoadScene(map)) {
            state.SkipWithError("the map does not load");
            return;
        }
        engine.Step();
        if (navMesh) {
            benchmark::DoNotOptimize(engine::NavMesh::Current());
        }
    }
    state.SetLabel(map);
}
// Args: map (0 the smallest, 1 the largest), with the navigation mesh built.
BENCHMARK(BM_LoadCityMap)
    ->ArgNames({"map", "navmesh"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
