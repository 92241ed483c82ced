// Navigation hot paths: building and querying a city-sized mesh, a crowd of cars, the testbed frame.
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavMeshBuilder.h"
#include "engine/navigation/NavigationSystem.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using engine::Vector3;

// 20 x 20 blocks of 10 units with 6-unit streets between them, centred on the origin.
constexpr int Blocks = 20;
constexpr float Block = 10.0f;
constexpr float Street = 6.0f;
// Distance between the centres of neighbouring blocks: 10 + 6 = 16 units.
constexpr float Pitch = Block + Street;
// Half the side of the city. 20 blocks need 21 streets, since one runs along each outer edge: 20 *
// 16 / 2 + 3 = 163, and the full side of 326 is 20 * 10 + 21 * 6.
constexpr float Half = Blocks * Pitch * 0.5f + Street * 0.5f;

engine::NavMeshBuildSettings CitySettings() {
    engine::NavMeshBuildSettings s;
    // An agent's centre keeps this far from a block, so a 6-unit street has about 4 units of
    // usable width.
    s.agentRadius = 1.0f;
    s.agentHeight = 2.0f;
    s.cellSize = 0.33f;
    s.cellHeight = 0.2f;
    return s;
}

// The ground is a slab whose top lies at y = 0, and the blocks stand on it from 0 to 4. The first
// block is centred at -163 + 6 + 5 = -152 and the last at 152, which leaves a full street outside
// each. Blocks go in as not-walkable markers, not as solid boxes, so they have no roofs to walk
// on.
engine::NavMeshBuildInput CityInput() {
    engine::NavMeshBuildInput input;
    engine::NavMeshBox ground;
    ground.center = {0, -0.5f, 0};
    ground.size = {Half * 2, 1, Half * 2};
    input.AddSolidBox(ground);
    for (int i = 0; i < Blocks; ++i) {
        for (int j = 0; j < Blocks; ++j) {
            engine::NavMeshBox block;
            block.center = {-Half + Street + Block * 0.5f + Pitch * i, 2,
                            -Half + Street + Block * 0.5f + Pitch * j};
            block.size = {Block, 4, Block};
            block.area = engine::NavMeshAreas::NotWalkable;
            input.markers.push_back(block);
        }
    }
    return input;
}

// Built once, on the first call, and shared by the benchmarks that only read it. They call it
// before their timed loops, so the build does not show up in their results.
const std::shared_ptr<const engine::NavMeshData>& City() {
    static const std::shared_ptr<const engine::NavMeshData> mesh =
        engine::NavMeshBuilder::Build(CitySettings(), CityInput()).value();
    return mesh;
}

// A reproducible point in the middle of some street.
struct StreetPoints {
    // The fixed seed gives each new StreetPoints the same sequence, so runs can be compared.
    uint32_t state = 12345u;
    float Next01() {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly, so the result is at least 0 and always below 1.
        // Next relies on that to keep its street index within 0 to 20.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
    Vector3 Next() {
        // Picks the centre line of one of the 21 streets: index 0 gives -160, index 20 gives 160.
        // The position along it stays within 157 of the middle, and a third draw decides which
        // axis the street follows.
        const float line =
            -Half + Street * 0.5f + Pitch * static_cast<float>(static_cast<int>(Next01() * (Blocks + 1)));
        const float along = (Next01() * 2.0f - 1.0f) * (Half - Street);
        return Next01() < 0.5f ? Vector3(line, 0, along) : Vector3(along, 0, line);
    }
};

void BM_BuildCityMesh(benchmark::State& state) {
    const engine::NavMeshBuildInput input = CityInput();
    for (auto _ : state) {
        auto built = engine::NavMeshBuilder::Build(CitySettings(), input);
        benchmark::DoNotOptimize(built);
        state.counters["polygons"] = static_cast<double>(built.value()->PolygonCount());
    }
}
BENCHMARK(BM_BuildCityMesh)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CityPathQuery(benchmark::State& state) {
    const auto& mesh = City();
    StreetPoints points;
    engine::NavMeshPath path;
    size_t corners = 0;
    for (auto _ : state) {
        // Two separate statements keep the order of the draws fixed; as arguments of one call
        // their order would be unspecified.
        const Vector3 from = points.Next();
        const Vector3 to = points.Next();
        benchmark::DoNotOptimize(mesh->CalculatePath(from, to, -1, path));
        corners += path.corners.size();
    }
    state.SetItemsProcessed(state.iterations());
    // Divided by the iteration count when reported, so it shows the average number of corners per
    // path.
    state.counters["corners"] =
        benchmark::Counter(static_cast<double>(corners), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CityPathQuery)->Unit(benchmark::kMicrosecond);

void BM_CitySamplePosition(benchmark::State& state) {
    const auto& mesh = City();
    StreetPoints points;
    for (auto _ : state) {
        // The offset moves the query off the street's centre line and a unit above the ground, so
        // there is a nearest point to search for.
        benchmark::DoNotOptimize(mesh->SamplePosition(points.Next() + Vector3(0.5f, 1, 0.5f), 60.0f, -1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CitySamplePosition)->Unit(benchmark::kMicrosecond);

// One 60 Hz crowd step of cars driving to random street points, re-targeted when they arrive.
void BM_CityCrowdUpdate(benchmark::State& state) {
    engine::NavCrowd crowd(City());
    StreetPoints points;
    std::vector<int> ids;
    std::vector<Vector3> targets;
    engine::NavCrowdAgentParams params;
    params.radius = 1.0f;
    params.maxSpeed = 8.0f;
    params.maxAcceleration = 16.0f;
    // A negative id means the car was not added; the loop then tries the next point, so the crowd
    // always reaches the requested size. ids and targets grow together and share an index.
    while (static_cast<int64_t>(ids.size()) < state.range(0)) {
        const int id = crowd.Add(points.Next(), params);
        if (id >= 0) {
            ids.push_back(id);
            targets.push_back(points.Next());
            crowd.SetTarget(id, targets.back());
        }
    }
    // One simulated second, untimed, so the cars are already under way when measuring starts.
    for (int warm = 0; warm < 60; ++warm) {
        crowd.Update(1.0f / 60.0f);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < ids.size(); ++i) {
            const Vector3 p = crowd.Position(ids[i]);
            // Compares squared distances: within 2 units counts as arrived. Choosing the new
            // target is part of the timed step.
            if ((p - targets[i]).sqrMagnitude() < 4.0f) {
                targets[i] = points.Next();
                crowd.SetTarget(ids[i], targets[i]);
            }
        }
        crowd.Update(1.0f / 60.0f);
    }
    // Counts one item per car per step, so the rates for 25 and 100 cars can be compared directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CityCrowdUpdate)->Arg(25)->Arg(100)->Unit(benchmark::kMicrosecond);

// A whole headless frame of the shipped testbed scene (16 agents): engine phases plus navigation.
void BM_NavTestbedFrame(benchmark::State& state) {
    engine::Engine engine;
    // Declared after the engine it refers to, so it is destroyed before it.
    engine::NavigationSystem navigation(engine);
    if (auto loaded = engine::SceneManager::LoadScene("NavTestbed"); !loaded) {
        state.SkipWithError(loaded.error().c_str());
        return;
    }
    for (auto _ : state) {
        engine.Step();
    }
}
BENCHMARK(BM_NavTestbedFrame)->Unit(benchmark::kMicrosecond);

} // namespace
