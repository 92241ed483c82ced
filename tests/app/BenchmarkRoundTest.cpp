// The benchmark's round as the program plays it, started by the game's host in this process: two
// rounds in one process must not share anything that shows in their figures.
#include "app/Benchmark.h"
#include "app/GameHost.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

nlohmann::ordered_json PlayRound(const std::string& map, int32_t seed, int64_t frames) {
    quillory::CommandLine options;
    options.benchmark = true;
    options.headless = true;
    options.seed = seed;
    options.frames = frames;
    quillory::GameHost host(options, "test_benchmark_round", quillory::BenchmarkHostRules(options));
    EXPECT_TRUE(host.ok());
    if (!host.ok()) {
        return {};
    }
    quillory::BenchmarkOutcome outcome = quillory::PlayBenchmark(host, map, options);
    host.Shutdown();
    EXPECT_EQ(outcome.error, "");
    return outcome.figures;
}

nlohmann::ordered_json WithoutTimes(nlohmann::ordered_json figures) {
    for (const char* timing :
         {"wallSeconds", "timesRealTime", "simulationTimesRealTime", "simulationFrameMicros",
          "simulationPhaseMicros", "slowestSimulationFrames", "peakMemoryMiB"}) {
        figures.erase(timing);
    }
    return figures;
}

TEST(BenchmarkRound, TwoRoundsInOneProcessWithTheSameSeedGiveTheSameSaneFigures) {
    engine::Log::SetQuiet(true);
    // The driver keeps clear of waiting police, but on this map they still reach it within forty
    // seconds, so the rams say whether a round counts its own.
    const nlohmann::ordered_json first = WithoutTimes(PlayRound("MP_05", 1, 2400));
    const nlohmann::ordered_json second = WithoutTimes(PlayRound("MP_05", 1, 2400));
    engine::Log::SetQuiet(false);
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(first, second);

    EXPECT_EQ(first["scene"], "MP_05");
    EXPECT_EQ(first["seed"], 1);
    EXPECT_EQ(first["frames"], 2400);
    EXPECT_EQ(first["ended"], "frame limit");
    EXPECT_DOUBLE_EQ(first["simulatedSeconds"].get<double>(), 40.0);
    EXPECT_GT(first["distance"].get<int>(), 80);
    EXPECT_GT(first["paintedPercent"].get<double>(), 0.0);
    EXPECT_LE(first["paintedPercent"].get<double>(), 100.0);
    EXPECT_GT(first["coins"].get<int>(), 0) << "the driver steers for the pick-ups it sees";
    EXPECT_GE(first["policeRams"].get<int64_t>(), 1);
    EXPECT_GE(first["shellsFired"].get<int64_t>(), 0);
    EXPECT_GT(first["routeCars"].get<int>(), 0);
}

} // namespace
