#pragma once

#include "app/CommandLine.h"
#include "app/GameHost.h"
#include "engine/core/Image.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class InputSystem;
} // namespace engine

namespace quillory {

// quillory --benchmark: plays one whole round of a map with the game's auto-driver and prints its
// figures as one JSON line on standard output. The map is --scene, else the largest ("Level_24"),
// else the largest map there is, else "RoundTestbed". The round runs from the first tap to its
// end (or to --frames frames after the tap), with the shared generator seeded from --seed (1
// unless given). Then the driver taps through the meters and after screens as a player would,
// until the menu is back; those screens book the round's coins, blueprints, distance and goal
// rewards and save the record, in --data-dir if given, else in a temporary folder that the run
// removes. The game starts through the same host as a normal run, so every other option means
// what it means there; without --service-origin the run plays offline.
// Headless runs step a manual clock, so the same map and seed give the same figures but for the
// times.
int RunBenchmark(const CommandLine& options, const std::string& program);

// The made-up players the menu benchmark's own league service puts on every board.
constexpr int MENU_BENCHMARK_DEMO_PLAYERS = 31;

// quillory --benchmark --menus: from a started game (a first run's tutorial round passed over as a
// finished one), walks every built menu screen and back by pad through the input system, as
// MenuWalk does (the car store's cards and a skin on the way, the league hub and each league's
// board against --service-origin, else against the local league service started in the run and
// seeded with MENU_BENCHMARK_DEMO_PLAYERS made-up players), then buys the cheapest car the
// wallet can pay for, topping the wallet up to its price first if it is short. It prints one JSON
// line: the screens in the order reached, each switch's frames, milliseconds, slowest frame and
// allocations, each screen's steady frame time (p50, p99) and allocations per frame, the controls
// the tours pressed, the coins before the walk, after it, given and after the purchase, and the car
// bought. Status 1, the screen named on standard error, when a screen is not reached or does not
// look as its row says, or when no car could be bought.
int RunMenuBenchmark(const CommandLine& options, const std::string& program);

// The program's count of heap allocations so far, for the figures; a program that counts them
// (quillory does) sets it before running. Without one the figures carry no allocations.
void SetAllocationCounter(uint64_t (*counter)());

// How the benchmark's host differs from the game's.
HostRules BenchmarkHostRules(const CommandLine& options);

struct BenchmarkOutcome {
    // Empty when the round was played out and the menu came back.
    std::string error;
    nlohmann::ordered_json figures;
    // The round's last frame (with --screenshot), not the menu the taps lead to.
    engine::Image lastRoundFrame;
};

// The benchmark in a started host: the start-up scene, the round of map with the generator seeded
// from options.seed (1 unless given), the taps through the after-round screens.
BenchmarkOutcome PlayBenchmark(GameHost& host, const std::string& map, const CommandLine& options);

// The pieces the benchmarks share.
struct Percentiles {
    double p50 = 0, p95 = 0, p99 = 0, max = 0;
};
Percentiles Summarise(std::vector<double> micros);
// p50/p95/p99/max to a tenth.
nlohmann::ordered_json ToJson(const Percentiles& p);
double Rounded(double micros);
// The process's peak resident memory so far.
double PeakMemoryMiB();
// A finger on the middle of a control that shows in full, as a player taps it; false while the
// control is hidden, fading, not laid out or covered there (a popup over it). An empty path taps
// root itself.
bool TapWhenShown(engine::InputSystem& devices, const engine::GameObject* root, const char* path);

} // namespace quillory
