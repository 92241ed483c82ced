// Painting marks the coverage grid many times a frame: the player's brush every third frame, civil
// cars that paint, police in cop time, buildings switching colour. A stamp must touch only its own
// cells and keep the painted share as a running count, and a frame of them must allocate nothing.
// Reports cells stamped per second and heap allocations per frame ("allocs/frame").
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/render/Camera.h"
#include "game/core/IGameGui.h"
#include "game/paint/CoverageGrid.h"
#include "game/paint/MaskCamera.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using quillory::CoverageGrid;
using quillory::MaskCamera;

constexpr float kHalf = 50.0f;

// The HUD's side of every stamp: one call, nothing kept.
class CountingGui : public quillory::IGameGui {
public:
    void SetFuel(float, int) override {}
    void SetHealth(float, int) override {}
    void RenderSnapshot(int) override {}
    void UpdateBattery() override {}
    bool OutOfGasActive() override { return false; }
    void SetOutOfGasState(bool) override {}
    bool LastSaveIsShowing() override { return false; }
    void UpdatePaint(float percent) override { last = percent; }
    const std::string& GetStringValue(int) override { return empty; }
    void UpdateWallet() override {}
    float last = 0.0f;
    std::string empty;
};

// One stamp of range(1) world units on a level of half-size 50 with range(0) cells a side,
// alternating paint and unpaint so every cell changes each time.
void Stamp(benchmark::State& state) {
    CoverageGrid grid;
    grid.Reset(static_cast<int>(state.range(0)), kHalf);
    const float size = static_cast<float>(state.range(1));
    bool paint = true;
    for (auto _ : state) {
        grid.Stamp(3.3f, -7.1f, size, size, paint);
        paint = !paint;
        benchmark::DoNotOptimize(grid.PercentCompleted());
    }
    const double side = 2.0 * std::round(size * 0.5 / grid.CellSize()) + 1.0;
    state.counters["cells/stamp"] = side * side;
    state.counters["cells/s"] = benchmark::Counter(side * side * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(Stamp)->Args({2048, 13})->Args({CoverageGrid::kMaxSize, 13})->Args({CoverageGrid::kMaxSize, 3});

// A busy frame's marks through the level's manager, HUD report included: the player's 13-unit
// brush, twelve painting civil cars (4 units), four police cars unpainting in cop time (4 units)
// and two buildings switching (3.2 units), spread over the level and moving each frame.
void FrameOfMarks(benchmark::State& state) {
    engine::Engine engine;
    // Sized before it wakes, as a level's scene does.
    engine::GameObject* level = engine::GameObject::Create("MaskCamera");
    level->SetActive(false);
    auto* cam = level->AddComponent<engine::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = kHalf;
    MaskCamera* marks = level->AddComponent<MaskCamera>();
    marks->gridSize = static_cast<int>(state.range(0));
    level->SetActive(true);
    CountingGui gui;
    quillory::GuiManager::SetGui(&gui);

    uint64_t before = testing_support::HeapAllocations();
    int frame = 0;
    for (auto _ : state) {
        const float t = static_cast<float>(frame++ % 600) * 0.1f;
        marks->UpdateGrid(engine::Vector3(t - 30.0f, 0.0f, 10.0f), engine::Vector2(13.0f, 13.0f), true);
        for (int c = 0; c < 12; ++c) {
            const float x = -45.0f + 7.5f * static_cast<float>(c) + t * 0.2f;
            marks->UpdateGrid(engine::Vector3(x, 0.0f, -20.0f + 3.0f * static_cast<float>(c)),
                              engine::Vector2(4.0f, 4.0f), true);
        }
        for (int p = 0; p < 4; ++p) {
            marks->UpdateGrid(engine::Vector3(20.0f * static_cast<float>(p) - 30.0f, 0.0f, 30.0f - t * 0.3f),
                              engine::Vector2(4.0f, 4.0f), false);
        }
        marks->UpdateGrid(engine::Vector3(-10.0f, 0.0f, t - 30.0f), engine::Vector2(3.2f, 3.2f),
                          frame % 2 == 0);
        marks->UpdateGrid(engine::Vector3(25.0f, 0.0f, 5.0f), engine::Vector2(3.2f, 3.2f), frame % 2 != 0);
        benchmark::DoNotOptimize(gui.last);
    }
    const uint64_t spent = testing_support::HeapAllocations() - before;
    quillory::GuiManager::SetGui(nullptr);
    state.counters["grid side"] = static_cast<double>(marks->Grid().Size());
    state.counters["allocs/frame"] =
        static_cast<double>(spent) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(FrameOfMarks)->Arg(2048)->Arg(CoverageGrid::kMaxSize);

} // namespace
