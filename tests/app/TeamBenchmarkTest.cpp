// The team benchmark as the program plays it, started by the game's host in this process: from the
// menu through the lobby into short team matches and back, by keyboard shares and by pads.
#include "app/TeamBenchmark.h"

#include "app/Benchmark.h"
#include "app/Game.h"
#include "app/GameHost.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/input/PlayerInput.h"
#include "engine/ui/CanvasGroup.h"
#include "game/car/Car.h"
#include "game/core/GameStateManager.h"
#include "game/modes/LocalMultiplayerController.h"
#include "game/modes/LocalPlayer.h"
#include "game/settings/GameSettings.h"
#include "game/ui/MPLocalGameGui.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kMatchSeconds = 6;

quillory::CommandLine TeamOptions(int players, const std::string& pads, int matches) {
    quillory::CommandLine options;
    options.benchmark = true;
    options.headless = pads != "sdl";
    options.team = players;
    options.pads = pads;
    options.matches = matches;
    options.matchSeconds = static_cast<float>(kMatchSeconds);
    options.scene = "MP_05";
    options.seed = 3;
    // 4:3, where the first run's daily bonus over the menu covers the team-play button.
    options.windowWidth = 1024;
    options.windowHeight = 768;
    return options;
}

nlohmann::ordered_json WithoutTimes(nlohmann::ordered_json figures) {
    for (const char* timing :
         {"wallSeconds", "timesRealTime", "simulationFrameMicros", "simulationPhaseMicros",
          "slowestSimulationFrames", "renderFrameMicros", "peakMemoryMiB"}) {
        figures.erase(timing);
    }
    return figures;
}

// Every figure a match's line lists, of its kind: the frame times as ordered percentiles, and the
// render times only when the frames are drawn.
void ExpectEveryField(const nlohmann::ordered_json& match, bool drawn) {
    for (const char* text : {"scene", "mode", "ended", "winner"}) {
        EXPECT_TRUE(match.contains(text) && match[text].is_string()) << text;
    }
    for (const char* whole : {"seed", "match", "players", "frames", "colourWins", "greyWins", "coins",
                              "blueprints", "fuelCans"}) {
        EXPECT_TRUE(match.contains(whole) && match[whole].is_number_integer()) << whole;
    }
    for (const char* number :
         {"simulatedSeconds", "wallSeconds", "timesRealTime", "colourShare", "greyShare", "peakMemoryMiB"}) {
        EXPECT_TRUE(match.contains(number) && match[number].is_number()) << number;
    }
    EXPECT_EQ(match.contains("renderFrameMicros"), drawn);
    for (const char* times : {"simulationFrameMicros", "renderFrameMicros"}) {
        if (!match.contains(times)) {
            continue;
        }
        const nlohmann::ordered_json& p = match[times];
        ASSERT_TRUE(p.contains("p50") && p.contains("p95") && p.contains("p99") && p.contains("max"))
            << times;
        EXPECT_LE(p["p50"].get<double>(), p["p95"].get<double>()) << times;
        EXPECT_LE(p["p95"].get<double>(), p["p99"].get<double>()) << times;
        EXPECT_LE(p["p99"].get<double>(), p["max"].get<double>()) << times;
    }
    // The frames split by section, and the slowest of them with what took their time, as the round
    // benchmark gives them.
    const nlohmann::ordered_json& split = match.value("simulationPhaseMicros", nlohmann::ordered_json());
    for (const char* section :
         {"input", "update", "physicsStep", "contacts", "navigation", "animation", "ui", "audio", "other"}) {
        ASSERT_TRUE(split.contains(section)) << section;
        EXPECT_LE(split[section]["p50"].get<double>(), split[section]["p99"].get<double>()) << section;
    }
    EXPECT_GT(split["update"]["p50"].get<double>(), 0.0);
    const nlohmann::ordered_json& slowest = match.value("slowestSimulationFrames", nlohmann::ordered_json());
    ASSERT_TRUE(slowest.is_array());
    ASSERT_EQ(slowest.size(), 10u);
    EXPECT_DOUBLE_EQ(slowest[0]["micros"].get<double>(), match["simulationFrameMicros"]["max"].get<double>());
    for (size_t i = 0; i < slowest.size(); ++i) {
        const nlohmann::ordered_json& frame = slowest[i];
        SCOPED_TRACE(frame.dump());
        if (i > 0) {
            EXPECT_LE(frame["micros"].get<double>(), slowest[i - 1]["micros"].get<double>());
        }
        EXPECT_GE(frame["frame"].get<int64_t>(), 1);
        EXPECT_LE(frame["frame"].get<int64_t>(), match["frames"].get<int64_t>());
        EXPECT_TRUE(split.contains(frame["phase"].get<std::string>()));
        ASSERT_TRUE(frame.contains("component"));
        EXPECT_FALSE(frame["component"].get<std::string>().empty());
        EXPECT_LE(frame["componentMicros"].get<double>(), frame["micros"].get<double>() + 0.2);
    }
    if (match.contains("frames") && match.contains("simulatedSeconds") && !drawn) {
        // Headless frames are a sixtieth of a second each.
        EXPECT_NEAR(match["simulatedSeconds"].get<double>() * 60, match["frames"].get<double>(), 1);
    }
    EXPECT_GT(match.value("peakMemoryMiB", 0.0), 0.0);
    EXPECT_GE(match.value("fuelCans", -1), 0);
}

