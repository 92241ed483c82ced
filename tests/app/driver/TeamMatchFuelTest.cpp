// The scripted driver in team matches: a match's fuel cans come over its whole length, and drivers
// that go for them when their tanks run low keep the match going. With drivers that ignore the cans
// (or cans that hold next to nothing) every tank is empty after about ninety seconds and the match
// ends early. One whole headless match per team map, two players by keyboard, seed 1, and on the
// largest map four players and two and four by the input script's pads (whose drivers must press the
// pads of their own cars); each is a CTest case of its own, so they run side by side.
#include "app/Benchmark.h"
#include "app/GameHost.h"
#include "app/TeamBenchmark.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace {

// An early end stays possible, but not long before the clock runs out.
constexpr double kMinimumSeconds = 250;

struct TeamMatch {
    const char* scene;
    int players;
    const char* pads = "none";
};

std::string Name(const TeamMatch& match) {
    return std::string(match.scene) + "_" + std::to_string(match.players) + "_" + match.pads;
}

// Names the case in the listing the test runner reads.
void PrintTo(const TeamMatch& match, std::ostream* out) {
    *out << Name(match);
}

class ScriptedDriversInATeamMatch : public testing::TestWithParam<TeamMatch> {};

TEST_P(ScriptedDriversInATeamMatch, KeepTheirTanksFilledCloseToTheEnd) {
    quillory::CommandLine options;
    options.benchmark = true;
    options.headless = true;
    options.team = GetParam().players;
    options.pads = GetParam().pads;
    options.scene = GetParam().scene;
    options.seed = 1;
    engine::Log::SetQuiet(true);
    quillory::GameHost host(options, "test_driver_team", quillory::BenchmarkHostRules(options));
    ASSERT_TRUE(host.ok());
    const quillory::TeamBenchmarkOutcome outcome = quillory::PlayTeamBenchmark(host, options);
    host.Shutdown();
    engine::Log::SetQuiet(false);
    ASSERT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.matches.size(), 1u);
    const nlohmann::ordered_json& match = outcome.matches.front();
    SCOPED_TRACE(match.dump());
    EXPECT_NE(match["ended"], "frame limit");
    EXPECT_GE(match["simulatedSeconds"].get<double>(), kMinimumSeconds);
}

INSTANTIATE_TEST_SUITE_P(TeamMaps, ScriptedDriversInATeamMatch,
                         testing::Values(TeamMatch{"MP_01", 2}, TeamMatch{"MP_02", 2}, TeamMatch{"MP_03", 2},
                                         TeamMatch{"MP_04", 2}, TeamMatch{"MP_05", 2}, TeamMatch{"MP_05", 4},
                                         TeamMatch{"MP_05", 2, "script"}, TeamMatch{"MP_05", 4, "script"}),
                         [](const testing::TestParamInfo<TeamMatch>& info) { return Name(info.param); });

} // namespace
