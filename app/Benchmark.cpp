#include "app/Benchmark.h"

#include "app/FrameSplits.h"
#include "app/Game.h"
#include "app/MenuWalk.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/core/IGameGui.h"
#include "game/core/SceneType.h"
#include "game/modes/BenchmarkRound.h"
#include "game/modes/GameController.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"
#include "game/ui/UiLoader.h"
#include "game/ui/game/GUIGame.h"
#include "tools/webservice/WebService.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <optional>
#include <sys/resource.h>
#include <vector>

namespace quillory {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSettleFrames = 1200;
// A minute at 60 frames a second for the meters and after screens to count and hand back the menu.
constexpr int kAfterRoundFrames = 3600;
// Frames a player's finger rests between two taps, so a screen can react to the first.
constexpr int kTapPause = 20;
// Timing a frame's passes parts them with a flush each, which costs a software rasteriser a good
// part of the frame: one frame in this many is timed, so the frame times are mostly untimed ones.
constexpr int kPassTimingEvery = 8;

} // namespace

bool TapWhenShown(engine::InputSystem& devices, const engine::GameObject* root, const char* path) {
    const engine::Transform* t = !root             ? nullptr
                                 : (path && *path) ? root->transform->Find(path)
                                                   : root->transform;
    if (!t || !t->gameObject->activeInHierarchy()) {
        return false;
    }
    const engine::ui::CanvasGroup::Effect effect = engine::ui::CanvasGroup::EffectAt(t->gameObject);
    const auto* rect = t->gameObject->GetComponent<engine::ui::RectTransform>();
    if (effect.alpha < 0.99f || !effect.interactable || !rect) {
        return false;
    }
    const engine::Rect frame = rect->LaidOutFrame().World();
    if (!(frame.width > 0) || !(frame.height > 0)) {
        return false;
    }
    const engine::Vector2 at = frame.center();
    // Shown is not enough: a popup over the control takes a finger put there. The finger goes down
    // only where the interface's hit test reaches the control (or a part of it).
    const engine::ui::UISystem* ui = engine::ui::UISystem::Current();
    const engine::GameObject* hit = ui ? ui->Raycast(at) : nullptr;
    const engine::Transform* reached = hit ? hit->transform : nullptr;
    while (reached && reached != t) {
        reached = reached->parent();
    }
    if (!reached) {
        return false;
    }
    devices.PlayAlongside(engine::InputScript().TouchDown(0, 0, at).TouchUp(1, 0, at));
    return true;
}

namespace {

// After the round's end: taps OK on the meters screen once it shows (after its counts, as a player
// waits for it) and then the after screen's menu button, until the menu has replaced the round.
// The screens pay the round into the record and save it on the way.
std::string TapThroughAfterRound(engine::Engine& engine, engine::InputSystem& devices,
                                 const engine::Ref<GUIGame>& gui) {
    using Screen = GUIGame::GameScreens;
    int sinceTap = kTapPause;
    for (int i = 0; i < kAfterRoundFrames && engine.IsRunning(); ++i) {
        const UiLoader* loader = UiLoader::Instance();
        if (!gui && loader && loader->sceneLoaded == SceneType::Menu) {
            return {};
        }
        if (const GUIGame* screens = gui.Get();
            screens && !screens->isScreenInTransition && sinceTap >= kTapPause) {
            const char* control = screens->currentScreen == Screen::screenMeters  ? "Meters/Ok"
                                  : screens->currentScreen == Screen::screenAfter ? "After/Buttons/Menu"
                                                                                  : nullptr;
            if (control && TapWhenShown(devices, screens->gameObject, control)) {
                sinceTap = 0;
            }
        }
        engine.Step();
        ++sinceTap;
    }
    const GUIGame* screens = gui.Get();
    if (!screens) {
        return "the round's interface went away but the menu did not load";
    }
    return "the after-round screens did not lead back to the menu (stuck on screen " +
           std::to_string(static_cast<int>(screens->currentScreen)) + ")";
}

} // namespace

Percentiles Summarise(std::vector<double> micros) {
    Percentiles out;
    if (micros.empty()) {
        return out;
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) {
        const size_t index = static_cast<size_t>(std::ceil(q * static_cast<double>(micros.size()))) - 1;
        return micros[std::min(index, micros.size() - 1)];
    };
    out.p50 = at(0.5);
    out.p95 = at(0.95);
    out.p99 = at(0.99);
    out.max = micros.back();
    return out;
}

