// The game as it starts today: the start-up scene with its managers, music on the loopback device.
// Two headless runs of different lengths are taken apart, so start-up and shut-down cancel out and
// what is left is the cost of one idle frame: its time ("fps") and its heap allocations
// ("allocs/frame"). Then the shipped menu scene alone: a steady frame of each of its screens and
// the frames of a switch between them, with their allocations. Last the real menu of a started
// game walked by pad as `quillory --benchmark --menus` walks it, the league hub and boards against
// the local league service: every screen's steady frame and every switch's slowest frame and
// allocations.
#include "app/Benchmark.h"
#include "app/Game.h"
#include "app/GameHost.h"
#include "app/MenuWalk.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/UISystem.h"
#include "game/menu/UiManagerMenu.h"
#include "tests/support/allocations/HeapAllocations.h"
#include "tools/webservice/WebService.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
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

// The shipped menu scene on a 1920 x 1080 screen with its clips running; the hub is told the
// loader's managers are there, so it opens its main menu.
struct MenuScene {
    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
    std::unique_ptr<engine::ui::UISystem> ui =
        std::make_unique<engine::ui::UISystem>(*engine, engine::ui::UISystemOptions{{1920.0f, 1080.0f}});
    std::unique_ptr<engine::AnimationSystem> animation = std::make_unique<engine::AnimationSystem>(*engine);
    quillory::UiManagerMenu* menu = nullptr;

    MenuScene() {
        engine::Log::SetQuiet(true);
        engine::GameObject::Create("GameSettings")->tag = "GameSettings";
        if (!engine::SceneManager::LoadScene("Menu", engine::LoadSceneMode::Additive)) {
            throw std::runtime_error("the Menu scene did not load");
        }
        menu = quillory::UiManagerMenu::Instance();
        if (!menu) {
            throw std::runtime_error("the Menu scene has no hub");
        }
        Settle();
    }
    ~MenuScene() {
        animation->Shutdown();
        animation.reset();
        ui.reset();
        engine.reset();
        engine::Log::SetQuiet(false);
    }
    // Steps until the switch has arrived and the show clips have played; the frames it took.
    int Settle() {
        int frames = 0;
        while (menu->isSwitching || frames < 30) {
            engine->Step();
            ++frames;
        }
        return frames;
    }
};

// A steady frame of a screen: nothing changes, so nothing should be laid out again or allocated.
void BM_MenuScreenSteady(benchmark::State& state) {
    MenuScene scene;
    const auto screen = static_cast<quillory::Screens>(state.range(0));
    if (screen != quillory::Screens::MainMenu) {
        scene.menu->SwitchToScreen(screen, 0.3f);
        scene.Settle();
    }
    const uint64_t before = testing_support::HeapAllocations();
    int64_t frames = 0;
    for (auto _ : state) {
        scene.engine->Step();
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(testing_support::HeapAllocations() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_MenuScreenSteady)
    ->ArgName("screen")
    ->Arg(static_cast<int>(quillory::Screens::MainMenu))
    ->Arg(static_cast<int>(quillory::Screens::Options))
    ->Unit(benchmark::kMicrosecond);

// A switch between the main menu and the options, frame by frame: the slowest frame of a switch
// and the allocations of the whole switch.
void BM_MenuSwitch(benchmark::State& state) {
    MenuScene scene;
    bool toOptions = true;
    double slowest = 0.0;
    uint64_t allocations = 0;
    int64_t switches = 0;
    for (auto _ : state) {
        const uint64_t before = testing_support::HeapAllocations();
        const auto start = std::chrono::steady_clock::now();
        scene.menu->SwitchToScreen(toOptions ? quillory::Screens::Options : quillory::Screens::MainMenu,
                                   0.3f);
        int frames = 0;
        do {
            const auto frameStart = std::chrono::steady_clock::now();
            scene.engine->Step();
            slowest = std::max(
                slowest,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count());
            ++frames;
        } while (scene.menu->isSwitching);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        allocations += testing_support::HeapAllocations() - before;
        ++switches;
        toOptions = !toOptions;
        benchmark::DoNotOptimize(frames);
    }
    state.counters["slowest frame ms"] = slowest * 1000.0;
    state.counters["allocs/switch"] = static_cast<double>(allocations) / static_cast<double>(switches);
}
BENCHMARK(BM_MenuSwitch)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The menu walk from a fresh start, online against the local league service in this process seeded
// as the menu benchmark seeds it (31 made-up players: boards of 31 lines, each with its tier strip):
// per screen its steady frame (p50, p99, in µs) and allocations per frame, per switch to a screen
// its slowest frame (ms) and its allocations (the most of its visits), as counters named after the
// screen (a board's with its league). The car store's steady frame is that of its 12 cards.
std::string ScreenLabel(quillory::Screens screen, quillory::MenuWalkLeague league) {
    std::string name = quillory::ScreenName(screen);
    if (league != quillory::MenuWalkLeague::None) {
        name = name + " " + quillory::MenuWalkLeagueName(league);
    }
    return name;
}

void BM_MenuWalk(benchmark::State& state) {
    engine::Log::SetQuiet(true);
    for (auto _ : state) {
        quillory::webservice::WebService service;
        if (!service.Start()) {
            state.SkipWithError("the local league service did not start");
            break;
        }
        service.WithLeague([&](quillory::webservice::LeagueService& league) {
            league.AddDemoPlayers(quillory::MENU_BENCHMARK_DEMO_PLAYERS, service.Now());
        });
        std::filesystem::path dir = std::filesystem::temp_directory_path() / "quillory-menu-walk-bench";
        std::filesystem::remove_all(dir);
        quillory::CommandLine options;
        options.headless = true;
        options.dataDir = dir.string();
        options.serviceOrigin = service.Origin();
        quillory::HostRules rules;
        quillory::GameHost host(options, "bench_menu_frame", rules);
        if (!host.ok()) {
            state.SkipWithError("the game did not start");
            break;
        }
        if (std::string why =
                quillory::EnterMainMenu(host.Engine(), host.Devices(), quillory::MenuWalkInput::Pad);
            !why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
        quillory::MenuWalk walk(host.Engine(), host.Devices(), quillory::MenuWalkInput::Pad,
                                &testing_support::HeapAllocations);
        walk.steadyFrames = static_cast<int>(state.range(0));
        if (std::string why = walk.Run(); !why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
        double slowest = 0.0;
        for (const quillory::MenuArrival& arrival : walk.Arrivals()) {
            const std::string name = std::string("to ") + ScreenLabel(arrival.screen, arrival.league);
            state.counters[name + " slowest ms"] =
                std::max(state.counters[name + " slowest ms"].value, arrival.slowestFrameMs);
            state.counters[name + " allocs"] =
                std::max(state.counters[name + " allocs"].value, static_cast<double>(arrival.allocations));
            slowest = std::max(slowest, arrival.slowestFrameMs);
        }
        for (const quillory::MenuSteadyFrames& frames : walk.Steady()) {
            const std::string name = ScreenLabel(frames.screen, frames.league);
            state.counters[name + " p50 us"] = frames.p50Micros;
            state.counters[name + " p99 us"] = frames.p99Micros;
            state.counters[name + " allocs/frame"] = frames.allocationsPerFrame;
        }
        state.counters["slowest switch frame ms"] = slowest;
        host.Shutdown();
        std::filesystem::remove_all(dir);
    }
    engine::Log::SetQuiet(false);
}
BENCHMARK(BM_MenuWalk)->Arg(600)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
