// The game as it starts today: the start-up scene with its managers, the menu stand-in, music on
// the loopback device. Two headless runs of different lengths are taken apart, so start-up and
// shut-down cancel out and what is left is the cost of one idle frame: its time ("fps") and its
// heap allocations ("allocs/frame").
#include "app/Game.h"
#include "engine/core/Log.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

namespace {

struct Run {
    double seconds;
    uint64_t allocations;
};

Run RunMenu(int64_t frames) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "quillory-menu-bench";
    std::filesystem::remove_all(dir);
    quillory::CommandLine options;
    options.headless = true;
    options.frames = frames;
    options.dataDir = dir.string();
    uint64_t before = testing_support::HeapAllocations();
    auto start = std::chrono::steady_clock::now();
    quillory::RunGame(options, "bench_menu_frame");
    auto end = std::chrono::steady_clock::now();
    Run run{std::chrono::duration<double>(end - start).count(), testing_support::HeapAllocations() - before};
    std::filesystem::remove_all(dir);
    return run;
}

void IdleMenuFrame(benchmark::State& state) {
    engine::Log::SetQuiet(true);
    const int64_t shortRun = 1000;
    const int64_t longRun = shortRun + state.range(0);
    double frameSeconds = 0.0;
    double frameAllocations = 0.0;
    for (auto _ : state) {
        Run a = RunMenu(shortRun);
        Run b = RunMenu(longRun);
        frameSeconds = (b.seconds - a.seconds) / static_cast<double>(longRun - shortRun);
        frameAllocations =
            static_cast<double>(b.allocations - a.allocations) / static_cast<double>(longRun - shortRun);
        state.SetIterationTime(frameSeconds);
    }
    state.counters["fps"] = frameSeconds > 0.0 ? 1.0 / frameSeconds : 0.0;
    state.counters["allocs/frame"] = frameAllocations;
    engine::Log::SetQuiet(false);
}
BENCHMARK(IdleMenuFrame)->Arg(100000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

} // namespace