nlohmann::ordered_json ToJson(const Percentiles& p) {
    nlohmann::ordered_json j;
    j["p50"] = std::round(p.p50 * 10) / 10;
    j["p95"] = std::round(p.p95 * 10) / 10;
    j["p99"] = std::round(p.p99 * 10) / 10;
    j["max"] = std::round(p.max * 10) / 10;
    return j;
}

double Rounded(double micros) {
    return std::round(micros * 10) / 10;
}

namespace {

uint64_t (*allocationCounter)() = nullptr;

} // namespace

double PeakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void SetAllocationCounter(uint64_t (*counter)()) {
    allocationCounter = counter;
}

HostRules BenchmarkHostRules(const CommandLine& options) {
    HostRules rules;
    rules.scratchDataFolder = true;
    const char* originVariable = std::getenv("QUILLORY_SERVICE_ORIGIN");
    rules.online = options.serviceOrigin || (originVariable && *originVariable);
    // A benchmark runs on whether or not its window has the focus.
    rules.pauseOnFocusLoss = false;
    rules.timeRendering = true;
    return rules;
}

BenchmarkOutcome PlayBenchmark(GameHost& host, const std::string& map, const CommandLine& options) {
    BenchmarkOutcome outcome;
    engine::Engine& engine = host.Engine();
    const int32_t seed = options.seed.value_or(BenchmarkRound::DEFAULT_SEED);

    // The game starts as it always does; the round is then loaded the way the play button loads one.
    if (auto loaded = engine::SceneManager::LoadScene(STARTUP_SCENE); !loaded) {
        outcome.error = "the start-up scene could not be loaded: " + loaded.error();
        return outcome;
    }
    const auto settled = [] {
        GameSettings* hub = GameSettings::Instance();
        UiLoader* loader = UiLoader::Instance();
        const bool inMenu = loader && loader->sceneLoaded == SceneType::Menu;
        const bool inRound = GameController::Instance() && GuiManager::Gui();
        return hub && (inMenu || inRound);
    };
    for (int i = 0; i < kSettleFrames && engine.IsRunning() && !settled(); ++i) {
        engine.Step();
    }
    BenchmarkRound round(engine);
    if (std::string why = round.Load(map, seed); !why.empty()) {
        outcome.error = why;
        return outcome;
    }
    const engine::Ref<GUIGame> gui = dynamic_cast<GUIGame*>(GuiManager::Gui());
    if (!gui) {
        outcome.error = "the round of \"" + map + "\" has no \"GameGUI\" to end it through";
        return outcome;
    }

    const int64_t cap = options.frames ? *options.frames : BenchmarkRound::DEFAULT_FRAME_CAP;
    std::vector<double> simulation, rendering, renderingCpu;
    simulation.reserve(static_cast<size_t>(std::min<int64_t>(cap, 1 << 20)));
    rendering.reserve(simulation.capacity());
    renderingCpu.reserve(simulation.capacity());
    FrameSplits splits(simulation.capacity());
    std::array<std::vector<double>, engine::kRenderPassCount> passes;
    host.Render().TimePasses(true, kPassTimingEvery);
    (void)host.Render().TakePassTimes();
    host.TakeRenderMicros();
    host.TakeRenderCpuMicros();
    engine::FrameProfile::SetComponentTiming(true);
    const Clock::time_point wallStart = Clock::now();
    std::string why = round.Play(cap, [&](double stepMicros) {
        const double renderMicros = host.TakeRenderMicros();
        simulation.push_back(stepMicros - renderMicros);
        rendering.push_back(renderMicros);
        renderingCpu.push_back(host.TakeRenderCpuMicros());
        splits.Add(static_cast<int64_t>(simulation.size()), simulation.back(),
                   engine::FrameProfile::LastFrame());
        for (const engine::RenderPassTimes& frame : host.Render().TakePassTimes()) {
            for (size_t i = 0; i < passes.size(); ++i) {
                passes[i].push_back(frame.micros[i]);
            }
        }
    });
    host.Render().TimePasses(false);
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    engine::FrameProfile::SetComponentTiming(false);
    if (!why.empty()) {
        outcome.error = why;
        return outcome;
    }

    const RoundFigures& figures = round.Figures();
    nlohmann::ordered_json& out = outcome.figures;
    out["scene"] = map;
    out["seed"] = seed;
    out["frames"] = figures.frames;
    out["ended"] = figures.roundOver ? "round over" : "frame limit";
    out["simulatedSeconds"] = std::round(figures.simulatedSeconds * 1000) / 1000;
    out["wallSeconds"] = std::round(wall * 1000) / 1000;
    out["timesRealTime"] = wall > 0 ? std::round(figures.simulatedSeconds / wall * 10) / 10 : 0.0;
    const double simulationSeconds = std::accumulate(simulation.begin(), simulation.end(), 0.0) / 1e6;
    out["simulationTimesRealTime"] =
        simulationSeconds > 0 ? std::round(figures.simulatedSeconds / simulationSeconds * 10) / 10 : 0.0;
    out["simulationFrameMicros"] = ToJson(Summarise(simulation));
    out["simulationPhaseMicros"] = splits.Sections();
    out["slowestSimulationFrames"] = splits.Slowest();
    if (!options.headless) {
        nlohmann::ordered_json& render = out["renderFrameMicros"] = ToJson(Summarise(rendering));
        // Straight into the window's buffers, or through the renderer's own frame and a copy.
        render["toWindow"] = host.Render().DrawsToWindow();
        // The work behind it: the process's CPU time, the driver's threads included.
        render["cpu"] = ToJson(Summarise(renderingCpu));
        // The device's own time per pass, from its timer queries in one frame of every few.
        render["gpuPassesEvery"] = kPassTimingEvery;
        for (size_t i = 0; i < passes.size(); ++i) {
            render["gpuPasses"][engine::RenderPassTimes::Name(static_cast<engine::RenderPass>(i))] =
                ToJson(Summarise(passes[i]));
        }
    }
    out["paintedPercent"] = std::round(static_cast<double>(figures.paintedPercent) * 1000) / 1000;
    out["coins"] = figures.coins;
    out["blueprints"] = figures.blueprints;
    out["fuelCans"] = figures.fuelCans;
    out["distance"] = figures.distance;
    out["roamingCars"] = figures.roamingCars;
    out["pedestrians"] = figures.pedestrians;
    out["peakMemoryMiB"] = std::round(PeakMemoryMiB() * 10) / 10;
    out["policeCars"] = figures.policeCars;
    out["routeCars"] = figures.routeCars;
    out["policeRams"] = figures.policeRams;
    out["shellsFired"] = figures.shellsFired;

    // The figures are the round's; from here on a player's taps end it through the meters and after
    // screens, which book its coins, blueprints and goal rewards and save the record.
    if (options.screenshot) {
        outcome.lastRoundFrame = host.Render().ReadLastFrame();
    }
    round.End();
    outcome.error = TapThroughAfterRound(engine, host.Devices(), gui);
    return outcome;
}

