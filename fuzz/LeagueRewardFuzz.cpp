// The league reward strings, alone and as the settings and round-reward answers carry them: a reward
// that is kept never points past the tables.
#include "engine/core/Log.h"
#include "game/online/LeagueReward.h"
#include "game/online/Operations.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(const std::string& text, const quillory::LeagueRewardTables& tables) {
    std::optional<quillory::LeagueReward> reward = quillory::ReadLeagueReward(text, tables);
    if (!reward) {
        return;
    }
    const int cars = static_cast<int>(tables.skinsPerCar.size());
    const bool car = reward->rewardType == "car" || reward->rewardType == "skin";
    if (car && (reward->value1 < 0 || reward->value1 >= cars)) {
        std::abort();
    }
    if (reward->rewardType == "skin" &&
        (reward->value2 < 1 || reward->value2 > tables.skinsPerCar[static_cast<size_t>(reward->value1)])) {
        std::abort();
    }
    if (reward->rewardType == "crown" && (reward->value1 < 1 || reward->value1 > tables.crowns)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Log::SetQuiet(true), true);
    (void)quiet;
    // The first byte picks the car table's size (a table may be empty, a car may have no skin).
    quillory::LeagueRewardTables tables;
    if (size > 0) {
        for (int i = 0; i < data[0] % 16; ++i) {
            tables.skinsPerCar.push_back(i % 3);
        }
        ++data;
        --size;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    Check(text, tables);
    if (auto settings = quillory::Operations::ReadSettings(text)) {
        for (const auto& tier : settings.value().rewards) {
            Check(tier.reward, tables);
        }
    }
    if (auto reward = quillory::Operations::ReadRewards(text)) {
        Check(reward.value().second, tables);
    }
    return 0;
}
