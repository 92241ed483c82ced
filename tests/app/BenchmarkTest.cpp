// The whole-round benchmark, run through the real binary.
#include "app/Benchmark.h"

#include "engine/storage/SettingsStore.h"
#include "game/settings/SaveRecordStore.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

struct BenchmarkRun {
    int status = -1;
    std::string output;
    // The figures: the last line of standard output.
    nlohmann::json figures;
    // What the run logged on standard error.
    std::string errors;
};

std::string Quote(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// The command is built from fixed arguments and temporary folders only.
BenchmarkRun RunBenchmark(const std::string& args, const std::string& environment = "") {
    BenchmarkRun run;
    testing_support::TempDir logs;
    const std::filesystem::path errors = logs.Path() / "stderr.txt";
    const std::string command = environment + std::string(QUILLORY_BINARY) + " --benchmark --headless " +
                                args + " 2>" + Quote(errors);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        run.output.append(buffer.data(), n);
    }
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream log(errors, std::ios::binary);
    run.errors.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    std::string last = run.output;
    while (!last.empty() && last.back() == '\n') {
        last.pop_back();
    }
    last = last.substr(last.rfind('\n') + 1);
    run.figures = nlohmann::json::parse(last, nullptr, false);
    return run;
}

// A stand-in for every online service at one origin: answers everything, keeps the paths asked for.
class RecordingOrigin {
public:
    RecordingOrigin() {
        const auto record = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            paths.push_back(request.path);
            response.set_content("OK", "text/plain");
        };
        server.Get(".*", record);
        server.Post(".*", record);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~RecordingOrigin() {
        server.stop();
        thread.join();
    }
    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port); }
    bool Asked(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    }

private:
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    std::vector<std::string> paths;
};

TEST(Benchmark, TheSameSeedAndMapGiveTheSameFiguresButForTheTimes) {
    const std::string args = "--scene RoundTestbed --seed 7 --frames 600";
    BenchmarkRun first = RunBenchmark(args);
    BenchmarkRun second = RunBenchmark(args);
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(second.status, 0) << second.output;
    ASSERT_TRUE(first.figures.is_object()) << first.output;
    ASSERT_TRUE(second.figures.is_object()) << second.output;

    nlohmann::json a = first.figures, b = second.figures;
    for (const char* timing :
         {"wallSeconds", "timesRealTime", "simulationTimesRealTime", "simulationFrameMicros",
          "simulationPhaseMicros", "slowestSimulationFrames", "peakMemoryMiB"}) {
        EXPECT_TRUE(a.contains(timing)) << timing;
        a.erase(timing);
        b.erase(timing);
    }
    EXPECT_EQ(a, b);
    EXPECT_EQ(a["scene"], "RoundTestbed");
    EXPECT_EQ(a["seed"], 7);
    EXPECT_EQ(a["frames"], 600);
    EXPECT_DOUBLE_EQ(a["simulatedSeconds"].get<double>(), 10.0);
    // Ten seconds from the tap: the zoom-in, then driving near the car's top speed.
    EXPECT_GT(a["distance"].get<int>(), 80);
    for (const char* figure : {"paintedPercent", "coins", "blueprints", "fuelCans", "roamingCars",
                               "pedestrians", "policeCars", "routeCars", "policeRams", "shellsFired"}) {
        EXPECT_TRUE(a.contains(figure)) << figure;
    }
    EXPECT_FALSE(a.contains("renderFrameMicros"));
}

