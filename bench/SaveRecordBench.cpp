// The save record is written at every pause, quit and store purchase: its XML form and cipher
// must stay far below a frame.
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/SettingsStore.h"
#include "game/settings/AESKrypto.h"
#include "game/settings/GameSettings.h"
#include "game/settings/SaveData.h"
#include "game/settings/SaveRecordStore.h"
#include "game/settings/Serializer.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// A data folder on the disk the player's would be on: fsync costs nothing on a memory file system,
// so the folder is made in the working directory (or $QUILLORY_BENCH_DIR), never in memory.
class BenchDataDir {
public:
    BenchDataDir() {
        const char* base = std::getenv("QUILLORY_BENCH_DIR");
        std::string pattern =
            (std::filesystem::path(base && *base ? base : ".") / "bench-data-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) {
            path = std::filesystem::absolute(made);
        }
    }
    ~BenchDataDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

// The game's own start-up scene on a real settings file, as a player's run has it.
class RunningGame {
public:
    RunningGame() {
        engine::Log::SetQuiet(true);
        engine::Paths::SetDataDir(dir.Path());
        engine::SettingsStore::CloseShared();
        engine = std::make_unique<engine::Engine>();
        if (auto loaded = engine::SceneManager::LoadScene("Loader"); !loaded) {
            error = loaded.error();
        }
        hub = quillory::GameSettings::Instance();
        if (!hub && error.empty()) {
            error = "the start-up scene has no settings hub";
        }
    }
    ~RunningGame() {
        engine.reset();
        engine::SettingsStore::CloseShared();
        engine::Log::SetQuiet(false);
    }

    BenchDataDir dir;
    std::unique_ptr<engine::Engine> engine;
    quillory::GameSettings* hub = nullptr;
    std::string error;
};

quillory::SaveData FullRecord() {
    quillory::SaveData data;
    data.coins = 123456;
    data.levels.resize(24);
    for (auto& level : data.levels) {
        level.rewardingAnimation.assign(3, true);
        level.isRewarded.assign(3, true);
        level.percentCompleted = 87.5f;
    }
    data.cars.assign(12, quillory::CarState::bought);
    data.carsNotifiedEnoughtCoins.assign(12, true);
    data.carsNotifiedEnoughtEarlyAccessCoins.assign(12, false);
    data.selectedSkin.assign(12, 1);
    data.skinState.assign(12, {quillory::SkinState::bought, quillory::SkinState::unlocked});
    data.achievementsStates.assign(31, quillory::AchievementState::claimed);
    return data;
}

void SerializeRecord(benchmark::State& state) {
    const quillory::SaveData data = FullRecord();
    for (auto _ : state) {
        benchmark::DoNotOptimize(quillory::Serializer::SerializeObject(data));
    }
}
BENCHMARK(SerializeRecord);

void DeserializeRecord(benchmark::State& state) {
    const std::string text = quillory::Serializer::SerializeObject(FullRecord());
    for (auto _ : state) {
        benchmark::DoNotOptimize(quillory::Serializer::DeserializeObject(text));
    }
}
BENCHMARK(DeserializeRecord);

void StoreRecord(benchmark::State& state) {
    engine::SettingsStore store = engine::SettingsStore::OpenInMemory();
    quillory::SaveRecordStore records(store);
    const quillory::SaveData data = FullRecord();
    for (auto _ : state) {
        benchmark::DoNotOptimize(records.Write(data));
    }
}
BENCHMARK(StoreRecord);

// One SaveAll of the hub on the settings file: the tables copied in, the record written and flushed.
void SaveAllOnFile(benchmark::State& state) {
    RunningGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    for (auto _ : state) {
        game.hub->data.coins = game.hub->data.coins + 1;
        game.hub->SaveAll();
    }
}
BENCHMARK(SaveAllOnFile)->Unit(benchmark::kMicrosecond);

// The way to the background and back: notifications, the save, the crash flag down and up again.
void PauseAndReturnOnFile(benchmark::State& state) {
    RunningGame game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    for (auto _ : state) {
        game.engine->SendApplicationPause(true);
        game.engine->SendApplicationPause(false);
    }
}
BENCHMARK(PauseAndReturnOnFile)->Unit(benchmark::kMicrosecond);

} // namespace
