// A frame of the traffic testbed (route cars driving, parking and re-entering, shells and props),
// with its traffic and without, and a frame of the largest map's round with its full route traffic
// and police and without them, stepped headless with physics and navigation as a round runs.
// Reports simulated frames per second and heap allocations per frame ("allocs/frame").
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/core/GameStateManager.h"
#include "game/modes/GameController.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "game/traffic/RouteController.h"
#include "game/traffic/TrafficTestbed.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <benchmark/benchmark.h>
#include <cstdint>

namespace {

// range(0): 1 with the route traffic, 0 without it (the spawner switched off before it starts);
// range(1): 1 with the turret firing a shell every 1.2 s, 0 without.
void TestbedFrame(benchmark::State& state) {
    engine::Engine engine;
    engine::PhysicsSystem physics(engine);
    engine::NavigationSystem navigation(engine);
    if (!engine::SceneManager::LoadScene("TrafficTestbed")) {
        state.SkipWithError("the TrafficTestbed scene did not load");
        return;
    }
    if (state.range(0) == 0) {
        engine::GameObject::Find("Route")->SetActive(false);
    }
    if (state.range(1) == 0) {
        engine::GameObject::Find("TrafficTestbed")->GetComponent<quillory::TrafficTestbed>()->shellInterval =
            0;
    }
    // Until the spawner has every car on the road and cars have parked and come back.
    for (int i = 0; i < 60 * 30; ++i) {
        engine.Step();
    }
    int cars = 0;
    if (engine::GameObject* route = engine::GameObject::Find("Route")) {
        if (auto* spawner = route->GetComponent<quillory::RouteController>()) {
            cars = static_cast<int>(spawner->spawnedCars.size());
        }
    }
    const uint64_t before = testing_support::HeapAllocations();
    for (auto _ : state) {
        engine.Step();
    }
    state.counters["cars"] = cars;
    state.counters["allocs/frame"] = static_cast<double>(testing_support::HeapAllocations() - before) /
                                     static_cast<double>(state.iterations());
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    quillory::GameStateManager::ResetStatesToDefault();
}
BENCHMARK(TestbedFrame)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMicrosecond);

// The largest map's round: range(0) 1 with its route traffic and police, 0 without them (their
// objects switched off before they start). The player's car stands where it starts, so the police
// reach it and keep ramming it, the dearest case for the contact handlers.
void CityFrame(benchmark::State& state) {
    engine::Engine engine;
    engine::PhysicsSystem physics(engine);
    engine::NavigationSystem navigation(engine);
    if (!engine::SceneManager::LoadScene("Level_24")) {
        state.SkipWithError("the Level_24 scene did not load");
        return;
    }
    if (state.range(0) == 0) {
        for (const char* name : {"Traffic", "Police"}) {
            if (engine::GameObject* go = engine::GameObject::Find(name)) {
                go->SetActive(false);
            }
        }
    }
    if (state.range(0) == 2) {
        for (engine::GameObject* go : engine::GameObject::FindGameObjectsWithTag("ObstacleRigid")) {
            go->SetActive(false);
        }
    }
    quillory::GameStateManager::gameStarted = true;
    // Until every route car is on the road and the police have reached the car.
    for (int i = 0; i < 60 * 40; ++i) {
        engine.Step();
    }
    size_t cars = 0;
    for (const quillory::RouteController* spawner :
         engine::Object::FindObjectsOfType<quillory::RouteController>()) {
        cars += spawner->spawnedCars.size();
    }
    const quillory::GameController* round = quillory::GameController::Instance();
    const int64_t ramsBefore = round ? round->Stats().policeRams : 0;
    const uint64_t before = testing_support::HeapAllocations();
    for (auto _ : state) {
        engine.Step();
    }
    state.counters["cars"] = static_cast<double>(cars);
    state.counters["police"] =
        static_cast<double>(engine::Object::FindObjectsOfType<quillory::PathfindingCarFollow>().size());
    state.counters["rams"] = static_cast<double>((round ? round->Stats().policeRams : 0) - ramsBefore);
    state.counters["allocs/frame"] = static_cast<double>(testing_support::HeapAllocations() - before) /
                                     static_cast<double>(state.iterations());
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    quillory::GameStateManager::ResetStatesToDefault();
}
BENCHMARK(CityFrame)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