int RunBenchmark(const CommandLine& options, const std::string& program) {
    std::string note;
    const std::string map = BenchmarkRound::ChooseMap(options.scene, note);
    if (!engine::SceneManager::Exists(map)) {
        std::fprintf(stderr, "%s: --benchmark: there is no scene \"%s\"\n", program.c_str(), map.c_str());
        return 2;
    }
    if (!note.empty()) {
        std::fprintf(stderr, "%s: --benchmark: %s\n", program.c_str(), note.c_str());
    }
    CommandLine run = options;
    run.seed = options.seed.value_or(BenchmarkRound::DEFAULT_SEED);
    GameHost host(run, program, BenchmarkHostRules(run));
    if (!host.ok()) {
        return host.exitStatus();
    }
    BenchmarkOutcome outcome = PlayBenchmark(host, map, run);
    if (!outcome.error.empty()) {
        std::fprintf(stderr, "%s: --benchmark: %s\n", program.c_str(), outcome.error.c_str());
        host.Shutdown();
        return 1;
    }
    int status = 0;
    if (options.screenshot) {
        if (outcome.lastRoundFrame.Empty() || !outcome.lastRoundFrame.SavePng(*options.screenshot)) {
            std::fprintf(stderr, "%s: cannot write the screenshot %s\n", program.c_str(),
                         options.screenshot->c_str());
            status = 1;
        }
    }
    host.Shutdown();
    std::printf("%s\n", outcome.figures.dump().c_str());
    return status;
}