// The simulated frames split by section, and the slowest of them with what took their time, agree
// with the frame times they explain.
TEST(Benchmark, TheSlowestFramesAndTheSectionsExplainTheSimulatedFrameTimes) {
    BenchmarkRun run = RunBenchmark("--scene RoundTestbed --seed 7 --frames 600");
    ASSERT_EQ(run.status, 0) << run.output;
    const nlohmann::json& figures = run.figures;
    const std::vector<std::string> sections = {"input",     "update", "physicsStep", "contacts", "navigation",
                                               "animation", "ui",     "audio",       "other"};

    const nlohmann::json& split = figures["simulationPhaseMicros"];
    ASSERT_TRUE(split.is_object()) << run.output;
    EXPECT_EQ(split.size(), sections.size());
    for (const std::string& section : sections) {
        SCOPED_TRACE(section);
        ASSERT_TRUE(split.contains(section));
        EXPECT_GE(split[section]["p50"].get<double>(), 0.0);
        EXPECT_LE(split[section]["p50"].get<double>(), split[section]["p99"].get<double>());
    }
    // A round's frames always run scripts and step the physics.
    EXPECT_GT(split["update"]["p50"].get<double>(), 0.0);
    EXPECT_GT(split["physicsStep"]["p99"].get<double>(), 0.0);

    const nlohmann::json& slowest = figures["slowestSimulationFrames"];
    ASSERT_TRUE(slowest.is_array()) << run.output;
    ASSERT_EQ(slowest.size(), 10u);
    EXPECT_DOUBLE_EQ(slowest[0]["micros"].get<double>(),
                     figures["simulationFrameMicros"]["max"].get<double>());
    std::vector<int64_t> frames;
    for (size_t i = 0; i < slowest.size(); ++i) {
        SCOPED_TRACE(i);
        const nlohmann::json& frame = slowest[i];
        const double micros = frame["micros"].get<double>();
        if (i > 0) {
            EXPECT_LE(micros, slowest[i - 1]["micros"].get<double>());
        }
        frames.push_back(frame["frame"].get<int64_t>());
        EXPECT_GE(frames.back(), 1);
        EXPECT_LE(frames.back(), 600);
        EXPECT_NE(std::find(sections.begin(), sections.end(), frame["phase"].get<std::string>()),
                  sections.end());
        EXPECT_LE(frame["phaseMicros"].get<double>(), micros + 0.2);
        EXPECT_GE(frame["cpuMicros"].get<double>(), 0.0);
        ASSERT_TRUE(frame.contains("component"));
        EXPECT_FALSE(frame["component"].get<std::string>().empty());
        EXPECT_FALSE(frame["hook"].get<std::string>().empty());
        EXPECT_LE(frame["componentMicros"].get<double>(), micros + 0.2);
    }
    std::sort(frames.begin(), frames.end());
    EXPECT_EQ(std::adjacent_find(frames.begin(), frames.end()), frames.end()) << "a frame listed twice";

    // The simulated frames are part of the round's wall time, so they alone run at least as fast.
    EXPECT_GE(figures["simulationTimesRealTime"].get<double>(), figures["timesRealTime"].get<double>() - 0.1);
}

// The round ends through the meters and after screens, tapped through as a player would; what they
// book is what the record holds: the distance, the coins and blueprints picked up (on top of a first
// run's 2000 coins, plus any goal the paint reached), and the menu was reached.
TEST(Benchmark, WithADataFolderTheAfterRoundScreensPayTheRoundIntoTheSavedRecord) {
    testing_support::TempDir dir;
    BenchmarkRun run = RunBenchmark("--scene Level_01 --frames 600 --data-dir " + Quote(dir.Path()));
    ASSERT_EQ(run.status, 0) << run.output;
    const int distance = run.figures["distance"].get<int>();
    const int coins = run.figures["coins"].get<int>();
    const int blueprints = run.figures["blueprints"].get<int>();
    ASSERT_GT(distance, 0);
    // The first map's pick-ups lie on the driver's way: the check below means something.
    ASSERT_GT(coins, 0);

    auto store = engine::SettingsStore::Open(dir.Path() / "settings.db");
    ASSERT_TRUE(store.ok()) << store.error();
    auto read = quillory::SaveRecordStore(store.value()).Read();
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read.value().status, quillory::SaveRecordStore::Status::Loaded) << read.value().reason;
    const quillory::SaveData& record = read.value().data;
    EXPECT_EQ(static_cast<int>(record.totalMetersTraveled), distance);
    EXPECT_GE(static_cast<int>(record.coins), 2000 + coins);
    EXPECT_GE(static_cast<int>(record.blueprints), blueprints);
    // The after screen's menu button led out of the first round, which ends the tutorial.
    EXPECT_EQ(record.tutorial.state, quillory::TutorialState::Done);
}

// A map named for the benchmark is the round booked: its row is selected, played and painted, and
// the first map (the first run's own round) gets nothing of it.
TEST(Benchmark, TheRoundIsBookedToTheMapItPlayed) {
    testing_support::TempDir dir;
    BenchmarkRun run = RunBenchmark("--scene Level_05 --frames 900 --data-dir " + Quote(dir.Path()));
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_GT(run.figures["paintedPercent"].get<double>(), 0.0);

    auto store = engine::SettingsStore::Open(dir.Path() / "settings.db");
    ASSERT_TRUE(store.ok()) << store.error();
    auto read = quillory::SaveRecordStore(store.value()).Read();
    ASSERT_TRUE(read.ok()) << read.error();
    const quillory::SaveData& record = read.value().data;
    ASSERT_GE(record.levels.size(), 5u);
    EXPECT_EQ(static_cast<int>(record.selectedLevelIndex), 4);
    EXPECT_EQ(record.levels[4].playedCount, 1);
    EXPECT_GT(record.levels[4].percentCompleted, 0.0f);
    EXPECT_EQ(record.levels[0].percentCompleted, 0.0f);
}