// Each match's figures on their own: a whole match played out by the clock, shares that sum to a
// hundred, the winner the larger share, the win counts grown by that match's winner.
void ExpectSaneMatches(const quillory::TeamBenchmarkOutcome& outcome, int players, const char* mode) {
    int colourWins = 0;
    int greyWins = 0;
    for (const nlohmann::ordered_json& match : outcome.matches) {
        SCOPED_TRACE(match.dump());
        EXPECT_EQ(match["scene"], "MP_05");
        EXPECT_EQ(match["players"], players);
        EXPECT_EQ(match["mode"], mode);
        EXPECT_EQ(match["ended"], "time up");
        EXPECT_NEAR(match["simulatedSeconds"].get<double>(), kMatchSeconds, 0.1);
        const double colour = match["colourShare"].get<double>();
        const double grey = match["greyShare"].get<double>();
        EXPECT_DOUBLE_EQ(colour + grey, 100.0);
        const std::string winner = match["winner"];
        EXPECT_EQ(winner, colour > grey ? "colour" : colour < grey ? "grey" : "draw");
        colourWins += winner == "colour" ? 1 : 0;
        greyWins += winner == "grey" ? 1 : 0;
        EXPECT_EQ(match["colourWins"], colourWins);
        EXPECT_EQ(match["greyWins"], greyWins);
        EXPECT_GE(match["coins"].get<int>(), 0);
        EXPECT_GE(match["blueprints"].get<int>(), 0);
        ExpectEveryField(match, false);
    }
}

struct TeamRun {
    int players;
    const char* pads;
    const char* mode;
};

// Readable in test listings, instead of the struct's bytes (which hold pointers and change per run).
void PrintTo(const TeamRun& run, std::ostream* out) {
    *out << run.players << " players, " << run.pads;
}

class TeamBenchmark : public ::testing::TestWithParam<TeamRun> {};

