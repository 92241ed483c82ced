/*
 * Turns the web service's reward strings into checked LeagueReward values. ReadLeagueReward has
 * Parse split the text and read its numbers, then compares them with table sizes that FromCars
 * took from the car settings. A value that fails is logged in printable form and yields no reward,
 * so callers can index with what they get for the types checked here.
 */
#include "game/online/LeagueReward.h"

#include "engine/core/Log.h"
#include "game/settings/CarPreferences.h"

#include <charconv>

namespace quillory {

namespace {

// std::from_chars accepts a minus but no plus, so the plus is removed by hand. The whole part must
// be a number: "+5" gives 5 and "-5" gives -5, while "5x", an empty part and an overflow give 0.
int ReadValue(std::string_view part) {
    if (!part.empty() && part.front() == '+') {
        part.remove_prefix(1);
        // "+-5" is no number.
        if (!part.empty() && part.front() == '-') {
            return 0;
        }
    }
    int value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size() || part.empty()) {
        return 0;
    }
    return value;
}

// The service's text as a log line can carry it: control bytes shown as "?", at most 64 bytes.
std::string Printable(std::string_view text) {
    constexpr size_t limit = 64;
    std::string out;
    for (char c : text.substr(0, limit)) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // taken for control bytes.
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    }
    if (text.size() > limit) {
        out += "...";
    }
    return out;
}

} // namespace

// "skin_4_2" is cut at positions 4 and 6 into "skin", "4" and "2". In "coins_500" the second
// search finds no "_", so the loop ends with count 2 and value2 stays 0.
LeagueReward LeagueReward::Parse(std::string_view text) {
    LeagueReward reward;
    std::string_view parts[3];
    size_t count = 0;
    size_t start = 0;
    while (count < 3) {
        size_t end = text.find('_', start);
        parts[count++] =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    reward.rewardType = std::string(parts[0]);
    reward.value1 = count > 1 ? ReadValue(parts[1]) : 0;
    reward.value2 = count > 2 ? ReadValue(parts[2]) : 0;
    return reward;
}

// Keeps the order of carSettings, so a car has the same index in both; crowns keeps its default.
LeagueRewardTables LeagueRewardTables::FromCars(const CarPreferences& cars) {
    LeagueRewardTables tables;
    tables.skinsPerCar.reserve(cars.carSettings.size());
    for (const CarSettings& car : cars.carSettings) {
        tables.skinsPerCar.push_back(static_cast<int>(car.skinSettings.size()));
    }
    return tables;
}

std::optional<LeagueReward> ReadLeagueReward(std::string_view text, const LeagueRewardTables& tables) {
    LeagueReward reward = LeagueReward::Parse(text);
    const std::string& type = reward.rewardType;
    const int cars = static_cast<int>(tables.skinsPerCar.size());
    const auto isCar = [&](int index) { return index >= 0 && index < cars; };
    const char* wrong = nullptr;
    if (type == "coins" || type == "blueprints" || type == "battery" || type == "batteryrefill") {
        if (reward.value1 < 0) {
            wrong = "a negative count";
        }
    } else if (type == "car") {
        if (!isCar(reward.value1)) {
            wrong = "a car outside the car table";
        }
    } else if (type == "skin") {
        if (!isCar(reward.value1)) {
            // Cars count from 0 but skins from 1: a car with three skins takes 1 to 3, and
            // "skin_4" without a second value is refused. The car is checked first because its
            // index is used here.
            wrong = "a car outside the car table";
        } else if (reward.value2 < 1 ||
                   reward.value2 > tables.skinsPerCar[static_cast<size_t>(reward.value1)]) {
            wrong = "a skin the car does not have";
        }
    } else if (type == "crown") {
        if (reward.value1 < 1 || reward.value1 > tables.crowns) {
            wrong = "a crown outside the crown table";
        }
    }
    if (wrong != nullptr) {
        engine::Log::Warning("League reward \"{}\" names {}; it is ignored", Printable(text), wrong);
        return std::nullopt;
    }
    return reward;
}

} // namespace quillory
