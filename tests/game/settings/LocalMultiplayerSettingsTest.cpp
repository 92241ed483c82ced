/*
 * Loads the authored settings object into a scene and checks its starting values, its split of
 * power-up slots by team, and its win counters. Each test gets the object through LoadCarrier and
 * then works on that one instance, so changes made early in a test are still there later in it.
 */
#include "game/settings/LocalMultiplayerSettings.h"

#include "engine/core/GameObject.h"
#include "game/core/PowerUpType.h"
#include "tests/game/GameFixture.h"
#include "tests/support/AuthoredScene.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace {

using quillory::LocalMultiplayerSettings;
using quillory::PowerUpType;

// The carrier as the shipped start-up scene authors it.
class LocalMultiplayerSettingsTest : public testing_support::GameFixture {
protected:
    // A failed EXPECT_TRUE does not stop the helper, so it can return null; callers assert on the
    // pointer before using it.
    LocalMultiplayerSettings* LoadCarrier() {
        nlohmann::json object = testing_support::AuthoredObject("LocalMultiplayerSettings");
        EXPECT_TRUE(LoadSceneJson("Loader", nlohmann::json{{"objects", {object}}}.dump()));
        StepFrames(1);
        return LocalMultiplayerSettings::Instance();
    }
};

TEST_F(LocalMultiplayerSettingsTest, TheStartUpSceneHoldsOneCarrierForTheWholeRun) {
    LocalMultiplayerSettings* carrier = LoadCarrier();
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->gameTime, 300.0f);
    EXPECT_EQ(carrier->puRespawnTime, 20.0f);
    EXPECT_EQ(carrier->reviveFriendMinPrice, 5);
    EXPECT_EQ(carrier->reviveFriendMaxPrice, 100);
    EXPECT_EQ(carrier->reviveYourMinPrice, 10);
    EXPECT_EQ(carrier->reviveYourMaxPrice, 200);
    EXPECT_GT(carrier->levelSettings.coinsCount, 0);
    EXPECT_GT(carrier->levelSettings.fuelCanistersCount, 0);
    EXPECT_EQ(carrier->GetControllerMode(), quillory::ControllerMode::Keyboard);
    EXPECT_FALSE(carrier->ReturningFromAfterscreen);
    // The win is scored before the second load, so the count of 1 afterwards shows that the data
    // survived along with the pointer.
    carrier->IncreaseGrayWins();
    ASSERT_TRUE(LoadSceneJson("MP_01", R"({"objects": [{"name": "City"}]})"));
    StepFrames(1);
    EXPECT_EQ(LocalMultiplayerSettings::Instance(), carrier) << "kept across loads";
    EXPECT_EQ(carrier->GrayTeamWins(), 1);
}

TEST_F(LocalMultiplayerSettingsTest, ATeamsPowerUpsAreItsTwoSlotsWithoutTheEmptyOnes) {
    using P = PowerUpType;
    struct Case {
        std::array<P, 4> slots;
        int team;
        std::vector<P> expected;
    };
    // Slots 0 and 1 go to team 1, slots 2 and 3 to the other team, and P::Count marks an empty
    // slot. In the third case team 1 has Count and Turbo, which leaves just Turbo.
    const Case cases[] = {
        {{P::CopFreezer, P::Micromachine, P::Count, P::Count}, 1, {P::CopFreezer, P::Micromachine}},
        {{P::CopFreezer, P::Micromachine, P::Count, P::Count}, 2, {}},
        {{P::Count, P::Turbo, P::Invisible, P::Count}, 1, {P::Turbo}},
        {{P::Count, P::Turbo, P::Invisible, P::BrushUP}, 2, {P::Invisible, P::BrushUP}},
        // Any team other than the colour one has the grey team's slots.
        {{P::Count, P::Turbo, P::Invisible, P::BrushUP}, 0, {P::Invisible, P::BrushUP}},
    };
    LocalMultiplayerSettings* carrier = LoadCarrier();
    ASSERT_NE(carrier, nullptr);
    EXPECT_TRUE(carrier->GetTeamPowerups(1).empty()) << "nothing chosen before a lobby";
    // The carrier is shared by the cases, so SetPowerUps has to replace the earlier slots
    // completely.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.team);
        carrier->SetPowerUps(c.slots);
        EXPECT_EQ(carrier->GetTeamPowerups(c.team), c.expected);
    }
}

TEST_F(LocalMultiplayerSettingsTest, WinsCountOneGroupOfPlayersAndGamesTheWholeRun) {
    LocalMultiplayerSettings* carrier = LoadCarrier();
    ASSERT_NE(carrier, nullptr);
    // Matches 0 and 1 go to colour and match 2 to grey, giving 2 and 1. Games reach 3 here and 4
    // with the draw, which adds no win.
    for (int match = 0; match < 3; ++match) {
        if (match < 2) {
            carrier->IncreaseColorWins();
        } else {
            carrier->IncreaseGrayWins();
        }
        carrier->IncreaseGamesPlayed();
    }
    carrier->IncreaseGamesPlayed(); // a draw
    EXPECT_EQ(carrier->ColorTeamWins(), 2);
    EXPECT_EQ(carrier->GrayTeamWins(), 1);
    // The reset clears both win counts but must leave the number of games alone.
    carrier->ResetWins();
    EXPECT_EQ(carrier->ColorTeamWins(), 0);
    EXPECT_EQ(carrier->GrayTeamWins(), 0);
    EXPECT_EQ(carrier->GamesPlayed(), 4) << "only grows";
}

} // namespace