TEST_P(TeamBenchmark, TwoMatchesFromTheMenuAndBackToTheLobbyAreTheSameForTheSameSeed) {
    const TeamRun run = GetParam();
    nlohmann::ordered_json first;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const quillory::CommandLine options = TeamOptions(run.players, run.pads, 2);
        engine::Log::SetQuiet(true);
        quillory::GameHost host(options, "test_team_benchmark", quillory::BenchmarkHostRules(options));
        ASSERT_TRUE(host.ok());
        const quillory::TeamBenchmarkOutcome outcome = quillory::PlayTeamBenchmark(host, options);
        host.Shutdown();
        engine::Log::SetQuiet(false);
        ASSERT_EQ(outcome.error, "");
        ASSERT_EQ(outcome.matches.size(), 2u);
        ExpectSaneMatches(outcome, run.players, run.mode);
        nlohmann::ordered_json figures = nlohmann::ordered_json::array();
        for (const nlohmann::ordered_json& match : outcome.matches) {
            figures.push_back(WithoutTimes(match));
        }
        if (attempt == 0) {
            first = figures;
        } else {
            EXPECT_EQ(figures, first) << "same seed, same figures but the times";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PlayersAndDevices, TeamBenchmark,
                         ::testing::Values(TeamRun{2, "none", "keyboard"}, TeamRun{4, "none", "keyboard"},
                                           TeamRun{2, "script", "script pads"},
                                           TeamRun{4, "script", "script pads"}),
                         [](const auto& info) {
                             return std::to_string(info.param.players) + "_" + info.param.pads;
                         });

// How a match ended, as its line says: by the clock, early when every tank ran dry (five seconds
// after the check finds them empty, long before the clock), or cut off by the frame limit.
TEST(TeamBenchmarkEnd, TheLineNamesHowTheMatchEnded) {
    struct Case {
        const char* ended;
        float matchSeconds;
        int64_t frameCap;
        bool emptyTanks;
        double minSeconds;
        double maxSeconds;
    };
    const Case cases[] = {
        {"time up", 6, 0, false, 5.9, 6.1},
        {"early end", 60, 0, true, 5, 6},
        {"frame limit", 60, 120, false, 1.99, 2.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ended);
        quillory::CommandLine options = TeamOptions(2, "none", 1);
        options.matchSeconds = c.matchSeconds;
        if (c.frameCap > 0) {
            options.frames = c.frameCap;
        }
        engine::Log::SetQuiet(true);
        quillory::GameHost host(options, "test_team_benchmark", quillory::BenchmarkHostRules(options));
        ASSERT_TRUE(host.ok());
        quillory::TeamBenchmarkHooks hooks;
        if (c.emptyTanks) {
            hooks.duringMatch = [](int, int64_t frame, quillory::TeamBenchmarkPads&) {
                if (frame != 1 || !quillory::LocalMultiplayerController::IsCreated()) {
                    return;
                }
                for (const auto& seat : quillory::LocalMultiplayerController::Instance()->playersInfo) {
                    if (quillory::Car* car = seat.carScript.Get()) {
                        car->currentFuel = 0;
                        car->targetFuel = 0;
                    }
                }
            };
        }
        const quillory::TeamBenchmarkOutcome outcome = quillory::PlayTeamBenchmark(host, options, hooks);
        host.Shutdown();
        engine::Log::SetQuiet(false);
        ASSERT_EQ(outcome.error, "");
        ASSERT_EQ(outcome.matches.size(), 1u);
        const nlohmann::ordered_json& match = outcome.matches.front();
        SCOPED_TRACE(match.dump());
        EXPECT_EQ(match["ended"], c.ended);
        EXPECT_GE(match["simulatedSeconds"].get<double>(), c.minSeconds);
        EXPECT_LE(match["simulatedSeconds"].get<double>(), c.maxSeconds);
        ExpectEveryField(match, false);
    }
}

// A team match's steer ends both sides when either is let go. The drivers' keys must reach their
// cars all the same: a share's side key held while its car does not steer that way (a press lost in
// the frame the other side was let go) leaves the car going straight, pinned against the first
// wall it meets.
TEST(TeamBenchmarkKeys, EveryHeldSideKeySteersItsCar) {
    constexpr engine::KeyCode kShareKeys[4][2] = {
        {engine::KeyCode::LeftArrow, engine::KeyCode::RightArrow},
        {engine::KeyCode::Q, engine::KeyCode::W},
        {engine::KeyCode::O, engine::KeyCode::P},
        {engine::KeyCode::V, engine::KeyCode::B},
    };
    for (const int players : {2, 4}) {
        SCOPED_TRACE(players);
        quillory::CommandLine options = TeamOptions(players, "none", 1);
        options.matchSeconds = 30;
        engine::Log::SetQuiet(true);
        quillory::GameHost host(options, "test_team_benchmark", quillory::BenchmarkHostRules(options));
        ASSERT_TRUE(host.ok());
        int64_t held = 0;
        int64_t lost = 0;
        quillory::TeamBenchmarkHooks hooks;
        hooks.duringMatch = [&](int, int64_t, quillory::TeamBenchmarkPads&) {
            if (!quillory::LocalMultiplayerController::IsCreated()) {
                return;
            }
            for (const auto& seat : quillory::LocalMultiplayerController::Instance()->playersInfo) {
                const quillory::Car* car = seat.carScript.Get();
                if (!car || seat.playerID < 0 || seat.playerID > 3) {
                    continue;
                }
                const auto& keys = kShareKeys[seat.playerID];
                const bool left = engine::Input::GetKey(keys[0]);
                const bool right = engine::Input::GetKey(keys[1]);
                held += left || right ? 1 : 0;
                lost += (left && !car->holdingLeftSteer) || (right && !car->holdingRightSteer) ? 1 : 0;
            }
        };
        const quillory::TeamBenchmarkOutcome outcome = quillory::PlayTeamBenchmark(host, options, hooks);
        host.Shutdown();
        engine::Log::SetQuiet(false);
        ASSERT_EQ(outcome.error, "");
        EXPECT_GT(held, 0) << "no side key was ever held, so this shows nothing";
        EXPECT_EQ(lost, 0) << "frames with a side key held that its car did not steer, of " << held;
    }
}

// Pads through the menu, the lobby and a match: the platform's software pads in a small window on
// SDL's offscreen driver, and the input script's pads headless. Each pad's player joins the team
// its pad chose. Mid-match one pad is pulled out: the team HUD pauses the match. Plugged in again,
// its player takes it back (the same seat and car, steered again through it) and that pad resumes
// the match, which plays to its end, the results and back to the lobby.
class TeamBenchmarkPadPulledOut : public ::testing::TestWithParam<TeamRun> {};

TEST_P(TeamBenchmarkPadPulledOut, PausesTheMatchAndItsPlayerTakesItBackAndPlaysOn) {
    using quillory::GameStateManager;
    using quillory::MPLocalGameGui;
    using Screen = MPLocalGameGui::GameScreens;
    const TeamRun run = GetParam();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    quillory::CommandLine options = TeamOptions(run.players, run.pads, 1);
    options.windowWidth = 320;
    options.windowHeight = 240;
    // Time to steer before the pull and after the return, however slowly a loaded machine draws.
    options.matchSeconds = 12;
    // A match left paused ends here rather than at the benchmark's ten minutes.
    options.frames = 60 * 40;
    // The last pad plugged in is pulled out; with four, a grey player's.
    const int slot = run.players - 1;
    enum class Phase { Driving, Out, Paused, In, Resumed };
    struct Watch {
        Phase phase = Phase::Driving;
        int64_t since = 0;
        engine::Ref<quillory::LocalPlayer> player;
        engine::Ref<quillory::Car> car;
        int seat = -1;
        int wrongTeams = 0;
        bool pulled = false;
        bool pausedOnLoss = false;
        bool markedLost = false;
        bool plugged = false;
        bool sameSeatAndCar = false;
        bool steeredBefore = false;
        bool resumedWhileOut = false;
        bool steeredAfter = false;
    } watch;
    const auto hudOn = [](Screen screen) {
        const MPLocalGameGui* hud = MPLocalGameGui::IsCreated() ? MPLocalGameGui::Instance() : nullptr;
        return hud && hud->currentScreen == screen;
    };
    const auto pauseShown = [&hudOn] {
        const engine::ui::CanvasGroup* pause =
            MPLocalGameGui::IsCreated() ? MPLocalGameGui::Instance()->pauseScreen.Get() : nullptr;
        return GameStateManager::gamePaused && hudOn(Screen::screenPause) && pause && pause->alpha > 0.99f;
    };
    const auto steering = [&watch] {
        const quillory::Car* car = watch.car.Get();
        return car && (car->holdingLeftSteer || car->holdingRightSteer);
    };
    quillory::TeamBenchmarkHooks hooks;
    hooks.duringMatch = [&](int, int64_t frame, quillory::TeamBenchmarkPads& pads) {
        switch (watch.phase) {
        case Phase::Driving:
            if (frame == 1) {
                // The benchmark's plan: the first half of the pads colour, the rest grey.
                for (int each = 0; each < run.players; ++each) {
                    const quillory::LocalPlayer* player = pads.Player(each);
                    watch.wrongTeams += !player || player->teamID != (each < run.players / 2 ? 0 : 1) ? 1 : 0;
                }
            }
            if (!watch.player) {
                watch.player = pads.Player(slot);
                if (watch.player) {
                    watch.car = watch.player->CarScript();
                    watch.seat = watch.player->PlayerIndex();
                }
            }
            watch.steeredBefore |= GameStateManager::IsRunning() && steering();
            // Two seconds of the match's clock in, once its car has steered by the pad. By the clock,
            // not by frames: a window runs on the real clock, and under load a match's seconds take
            // fewer frames.
            if (watch.steeredBefore && quillory::LocalMultiplayerController::IsCreated() &&
                quillory::LocalMultiplayerController::Instance()->gameTimer <= *options.matchSeconds - 2.0f) {
                watch.pulled = pads.Detach(slot);
                watch.phase = Phase::Out;
                watch.since = frame;
            }
            break;
        case Phase::Out:
            if (pauseShown()) {
                watch.pausedOnLoss = true;
                const engine::PlayerInput* input = watch.player ? watch.player->PlayerInput() : nullptr;
                watch.markedLost = input && input->hasMissingDevice() && !pads.Player(slot);
                watch.phase = Phase::Paused;
                watch.since = frame;
            }
            break;
        case Phase::Paused:
            watch.resumedWhileOut |= !GameStateManager::gamePaused;
            if (frame - watch.since >= 30) {
                watch.plugged = pads.Attach(slot);
                watch.phase = Phase::In;
                watch.since = frame;
            }
            break;
        case Phase::In:
            if (watch.player && pads.Player(slot) == watch.player.Get() &&
                !watch.player->PlayerInput()->hasMissingDevice()) {
                watch.sameSeatAndCar =
                    watch.player->PlayerIndex() == watch.seat && watch.player->CarScript() == watch.car.Get();
                for (const auto& info : quillory::LocalMultiplayerController::Instance()->playersInfo) {
                    if (info.playerID == watch.seat) {
                        watch.sameSeatAndCar &= info.carScript.Get() == watch.car.Get();
                    }
                }
            }
            // The regained pad presses the pause screen's Resume, which has the focus.
            if (watch.sameSeatAndCar && (frame - watch.since) % 15 == 0) {
                pads.Press(slot, engine::GamepadButton::South);
            }
            if (watch.sameSeatAndCar && !GameStateManager::gamePaused && hudOn(Screen::screenHud)) {
                watch.phase = Phase::Resumed;
            }
            break;
        case Phase::Resumed:
            watch.steeredAfter |= GameStateManager::IsRunning() && steering();
            break;
        }
    };
    engine::Log::SetQuiet(true);
    quillory::GameHost host(options, "test_team_benchmark", quillory::BenchmarkHostRules(options));
    ASSERT_TRUE(host.ok());
    const quillory::TeamBenchmarkOutcome outcome = quillory::PlayTeamBenchmark(host, options, hooks);
    host.Shutdown();
    engine::Log::SetQuiet(false);

    ASSERT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.matches.size(), 1u);
    EXPECT_EQ(outcome.matches[0]["mode"], run.mode);
    EXPECT_EQ(watch.wrongTeams, 0) << "each pad's player is on the team that pad chose";
    EXPECT_EQ(outcome.matches[0]["ended"], "time up") << "the resumed match runs out its clock";
    EXPECT_TRUE(watch.steeredBefore) << "the pad steers its car before it is pulled out";
    EXPECT_TRUE(watch.pulled);
    EXPECT_TRUE(watch.pausedOnLoss) << "a lost pad opens the team HUD's pause screen";
    EXPECT_TRUE(watch.markedLost) << "its player waits for a pad";
    EXPECT_FALSE(watch.resumedWhileOut) << "the match stays paused until a player resumes it";
    EXPECT_TRUE(watch.plugged);
    EXPECT_TRUE(watch.sameSeatAndCar) << "the pad plugged in again goes to the player who lost one";
    EXPECT_EQ(watch.phase, Phase::Resumed) << "the regained pad resumes the match";
    EXPECT_TRUE(watch.steeredAfter) << "its car steers by the pad again";
}

