#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class CarPreferences;

// What a league tier pays, as the web service writes it: the type, then optionally "_" and a first
// value, then optionally "_" and a second value ("coins_500", "skin_4_2", "nextcarunlock").
struct LeagueReward {
    std::string rewardType;
    int value1 = 0;
    int value2 = 0;

    // Splits at every "_": type, value1, value2, each value a decimal integer with an optional
    // sign; a missing part or one that is no number (or does not fit an int) gives 0, further
    // parts are ignored.
    static LeagueReward Parse(std::string_view text);
};

// The tables a reward can point into: how many skins each car of the car table has, and how many
// crowns the legendary league shows.
struct LeagueRewardTables {
    std::vector<int> skinsPerCar;
    int crowns = 3;

    static LeagueRewardTables FromCars(const CarPreferences& cars);
};

// The reward of a service's reward string, or none, with a log line, when it names a car, a skin or
// a crown outside the tables or a negative count: such a string is ignored rather than indexed
// with. A type the game does not know is passed on (the popup and strip show nothing for it).
std::optional<LeagueReward> ReadLeagueReward(std::string_view text, const LeagueRewardTables& tables);

} // namespace quillory