// The benchmark starts through the game's own host: the device profile and the service origin of the
// command line hold for its run as they do for a normal one.
TEST(Benchmark, ItRunsAsTheProfileAskedForAndTalksToTheServiceOriginGiven) {
    ASSERT_EQ(RunBenchmark("--scene RoundTestbed --frames 600").errors.find("running as Editor"),
              std::string::npos)
        << "this machine is no Editor profile of its own";
    RecordingOrigin origin;
    BenchmarkRun run = RunBenchmark("--scene RoundTestbed --frames 600 --profile Editor --service-origin " +
                                    origin.Origin());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("BuildPreferences: running as Editor"), std::string::npos) << run.errors;
    // The connection check probes the origin's own address, not the configured public ones.
    EXPECT_TRUE(origin.Asked("/probe")) << run.errors;
    EXPECT_EQ(run.figures["frames"], 600);
}

TEST(Benchmark, AnUnknownMapIsAUsageErrorAndTheDefaultIsTheLargestMapThereIs) {
    BenchmarkRun unknown = RunBenchmark("--scene NoSuchMap --frames 10");
    EXPECT_EQ(unknown.status, 2);

    BenchmarkRun byDefault = RunBenchmark("--frames 30");
    ASSERT_EQ(byDefault.status, 0) << byDefault.output;
    const std::string scene = byDefault.figures["scene"].get<std::string>();
    if (std::filesystem::exists(std::filesystem::path(QUILLORY_ASSETS_DIR) / "scenes" / "Level_24.json")) {
        EXPECT_EQ(scene, "Level_24");
    } else {
        EXPECT_TRUE(scene == "RoundTestbed" || scene.rfind("Level_", 0) == 0) << scene;
    }
}