INSTANTIATE_TEST_SUITE_P(Pads, TeamBenchmarkPadPulledOut,
                         ::testing::Values(TeamRun{2, "sdl", "sdl pads"}, TeamRun{4, "sdl", "sdl pads"},
                                           TeamRun{2, "script", "script pads"},
                                           TeamRun{4, "script", "script pads"}),
                         [](const auto& info) {
                             return std::to_string(info.param.players) + "_" + info.param.pads;
                         });

// What the stored record holds after a run: a second start of the game in the same folder reads it.
quillory::TeamBenchmarkOutcome::Record StoredRecord(const std::string& folder) {
    quillory::CommandLine options;
    options.headless = true;
    options.dataDir = folder;
    quillory::GameHost host(options, "test_team_benchmark");
    EXPECT_TRUE(host.ok());
    quillory::TeamBenchmarkOutcome::Record record;
    if (!host.ok() || !engine::SceneManager::LoadScene(quillory::STARTUP_SCENE)) {
        return record;
    }
    for (int i = 0; i < 600 && !quillory::GameSettings::Instance(); ++i) {
        host.Engine().Step();
    }
    if (const quillory::GameSettings* hub = quillory::GameSettings::Instance()) {
        record.coins = static_cast<int>(hub->data.coins);
        record.blueprints = static_cast<int>(hub->data.blueprints);
        record.mpPlayedGamesCount = hub->data.mpPlayedGamesCount;
    }
    host.Shutdown();
    return record;
}

