// The scripted driver as a stand-in for a player: on every map the game ships, one whole benchmark
// round with seed 1 must drive at least 500 m and paint at least a quarter of the map. A driver that
// gets pinned against a kerb or a wall, or that circles on ground it has painted, falls short. Each
// map is a CTest case of its own, so they run side by side.
#include "app/Benchmark.h"
#include "app/GameHost.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

constexpr int kMinimumMetres = 500;
constexpr double kMinimumPaintedPercent = 25;

std::vector<std::string> EveryMap() {
    std::vector<std::string> maps;
    for (int k = 1; k <= 24; ++k) {
        maps.push_back((k < 10 ? "Level_0" : "Level_") + std::to_string(k));
    }
    for (int k = 1; k <= 5; ++k) {
        maps.push_back("MP_0" + std::to_string(k));
    }
    return maps;
}

class ScriptedDriverOnEveryMap : public testing::TestWithParam<std::string> {};

TEST_P(ScriptedDriverOnEveryMap, DrivesFiveHundredMetresAndPaintsAQuarterInOneRound) {
    quillory::CommandLine options;
    options.benchmark = true;
    options.headless = true;
    options.seed = 1;
    engine::Log::SetQuiet(true);
    quillory::GameHost host(options, "test_driver_coverage", quillory::BenchmarkHostRules(options));
    ASSERT_TRUE(host.ok());
    const quillory::BenchmarkOutcome outcome = quillory::PlayBenchmark(host, GetParam(), options);
    host.Shutdown();
    engine::Log::SetQuiet(false);
    ASSERT_EQ(outcome.error, "");
    const nlohmann::ordered_json& figures = outcome.figures;
    // Played to its end: the car ran dry and the driver gave up at the last-save offer.
    EXPECT_EQ(figures["ended"], "round over") << figures.dump();
    EXPECT_GE(figures["distance"].get<int>(), kMinimumMetres) << figures.dump();
    EXPECT_GE(figures["paintedPercent"].get<double>(), kMinimumPaintedPercent) << figures.dump();
}

INSTANTIATE_TEST_SUITE_P(EveryMap, ScriptedDriverOnEveryMap, testing::ValuesIn(EveryMap()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