// The menu walk from a started game, in a data folder of its own: every built screen reached in the
// walk's order and back, with figures for each switch and each screen, the wallet untouched by the
// walk's tours, and then the cheapest car bought, in the record on disk too.
TEST(Benchmark, TheMenuWalkReachesEveryScreenAndGivesItsFigures) {
    testing_support::TempDir dir;
    BenchmarkRun run = RunBenchmark("--menus --data-dir " + Quote(dir.Path()));
    ASSERT_EQ(run.status, 0) << run.errors;
    const nlohmann::json& figures = run.figures;
    ASSERT_TRUE(figures.is_object()) << run.output;
    EXPECT_EQ(figures["walk"], "menus");
    // The walk's screens (the league hub, then each league's board and back), then the car store once
    // more for the purchase.
    const std::vector<std::string> order = {
        "Options",   "MainMenu",      "Lobby",     "Achievements",  "Lobby",        "MainMenu",
        "StoreCars", "MainMenu",      "StoreMaps", "MainMenu",      "StoreBattery", "MainMenu",
        "MpMain",    "MpLeaderboard", "MpMain",    "MpLeaderboard", "MpMain",       "MpLeaderboard",
        "MpMain",    "MainMenu",      "StoreCars", "MainMenu"};
    EXPECT_EQ(figures["screens"].get<std::vector<std::string>>(), order);
    ASSERT_EQ(figures["switches"].size(), order.size());
    EXPECT_TRUE(figures["allocationsCounted"].get<bool>());
    for (const auto& step : figures["switches"]) {
        SCOPED_TRACE(step.dump());
        EXPECT_GT(step["frames"].get<int>(), 0);
        EXPECT_GT(step["ms"].get<double>(), 0.0);
        EXPECT_GE(step["ms"].get<double>(), step["slowestFrameMs"].get<double>());
        // A switch shows a screen, which lays it out anew: some allocation is certain.
        EXPECT_GT(step["allocations"].get<uint64_t>(), 0u);
    }
    std::vector<std::string> measured;
    for (const auto& screen : figures["steadyFrames"]) {
        measured.push_back(screen["screen"]);
        EXPECT_GT(screen["p50Micros"].get<double>(), 0.0);
        EXPECT_GE(screen["p99Micros"].get<double>(), screen["p50Micros"].get<double>());
        EXPECT_GE(screen["allocationsPerFrame"].get<double>(), 0.0);
    }
    EXPECT_EQ(measured, (std::vector<std::string>{"MainMenu", "Options", "Lobby", "Achievements", "StoreCars",
                                                  "StoreMaps", "StoreBattery", "MpMain", "MpLeaderboard",
                                                  "MpLeaderboard", "MpLeaderboard"}));
    // The boards, each of its own league, with the run's own service's made-up players.
    std::vector<std::string> boards;
    for (const auto& step : figures["switches"]) {
        if (step.contains("league")) {
            boards.push_back(step["league"]);
            EXPECT_EQ(step["boardLines"].get<int>(), quillory::MENU_BENCHMARK_DEMO_PLAYERS);
        }
    }
    EXPECT_EQ(boards, (std::vector<std::string>{"Common", "Special", "Legendary"}));
    // A first run meets its daily bonus on arrival; it is claimed before the wallet is read.
    EXPECT_EQ(figures["popupsClosed"], nlohmann::json::array({"DailyBonusPopup"}));
    // The options' tour switched the zoom off and on; the car store's opened the skin mode on the bought
    // car's card and bought nothing.
    EXPECT_EQ(
        figures["tourPresses"],
        nlohmann::json::array({"Options/Switches/Zoom", "Options/Switches/Zoom",
                               "StoreCars/Carousel/View/Content/StoreItemCar(Clone)/Main/Info/ContentsPlace/"
                               "Contents/Bought/SkinButton"}));
    const int64_t before = figures["coinsBefore"].get<int64_t>();
    EXPECT_GT(before, 0);
    EXPECT_EQ(figures["coinsWalked"].get<int64_t>(), before);
    // A fresh record's wallet pays for a car without a top-up.
    EXPECT_EQ(figures["coinsGiven"].get<int64_t>(), 0);
    const nlohmann::json& car = figures["carBought"];
    ASSERT_TRUE(car.is_object()) << run.output;
    const int bought = car["index"].get<int>();
    const int price = car["price"].get<int>();
    EXPECT_GT(price, 0);
    EXPECT_LE(price, before);
    EXPECT_FALSE(car["name"].get<std::string>().empty());
    EXPECT_EQ(figures["coinsAfter"].get<int64_t>(), before - price);

    // The record on disk has the car bought and selected and the coins taken.
    auto store = engine::SettingsStore::Open(dir.Path() / "settings.db");
    ASSERT_TRUE(store.ok()) << store.error();
    auto read = quillory::SaveRecordStore(store.value()).Read();
    ASSERT_TRUE(read.ok()) << read.error();
    const quillory::SaveData& record = read.value().data;
    ASSERT_GT(record.cars.size(), static_cast<size_t>(bought));
    EXPECT_EQ(record.cars[static_cast<size_t>(bought)], quillory::CarState::bought);
    EXPECT_EQ(static_cast<int>(record.selectedCarIndex), bought);
    EXPECT_EQ(static_cast<int64_t>(static_cast<int>(record.coins)), before - price);
}

// A screen the walk cannot reach ends the run with status 1 and names the screen: here a menu whose
// upgrades slot is empty, so the hub refuses the switch.
TEST(Benchmark, TheMenuWalkNamesTheScreenItCannotReach) {
    testing_support::TempDir assets;
    std::filesystem::copy(QUILLORY_ASSETS_DIR, assets.Path(), std::filesystem::copy_options::recursive);
    const std::filesystem::path menuFile = assets.Path() / "scenes" / "Menu.json";
    nlohmann::json menu = nlohmann::json::parse(std::ifstream(menuFile));
    for (auto& component : menu["objects"][0]["components"]) {
        if (component["type"] == "UiManagerMenu") {
            component.erase("uiScreenAchievements");
        }
    }
    for (auto& slot : menu["objects"][0]["children"]) {
        if (slot["name"] == "Achievements") {
            auto& components = slot["components"];
            components.erase(
                std::remove_if(components.begin(), components.end(),
                               [](const nlohmann::json& c) { return c["type"] == "UiScreenAchievements"; }),
                components.end());
        }
    }
    std::ofstream(menuFile) << menu.dump();
    testing_support::TempDir dir;
    BenchmarkRun run = RunBenchmark("--menus --data-dir " + Quote(dir.Path()),
                                    "QUILLORY_ASSETS_DIR=" + Quote(assets.Path()) + " ");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("Achievements was not reached"), std::string::npos) << run.errors;
}

} // namespace
