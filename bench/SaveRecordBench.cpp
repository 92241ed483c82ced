// The save record is written at every pause, quit and store purchase: its XML form and cipher
// must stay far below a frame.
#include "engine/storage/SettingsStore.h"
#include "game/settings/AESKrypto.h"
#include "game/settings/SaveData.h"
#include "game/settings/SaveRecordStore.h"
#include "game/settings/Serializer.h"

#include <benchmark/benchmark.h>

namespace {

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

} // namespace
