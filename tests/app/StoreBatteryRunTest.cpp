// A battery bought for coins in the battery store of a real game run on a data folder is in the
// record on disk once the game has quit: the store does not save, the quit does.
#include "engine/core/DateTime.h"
#include "engine/core/TimeSpan.h"
#include "engine/storage/SettingsStore.h"
#include "game/settings/SaveRecordStore.h"
#include "tests/support/TempDir.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

struct GameRun {
    int status = -1;
    std::string output;
};

// The command is built from fixed arguments and temporary folders only.
GameRun RunGame(const std::string& args) {
    GameRun run;
    // On UTC, so that the game's day and the test's agree.
    const std::string command = "TZ=UTC " + std::string(QUILLORY_BINARY) + " " + args + " 2>&1";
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
    return run;
}

std::string Quote(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

quillory::SaveData ReadRecord(const std::filesystem::path& dir) {
    auto store = engine::SettingsStore::Open(dir / "settings.db");
    EXPECT_TRUE(store.ok()) << store.error();
    auto read = quillory::SaveRecordStore(store.value()).Read();
    EXPECT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value().status, quillory::SaveRecordStore::Status::Loaded) << read.value().reason;
    return read.value().data;
}

TEST(StoreBatteryRun, ACoinBatteryBoughtInTheStoreReachesTheRecordAtQuit) {
    testing_support::TempDir dir;
    // A first run writes the starting record; then the player is past the tutorial, has taken
    // today's daily bonus and has three batteries left with the next refill far off.
    GameRun first = RunGame("--headless --frames 5 --data-dir " + Quote(dir.Path()));
    ASSERT_EQ(first.status, 0) << first.output;
    quillory::SaveData record = ReadRecord(dir.Path());
    const int coins = record.coins;
    record.tutorial.state = quillory::TutorialState::Done;
    record.battery = 3;
    record.dailyBonus.currentDay = 1;
    record.dailyBonus.lastDayTaken =
        static_cast<int32_t>((engine::DateTime::UtcNow() - engine::DateTime::UnixEpoch).Ticks() /
                             engine::TimeSpan::TicksPerSecond);
    record.batteryRefillTime = engine::DateTime::UtcNow().AddHours(2);
    {
        auto store = engine::SettingsStore::Open(dir.Path() / "settings.db");
        ASSERT_TRUE(store.ok()) << store.error();
        ASSERT_TRUE(quillory::SaveRecordStore(store.value()).Write(record).ok());
    }

    // Taps on the 1280 x 720 headless screen (y up from its bottom edge): the main menu's Play, the top bar's
    // battery button, then the coin offer of the battery store.
    const auto script = dir.Path() / "buy.json";
    std::ofstream(script) << R"({"events": [
        {"frame": 150, "type": "touchDown", "finger": 0, "x": 640, "y": 420},
        {"frame": 152, "type": "touchUp", "finger": 0, "x": 640, "y": 420},
        {"frame": 300, "type": "touchDown", "finger": 0, "x": 961, "y": 679},
        {"frame": 302, "type": "touchUp", "finger": 0, "x": 961, "y": 679},
        {"frame": 450, "type": "touchDown", "finger": 0, "x": 413, "y": 177},
        {"frame": 452, "type": "touchUp", "finger": 0, "x": 413, "y": 177}]})";
    GameRun run = RunGame("--headless --frames 520 --input-script " + Quote(script) + " --data-dir " +
                          Quote(dir.Path()));
    ASSERT_EQ(run.status, 0) << run.output;

    const quillory::SaveData after = ReadRecord(dir.Path());
    EXPECT_EQ(static_cast<int>(after.battery), 4) << run.output;
    EXPECT_EQ(static_cast<int>(after.batteriesBought), 1);
    EXPECT_EQ(static_cast<int>(after.coins), coins - 200) << "the first step of the shipped ladder";
}

} // namespace
