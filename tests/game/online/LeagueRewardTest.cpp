/*
 * Checks how a league reward string such as coins_500 becomes a type with two numbers, and which
 * rewards are then refused against the car, skin and crown limits. Parse is tested by itself
 * first, because it yields a reward even for broken text. ReadLeagueReward adds the range checks
 * and writes a log line when it refuses, so its tests look at the result and the log together.
 */
#include "game/online/LeagueReward.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <string>

using quillory::LeagueReward;
using quillory::LeagueRewardTables;
using quillory::ReadLeagueReward;

namespace {

// A part counts only when all of it is a number that fits: 12x, a blank before the 7 and
// 99999999999 give 0, while one leading sign is accepted. An empty part keeps its place, so
// skin__2 gives 0 and 2, and parts after the third are ignored.
TEST(LeagueReward, TheStringSplitsIntoTypeAndTwoNumbersThatAreZeroWhenMissingOrNotNumbers) {
    struct Case {
        const char* text;
        const char* type;
        int value1;
        int value2;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"coins_500", "coins", 500, 0},
             {"skin_4_2", "skin", 4, 2},
             {"nextcarunlock", "nextcarunlock", 0, 0},
             {"coins", "coins", 0, 0},
             {"", "", 0, 0},
             {"coins_", "coins", 0, 0},
             {"coins_abc", "coins", 0, 0},
             {"coins_12x", "coins", 0, 0},
             {"coins_-7", "coins", -7, 0},
             {"coins_+7", "coins", 7, 0},
             {"coins_+-7", "coins", 0, 0},
             {"coins_ 7", "coins", 0, 0},
             {"skin_1_2_3_4", "skin", 1, 2},
             {"skin__2", "skin", 0, 2},
             {"coins_99999999999", "coins", 0, 0},
             {"Coins_5", "Coins", 5, 0},
             {"_5", "", 5, 0},
         }) {
        LeagueReward reward = LeagueReward::Parse(c.text);
        EXPECT_EQ(reward.rewardType, c.type) << c.text;
        EXPECT_EQ(reward.value1, c.value1) << c.text;
        EXPECT_EQ(reward.value2, c.value2) << c.text;
    }
}

TEST(LeagueReward, ARewardOutsideTheTablesIsIgnoredWithALogLineAndTheRestPassOn) {
    // Three cars: two skins each, the last with one.
    const LeagueRewardTables tables{{2, 2, 1}, 3};
    struct Case {
        const char* text;
        bool kept;
    };
    // Cars count from 0 but skins count from 1: with three cars, car_2 is the last one, and its
    // single skin is skin_2_1. Negative amounts are refused, a missing number is read as 0, and a
    // type the reader does not know passes through.
    for (const Case& c : std::initializer_list<Case>{
             {"car_0", true},
             {"car_2", true},
             {"car_3", false},
             {"car_-1", false},
             {"car", true},
             {"skin_1_2", true},
             {"skin_2_1", true},
             {"skin_2_2", false},
             {"skin_1_0", false},
             {"skin_3_1", false},
             {"skin_0", false},
             {"coins_250", true},
             {"coins", true},
             {"coins_-250", false},
             {"battery_-1", false},
             {"batteryrefill_5", true},
             {"blueprints_-3", false},
             {"crown_1", true},
             {"crown_3", true},
             {"crown_4", false},
             {"crown_0", false},
             {"nextcarunlock", true},
             {"somethingnew_99", true},
             {"", true},
         }) {
        // A new capture for each case keeps the line of an earlier refusal from satisfying the
        // check below.
        engine::LogCapture log;
        std::optional<LeagueReward> reward = ReadLeagueReward(c.text, tables);
        EXPECT_EQ(reward.has_value(), c.kept) << c.text;
        EXPECT_EQ(log.Contains("League reward \"" + std::string(c.text) + "\""), !c.kept) << c.text;
    }
    // An empty car table has no car to give.
    EXPECT_FALSE(ReadLeagueReward("car_0", LeagueRewardTables{}));
}

TEST(LeagueReward, TheLogLineShowsTheServiceTextWithoutItsControlBytesAndCutShort) {
    engine::LogCapture log;
    // Car 9 is outside the one-car table, so the refusal writes the line under test. The newline
    // turns into a single question mark, which keeps the text on one log line.
    EXPECT_FALSE(ReadLeagueReward("car_9_\nFAKE LINE", LeagueRewardTables{{2}, 3}));
    EXPECT_TRUE(log.Contains("\"car_9_?FAKE LINE\""));
    EXPECT_FALSE(ReadLeagueReward("car_9_" + std::string(500, 'x'), LeagueRewardTables{{2}, 3}));
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_LT(log.Lines()[1].text.size(), 200u);
}

} // namespace