int RunMenuBenchmark(const CommandLine& given, const std::string& program) {
    // The league rows need the league service: the one given, else the local one in this process,
    // seeded with made-up players, so the run is self-contained.
    CommandLine options = given;
    std::unique_ptr<webservice::WebService> service;
    const char* originVariable = std::getenv("QUILLORY_SERVICE_ORIGIN");
    if (!options.serviceOrigin && !(originVariable && *originVariable)) {
        service = std::make_unique<webservice::WebService>();
        if (!service->Start()) {
            std::fprintf(stderr, "%s: --benchmark --menus: the local league service did not start: %s\n",
                         program.c_str(), service->Error().c_str());
            return 1;
        }
        service->WithLeague([&](webservice::LeagueService& league) {
            league.AddDemoPlayers(MENU_BENCHMARK_DEMO_PLAYERS, service->Now());
        });
        options.serviceOrigin = service->Origin();
    }
    GameHost host(options, program, BenchmarkHostRules(options));
    if (!host.ok()) {
        return host.exitStatus();
    }
    const auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "%s: --benchmark --menus: %s\n", program.c_str(), why.c_str());
        host.Shutdown();
        return 1;
    };
    if (std::string why = EnterMainMenu(host.Engine(), host.Devices(), MenuWalkInput::Pad); !why.empty()) {
        return fail(why);
    }
    const auto coins = [] {
        const GameSettings* hub = GameSettings::Instance();
        return hub ? static_cast<int64_t>(static_cast<int32_t>(hub->data.coins)) : int64_t{-1};
    };
    MenuWalk walk(host.Engine(), host.Devices(), MenuWalkInput::Pad, allocationCounter);
    walk.Settle();
    const int64_t coinsBefore = coins();
    if (std::string why = walk.Run(); !why.empty()) {
        return fail(why);
    }
    // The walk's data folder is its own: a wallet too thin for every car on sale for coins is topped
    // up to the cheapest one's price, and the JSON says by how much.
    int64_t coinsGiven = 0;
    if (GameSettings* hub = GameSettings::Instance(); hub && hub->carPreferences) {
        std::optional<int> cheapest;
        for (const CarSettings& car : hub->carPreferences->carSettings) {
            const std::optional<int> price = car.state == CarState::unlocked      ? car.coinPrice
                                             : car.state == CarState::earlyAccess ? car.coinPriceEarlyAccess
                                                                                  : std::optional<int>();
            if (price && (!cheapest || *price < *cheapest)) {
                cheapest = price;
            }
        }
        if (cheapest && static_cast<int>(hub->data.coins) < *cheapest) {
            coinsGiven = *cheapest - static_cast<int>(hub->data.coins);
            hub->data.coins = *cheapest;
            hub->SaveAll();
        }
    }
    const int64_t coinsWalked = coins();
    int carBought = -1;
    int carPrice = 0;
    if (std::string why = walk.BuyCheapestCar(carBought, carPrice); !why.empty()) {
        return fail(why);
    }
    nlohmann::ordered_json out;
    out["walk"] = "menus";
    out["allocationsCounted"] = allocationCounter != nullptr;
    nlohmann::ordered_json& screens = out["screens"] = nlohmann::ordered_json::array();
    nlohmann::ordered_json& switches = out["switches"] = nlohmann::ordered_json::array();
    for (const MenuArrival& arrival : walk.Arrivals()) {
        screens.push_back(ScreenName(arrival.screen));
        nlohmann::ordered_json j;
        j["to"] = ScreenName(arrival.screen);
        if (arrival.league != MenuWalkLeague::None) {
            j["league"] = MenuWalkLeagueName(arrival.league);
            j["boardLines"] = arrival.boardLines;
        }
        j["frames"] = arrival.frames;
        j["ms"] = Rounded(arrival.milliseconds);
        j["slowestFrameMs"] = Rounded(arrival.slowestFrameMs);
        j["allocations"] = arrival.allocations;
        switches.push_back(std::move(j));
    }
    nlohmann::ordered_json& steady = out["steadyFrames"] = nlohmann::ordered_json::array();
    for (const MenuSteadyFrames& frames : walk.Steady()) {
        nlohmann::ordered_json j;
        j["screen"] = ScreenName(frames.screen);
        if (frames.league != MenuWalkLeague::None) {
            j["league"] = MenuWalkLeagueName(frames.league);
        }
        j["p50Micros"] = Rounded(frames.p50Micros);
        j["p99Micros"] = Rounded(frames.p99Micros);
        j["allocationsPerFrame"] = Rounded(frames.allocationsPerFrame);
        steady.push_back(std::move(j));
    }
    out["popupsClosed"] = walk.PopupsClosed();
    out["tourPresses"] = walk.TourPresses();
    out["coinsBefore"] = coinsBefore;
    // What the walk's screens took (nothing: their tours change and change back), then the top-up.
    out["coinsWalked"] = coinsWalked;
    out["coinsGiven"] = coinsGiven;
    out["coinsAfter"] = coins();
    nlohmann::ordered_json& car = out["carBought"];
    car["index"] = carBought;
    const GameSettings* hub = GameSettings::Instance();
    car["name"] = hub && hub->carPreferences
                      ? hub->carPreferences->carSettings[static_cast<size_t>(carBought)].name
                      : std::string();
    car["price"] = carPrice;
    host.Shutdown();
    std::printf("%s\n", out.dump().c_str());
    return 0;
}

} // namespace quillory