TEST(TeamBenchmarkRecord, MatchesGrowTheStoredRecordAndLeavingTheLobbyClearsTheWins) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quillory_team_record_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    constexpr int kMatches = 3;
    quillory::CommandLine options = TeamOptions(2, "none", kMatches);
    options.dataDir = folder.string();
    engine::Log::SetQuiet(true);
    quillory::TeamBenchmarkOutcome outcome;
    {
        quillory::GameHost host(options, "test_team_benchmark", quillory::BenchmarkHostRules(options));
        ASSERT_TRUE(host.ok());
        quillory::TeamBenchmarkHooks hooks;
        hooks.quitLobby = true;
        outcome = quillory::PlayTeamBenchmark(host, options, hooks);
        host.Shutdown();
    }
    const quillory::TeamBenchmarkOutcome::Record stored = StoredRecord(folder.string());
    engine::Log::SetQuiet(false);
    ASSERT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.matches.size(), static_cast<size_t>(kMatches));

    int coins = 0;
    int blueprints = 0;
    int draws = 0;
    for (const nlohmann::ordered_json& match : outcome.matches) {
        coins += match["coins"].get<int>();
        blueprints += match["blueprints"].get<int>();
        draws += match["winner"] == "draw" ? 1 : 0;
    }
    const nlohmann::ordered_json& last = outcome.matches.back();
    EXPECT_EQ(last["colourWins"].get<int>() + last["greyWins"].get<int>() + draws, kMatches);
    EXPECT_EQ(stored.coins - outcome.recordBefore.coins, coins);
    EXPECT_EQ(stored.blueprints - outcome.recordBefore.blueprints, blueprints);
    EXPECT_EQ(stored.mpPlayedGamesCount - outcome.recordBefore.mpPlayedGamesCount, kMatches);
    EXPECT_EQ(outcome.recordAfter.coins, stored.coins) << "what the run saw is what it stored";
    EXPECT_EQ(outcome.colorWinsAfterQuit, 0);
    EXPECT_EQ(outcome.grayWinsAfterQuit, 0);
    std::filesystem::remove_all(folder);
}

} // namespace
