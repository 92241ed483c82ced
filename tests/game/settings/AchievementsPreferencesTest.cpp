// The upgrade chain as the player earns it: links opening with the lifetime distance, claims that
// pay once, the per-kind totals gameplay reads, and records from older or damaged saves.
#include "game/online/SocialManager.h"
#include "game/settings/LevelPreferences.h"
#include "tests/game/settings/ProgressFixture.h"

#include <cmath>

namespace progress_tests {
namespace {

using quillory::AchievementSettings;
using quillory::AchievementState;
using quillory::AchievementType;

// Adds a snapshot of the chain's states to the shared fixture, so that a test can compare the
// whole chain in one check.
class AchievementsPreferencesTest : public ProgressFixture {
protected:
    std::vector<AchievementState> States() const {
        std::vector<AchievementState> states;
        for (const AchievementSettings& link : chain->achievementSettings) {
            states.push_back(link.state);
        }
        return states;
    }
};

// Claims links 0, 1 and 3 and leaves link 2 unlocked, so that totals, sounds, the record and the
// reports can each be checked for claimed and unclaimed links side by side.
TEST_F(AchievementsPreferencesTest, ClaimsPayOnceAndSumPerKind) {
    StartGame(
        ChainTable({Link("coinUpgrade", 0.1f, 100, "unlocked"), Link("coinUpgrade", 0.15f, 200, "unlocked"),
                    Link("fuelUpgrade", 0.5f, 300, "unlocked"), Link("unlockTurbo", 1.0f, 400, "unlocked")}));

    // A player's claims come frames apart, so each report's answer is in before the next claim.
    for (int position : {0, 1, 3}) {
        chain->ClaimCompletedAchievement(position);
        StepFrames(1);
    }
    // Links of one kind add up: 0.1 + 0.15 = 0.25.
    EXPECT_FLOAT_EQ(chain->GetAchievementValue(AchievementType::coinUpgrade), 0.25f);
    EXPECT_TRUE(chain->IsAchievementUnlocked(AchievementType::coinUpgrade));
    EXPECT_TRUE(chain->IsAchievementUnlocked(AchievementType::unlockTurbo));
    // An unclaimed link has no effect.
    EXPECT_EQ(chain->GetAchievementValue(AchievementType::fuelUpgrade), 0.0f);
    EXPECT_FALSE(chain->IsAchievementUnlocked(AchievementType::fuelUpgrade));
    // A coin drawn at 10 is worth 10 + ceiling(0.25 x 10).
    EXPECT_EQ(10 + static_cast<int>(std::ceil(chain->GetAchievementValue(AchievementType::coinUpgrade) * 10)),
              13);
    EXPECT_EQ(Played(MusicManager::SoundType::ClaimCoin), 3);

    // A second press of the same claim: no value twice, no sound, nothing reported twice.
    chain->ClaimCompletedAchievement(1);
    StepFrames(1);
    EXPECT_FLOAT_EQ(chain->GetAchievementValue(AchievementType::coinUpgrade), 0.25f);
    EXPECT_EQ(Played(MusicManager::SoundType::ClaimCoin), 3);
    // Three claims made three reports, and the repeated press of link 1 adds no fourth.
    EXPECT_EQ(services.ProgressReports().size(), 3u);

    // Every claim saved the chain into the record and reported it.
    EXPECT_EQ(hub->data.achievementsStates,
              (std::vector<AchievementState>{AchievementState::claimed, AchievementState::claimed,
                                             AchievementState::unlocked, AchievementState::claimed}));
    // Services know a link by its position: entry i of SocialManager::achievements belongs to link
    // i of the chain. Reordering one list without the other would report the wrong achievement.
    EXPECT_TRUE(services.IsCompleted(quillory::SocialManager::achievements[0]));
    EXPECT_TRUE(services.IsCompleted(quillory::SocialManager::achievements[1]));
    EXPECT_FALSE(services.IsCompleted(quillory::SocialManager::achievements[2]));
    EXPECT_TRUE(services.IsCompleted(quillory::SocialManager::achievements[3]));
}

TEST_F(AchievementsPreferencesTest, ClaimOutsideTheChainOnlyReports) {
    StartGame(ChainTable({Link("slowCops", 0.1f, 100, "unlocked"), Link("slowCops", 0.2f, 200, "unlocked")}));
    // A claimed link the services have not heard of yet (claimed on an earlier run).
    chain->achievementSettings[1].state = AchievementState::claimed;

    // The positions lie just before the chain, just past its two links and far beyond it. None may
    // change a state, a total or the sound count.
    for (int position : {-1, 2, 99}) {
        chain->ClaimCompletedAchievement(position);
    }
    EXPECT_EQ(States(),
              (std::vector<AchievementState>{AchievementState::unlocked, AchievementState::claimed}));
    EXPECT_EQ(chain->GetAchievementValue(AchievementType::slowCops), 0.0f);
    EXPECT_EQ(Played(MusicManager::SoundType::ClaimCoin), 0);
    // The test set this state on the chain only, so finding it in the record shows that a call
    // with a bad position still saves the chain.
    EXPECT_EQ(hub->data.achievementsStates[1], AchievementState::claimed);
    // Three calls leave a single report, for the claimed link 1. The unlocked link 0 is not
    // reported.
    ASSERT_EQ(services.ProgressReports().size(), 1u);
    EXPECT_EQ(services.ProgressReports()[0].achievement, quillory::SocialManager::achievements[1]);
}

TEST_F(AchievementsPreferencesTest, CheckAchievementsOpensOneLinkPerCall) {
    StartGame(ChainTable({Link("fuelUpgrade", 0.1f, 1000), Link("coinUpgrade", 0.1f, 3000),
                          Link("slowCops", 0.1f, 10000), Link("turboTime", 1.0f, 2000)}));
    // 5000 metres pass the thresholds 1000, 3000 and 2000 but not 10000, so links 0, 1 and 3 can
    // open.
    hub->data.totalMetersTraveled = 5000;

    std::vector<int> opened;
    // Each call opens at most one link and returns it, and a null pointer ends the loop once
    // nothing more can open.
    while (AchievementSettings* link = chain->CheckAchievements()) {
        opened.push_back(link->achiID);
        // Four links can open at most four times. A fifth result would mean that a link opens
        // again and again, and this check stops the endless loop.
        ASSERT_LE(opened.size(), 4u);
    }
    // A threshold not yet passed does not stop the walk: the later, lower one opens too.
    EXPECT_EQ(opened, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(chain->achievementSettings[2].state, AchievementState::locked);
    // The link in progress is the one still locked, even though the link after it is already open.
    EXPECT_EQ(chain->AchievementInProgress(), &chain->achievementSettings[2]);
    EXPECT_FALSE(chain->IsAllAchievementCompleted());
    // The previous link is the neighbour in chain order, whatever its state or threshold, and the
    // first link has none.
    EXPECT_EQ(chain->GetPrevious(chain->achievementSettings[2]), &chain->achievementSettings[1]);
    EXPECT_EQ(chain->GetPrevious(chain->achievementSettings[0]), nullptr);

    // Exactly 10000 metres is enough for link 2, so a threshold counts as passed when the distance
    // equals it.
    hub->data.totalMetersTraveled = 10000;
    // The test does not call CheckAchievements again after raising the distance, yet link 2 is
    // already part of this count.
    EXPECT_EQ(chain->GetNotClaimedCount(), 4);
    EXPECT_TRUE(chain->IsAllAchievementCompleted());
    EXPECT_EQ(chain->AchievementInProgress(), nullptr);
}

// One stored record and the states the chain must have after loading it. The name appears in the
// failure trace.
struct LoadCase {
    const char* name;
    std::vector<AchievementState> stored;
    std::vector<AchievementState> expected;
};

TEST_F(AchievementsPreferencesTest, LoadTakesStatesFromTheRecord) {
    using S = AchievementState;
    // Authored: the second link starts unlocked.
    StartGame(ChainTable({Link("coinUpgrade", 0.1f, 100), Link("coinUpgrade", 0.2f, 200, "unlocked"),
                          Link("fuelUpgrade", 0.3f, 300)}));
    // The record may be empty, shorter or longer than the chain, or hold a number that is no
    // state. An empty one differs from a short one: it leaves the authored states alone, while a
    // short one locks the links it lacks, even the second link authored as unlocked.
    const std::vector<LoadCase> cases = {
        {"a record that never stored the chain keeps the authored states",
         {},
         {S::locked, S::unlocked, S::locked}},
        {"a record from a shorter chain starts the new links locked",
         {S::claimed},
         {S::claimed, S::locked, S::locked}},
        {"a record from a longer chain is cut to the chain",
         {S::claimed, S::claimed, S::unlocked, S::claimed, S::claimed},
         {S::claimed, S::claimed, S::unlocked}},
        {"an unknown stored state counts as locked",
         {S::claimed, static_cast<S>(7), S::claimed},
         {S::claimed, S::locked, S::claimed}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (AchievementSettings& link : chain->achievementSettings) {
            // Puts the authored states back before each case, with the threshold of 200 marking
            // the second link. An empty record leaves the chain as it is, so states from an
            // earlier case would otherwise show through.
            link.state = link.unlockMeters == 200 ? S::unlocked : S::locked;
        }
        hub->data.achievementsStates = c.stored;
        chain->Load();
        EXPECT_EQ(States(), c.expected);
        // Loading must leave each link's achiID equal to its position, whatever the length of the
        // stored record.
        for (size_t i = 0; i < chain->achievementSettings.size(); ++i) {
            EXPECT_EQ(chain->achievementSettings[i].achiID, static_cast<int>(i));
        }
        // The cache follows the loaded states.
        float coins = 0.0f;
        float fuel = 0.0f;
        // Works out the expected totals from the claimed links alone. In the longer-chain case
        // both coin links count, 0.1 + 0.2 = 0.3, while the fuel link is only unlocked and gives
        // 0.
        for (const AchievementSettings& link : chain->achievementSettings) {
            if (link.state == S::claimed) {
                (link.type == AchievementType::coinUpgrade ? coins : fuel) += link.value;
            }
        }
        EXPECT_FLOAT_EQ(chain->GetAchievementValue(AchievementType::coinUpgrade), coins);
        EXPECT_FLOAT_EQ(chain->GetAchievementValue(AchievementType::fuelUpgrade), fuel);
        EXPECT_EQ(chain->IsAchievementUnlocked(AchievementType::fuelUpgrade), fuel > 0.0f);
        // Saving writes the repaired list back, so a record with one state or with five holds
        // three from then on.
        chain->Save();
        EXPECT_EQ(hub->data.achievementsStates, c.expected);
    }
}

TEST_F(AchievementsPreferencesTest, EasierObjectivesSetEveryMapsBonusPercent) {
    using S = AchievementState;
    StartGame(ChainTable({Link("paintRequirements", 10.0f, 100, "unlocked"),
                          Link("paintRequirements", 5.5f, 200, "unlocked"),
                          Link("coinUpgrade", 0.1f, 300, "claimed")}));
    // A reference, not a copy: the lambda below has to see the values that each claim or load
    // writes into the live maps.
    const std::vector<quillory::LevelSettings>& maps = hub->levelPreferences->levelSettings;
    ASSERT_FALSE(maps.empty());
    auto bonusPercents = [&] {
        std::vector<int> values;
        for (const quillory::LevelSettings& map : maps) {
            values.push_back(map.bonusPercent);
        }
        return values;
    };
    const size_t count = maps.size();
    // The coin link is claimed from the start but is of another kind, so it adds nothing to the
    // maps' bonus.
    EXPECT_EQ(bonusPercents(), std::vector<int>(count, 0));
    chain->ClaimCompletedAchievement(0);
    EXPECT_EQ(bonusPercents(), std::vector<int>(count, 10));
    chain->ClaimCompletedAchievement(1);
    EXPECT_EQ(bonusPercents(), std::vector<int>(count, 15)) << "the whole points of 15.5";

    // The load sets it from the record's claims, up and down.
    hub->data.achievementsStates = {S::claimed, S::unlocked, S::claimed};
    chain->Load();
    // The load replaces the percentage instead of adding to it: 15 falls to 10 when only the first
    // link is claimed, then to 0 when neither is.
    EXPECT_EQ(bonusPercents(), std::vector<int>(count, 10));
    hub->data.achievementsStates = {S::locked, S::locked, S::claimed};
    chain->Load();
    EXPECT_EQ(bonusPercents(), std::vector<int>(count, 0));
}

// With no chain stored yet, the authored states go into the record at the start. A link authored
// as claimed therefore has its effect without any claim.
TEST_F(AchievementsPreferencesTest, FirstRunStoresTheAuthoredStates) {
    StartGame(ChainTable({Link("coinUpgrade", 0.1f, 100, "claimed"), Link("fuelUpgrade", 0.2f, 200)}));
    EXPECT_EQ(hub->data.achievementsStates,
              (std::vector<AchievementState>{AchievementState::claimed, AchievementState::locked}));
    EXPECT_FLOAT_EQ(chain->GetAchievementValue(AchievementType::coinUpgrade), 0.1f);
}

TEST_F(AchievementsPreferencesTest, KindsBeyondTheCacheReadAsNothing) {
    StartGame(ChainTable({Link("coinUpgrade", 0.1f, 100, "claimed")}));
    // Kinds reach the lookup as plain numbers, so negative and oversized ones must give 0 and
    // locked rather than index outside the cache.
    for (int kind : {-1, 26, 27, 1000}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(chain->GetAchievementValue(static_cast<AchievementType>(kind)), 0.0f);
        EXPECT_FALSE(chain->IsAchievementUnlocked(static_cast<AchievementType>(kind)));
    }
}

// A kind with its value and the full text expected. The value is a fraction for some kinds and
// already a percentage or seconds for others.
struct RewardTextCase {
    AchievementType type;
    float value;
    const char* expected;
};

TEST(AchievementSettingsText, RewardStringByKindGroup) {
    // Supplies the texts for this test, so the result does not depend on the game's own
    // translations. The {0} is where the formatted value goes.
    ScopedTerms terms({{"ACHIEV - CANISTER SIZE", "Canisters {0}"},
                       {"ACHIEV - MAGNET PULL", "Magnet pull {0}"},
                       {"ACHIEV - EASIER OBJECTIVES", "Goals lowered by {0}"},
                       {"ACHIEV - SHORTER POLICE RADAR", "Shorter police radar"},
                       {"ACHIEV - TURBO POWER-UP", "Turbo power-up"},
                       {"ACHIEV - EXTRA TURBO TIME", "Turbo time {0}s"},
                       {"ACHIEV - SMALLER MICROMACHINE", "Micromachine {0} smaller"},
                       {"ACHIEV - MORE REVIVE FUEL", "Revive fuel {0}"}});
    // The kind decides how the value is written. 0.15 becomes +15%, while 2.0 for
    // paintRequirements is already in percent and becomes 2%. Turbo time keeps its decimals as
    // +1.5s, and policeTrigger and unlockTurbo show no number. Micromachine size and revive fuel
    // are percentages without a plus sign. Numbers that are no kind, count included, give
    // "undefined".
    const std::vector<RewardTextCase> cases = {
        {AchievementType::fuelUpgrade, 0.15f, "Canisters +15%"},
        {AchievementType::magnetSizeBonus, 0.5f, "Magnet pull +50%"},
        {AchievementType::paintRequirements, 2.0f, "Goals lowered by 2%"},
        {AchievementType::policeTrigger, 0.1f, "Shorter police radar"},
        {AchievementType::unlockTurbo, 1.0f, "Turbo power-up"},
        {AchievementType::turboTime, 1.5f, "Turbo time +1.5s"},
        {AchievementType::micromachineSizeBonus, 0.05f, "Micromachine 5% smaller"},
        {AchievementType::lastSaveFuelBonus, 0.3f, "Revive fuel 30%"},
        {AchievementType::count, 1.0f, "undefined"},
        {static_cast<AchievementType>(40), 1.0f, "undefined"},
    };
    for (const RewardTextCase& c : cases) {
        AchievementSettings link;
        link.type = c.type;
        link.value = c.value;
        EXPECT_EQ(link.GetRewardString(), c.expected) << "kind " << static_cast<int>(c.type);
    }
}

} // namespace
} // namespace progress_tests
