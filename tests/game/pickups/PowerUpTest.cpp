/*
 * Plays the pick-up rules on a loaded level, frame by frame, and checks what lies there, which
 * effects run and what the clocks read. The usual path is LoadLevel, unlocking, GeneratePowerUps,
 * a frame and then Run, after which StepSeconds moves lifetimes, effects and countdowns along
 * together. Effects start either through a lying pick-up's trigger or through CollectPowerUp,
 * whose float argument selects the type. Several tests overwrite clocks such as actualRespawnTime
 * to reach a moment without waiting for it, and pause through the static flags of
 * GameStateManager.
 */
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/modes/LocalMultiplayerController.h"
#include "game/pickups/PowerUpAura.h"
#include "game/settings/LocalMultiplayerSettings.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "tests/game/PickupFixture.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <set>

namespace {

using quillory::GameStateManager;
using quillory::PowerUp;
using quillory::PowerUpManager;
using quillory::PowerUpType;

constexpr int kFps = 60;

class PowerUpTest : public pickup_testing::PickupFixture {
protected:
    // Skips empty entries, since a slot can outlive the pick-up it referred to. The raw pointers
    // are good only until their objects are destroyed, so call this anew after stepping, or keep
    // an engine::Ref.
    std::vector<PowerUp*> Lying() const {
        std::vector<PowerUp*> lying;
        for (const auto& pu : powerUps->spawnedPowerUps) {
            if (pu) {
                lying.push_back(pu.Get());
            }
        }
        return lying;
    }
    void Collect(PowerUp* pu) { pu->OnTriggerEnter(PickupCollider("Player")); }
    // Rounds to the nearest frame: 5.1 s is 306 frames even if the float product falls slightly
    // short, where a plain cast would give 305.
    void StepSeconds(float seconds) { StepFrames(static_cast<int>(std::lround(seconds * kFps))); }
};

// The cases are limited by different things: eight allowed types stop at five, two unlocked types
// give two, seven of eight forbidden leave Invisible alone, and nothing unlocked leaves nothing.
TEST_F(PowerUpTest, UpToFiveDifferentAllowedPowerUpsLieAtATime) {
    struct Case {
        const char* name;
        std::vector<PowerUpType> unlocked;
        std::vector<PowerUpType> forbidden;
        size_t lying;
    };
    const std::vector<PowerUpType> all = {PowerUpType::CopFreezer,   PowerUpType::CopTime,
                                          PowerUpType::Micromachine, PowerUpType::BrushUP,
                                          PowerUpType::SuperSwitch,  PowerUpType::CashOMagnet,
                                          PowerUpType::Turbo,        PowerUpType::Invisible};
    for (const Case& c :
         {Case{"all unlocked", all, {}, 5},
          Case{"two unlocked", {PowerUpType::Turbo, PowerUpType::BrushUP}, {}, 2},
          Case{"all but one forbidden",
               all,
               {PowerUpType::CopFreezer, PowerUpType::CopTime, PowerUpType::Micromachine,
                PowerUpType::BrushUP, PowerUpType::SuperSwitch, PowerUpType::CashOMagnet, PowerUpType::Turbo},
               1},
          Case{"none unlocked", {}, {}, 0}}) {
        SCOPED_TRACE(c.name);
        LoadLevel();
        for (PowerUpType t : c.unlocked) {
            UnlockPowerUps({t});
        }
        collectables->level.forbiddenPowerUps = c.forbidden;
        collectables->GeneratePowerUps();
        StepFrames(1);
        const auto lying = Lying();
        EXPECT_EQ(lying.size(), c.lying);
        std::set<PowerUpType> types;
        for (PowerUp* pu : lying) {
            types.insert(pu->powerUpType);
            // The value carries the type's number as a float, the form CollectPowerUp takes;
            // Invisible carries 7.
            EXPECT_FLOAT_EQ(pu->value, static_cast<float>(static_cast<int>(pu->powerUpType)));
            EXPECT_TRUE(std::find(c.unlocked.begin(), c.unlocked.end(), pu->powerUpType) != c.unlocked.end());
        }
        EXPECT_EQ(types.size(), lying.size()) << "all of different types";
        EXPECT_EQ(engine::Object::FindObjectsOfType<PowerUp>().size(), c.lying) << "untyped places are gone";
        // Topping up again adds nothing once the allowed types lie.
        collectables->GeneratePowerUps();
        StepFrames(1);
        EXPECT_EQ(Lying().size(), c.lying);
    }
}

// The lifetime is ten seconds of running round. The 12 s before Run count for nothing, then 5 s
// run, 20 s are paused and 5.1 s run, so 10.1 counted seconds end it.
TEST_F(PowerUpTest, ALyingPowerUpExpiresOnlyWhileTheRoundRunsAndIsReplacedAfterTheCountdown) {
    LoadLevel();
    UnlockPowerUps({PowerUpType::Turbo});
    collectables->GeneratePowerUps();
    StepFrames(1);
    ASSERT_EQ(Lying().size(), 1u);
    engine::Ref<PowerUp> first = Lying()[0];

    StepSeconds(12);
    EXPECT_TRUE(first) << "its lifetime waits for the round to start";
    Run();
    StepSeconds(5);
    auto* ring = first->timerRenderer->material().get();
    EXPECT_NEAR(ring->GetFloat("_AlphaCutout"), 0.5f, 0.02f) << "the timer ring fills with the lifetime";
    GameStateManager::gamePaused = true;
    StepSeconds(20);
    EXPECT_TRUE(first) << "paused: it stands still";
    EXPECT_FALSE(powerUps->canSpawnNextPu);
    GameStateManager::gamePaused = false;
    StepSeconds(5.1f);
    EXPECT_FALSE(first) << "10 seconds of running round";
    EXPECT_TRUE(Lying().empty());
    EXPECT_TRUE(powerUps->canSpawnNextPu);
    EXPECT_NEAR(powerUps->actualRespawnTime, 15, 0.2f);
    // The countdown began about 0.1 s before the last step ended, so roughly 0.4 s remain after
    // this one and the next second carries it past zero.
    StepSeconds(14.5f);
    EXPECT_TRUE(Lying().empty());
    StepSeconds(1);
    ASSERT_EQ(Lying().size(), 1u) << "the countdown tops the pick-ups up";
    EXPECT_EQ(Lying()[0]->powerUpType, PowerUpType::Turbo);
}

// Two stages are told apart here: the trigger itself removes only the touched pick-up and sets a
// 10 s countdown, while the next frame clears the other four and sets it to 15 s.
TEST_F(PowerUpTest, CollectingStartsTheEffectClearsTheOthersAndTopsUpAfterItEnds) {
    LoadLevel();
    UnlockAllPowerUps();
    collectables->GeneratePowerUps();
    StepFrames(1);
    Run();
    ASSERT_EQ(Lying().size(), 5u);
    PowerUp* collected = Lying()[2];
    const PowerUpType type = collected->powerUpType;
    Collect(collected);
    EXPECT_EQ(powerUps->GetActivePowerUps().type, type);
    const float duration = powerUps->powerUpDurations[static_cast<size_t>(type)];
    EXPECT_FLOAT_EQ(powerUps->GetActivePowerUps().duration, duration);
    EXPECT_EQ(Lying().size(), 4u);
    EXPECT_NEAR(powerUps->actualRespawnTime, 10, 0.05f) << "collected: the shorter countdown";
    StepFrames(1);
    EXPECT_TRUE(Lying().empty()) << "an effect clears the lying pick-ups";
    EXPECT_TRUE(engine::Object::FindObjectsOfType<PowerUp>().empty());
    EXPECT_NEAR(powerUps->actualRespawnTime, 15, 0.05f);

    // The countdown places new ones while the effect runs; they vanish the next frame.
    powerUps->actualRespawnTime = 0.001f;
    StepFrames(1);
    EXPECT_FALSE(powerUps->canSpawnNextPu);
    EXPECT_FALSE(Lying().empty());
    StepFrames(1);
    EXPECT_TRUE(Lying().empty());
    EXPECT_TRUE(powerUps->canSpawnNextPu);
    EXPECT_NEAR(powerUps->actualRespawnTime, 15, 0.05f);

    // The countdown doesn't wait for the effect: it spends duration + 0.1 s here and 15 - duration
    // s below, 15.1 s in all, just past its end. This needs a duration below 15 s, or new pick-ups
    // would appear during the effect and be cleared.
    StepSeconds(duration + 0.1f);
    EXPECT_EQ(powerUps->GetActivePowerUps().type, PowerUpType::Count);
    EXPECT_EQ(powerUps->GetActivePowerUps().duration, 0);
    EXPECT_TRUE(Lying().empty());
    StepSeconds(15 - duration);
    EXPECT_EQ(Lying().size(), 5u) << "the countdown, unhindered now, tops them up again";
}

TEST_F(PowerUpTest, ASecondPickUpOfATypeKeepsTheEffectUntilItEnds) {
    LoadLevel();
    auto* police = engine::GameObject::Create("Police")->AddComponent<quillory::PathfindingCarFollow>();
    Run();
    powerUps->CollectPowerUp(0, -1);
    EXPECT_TRUE(police->isFrozen);
    StepSeconds(4);
    powerUps->CollectPowerUp(0.4f, -1);
    StepSeconds(4.5f);
    EXPECT_EQ(powerUps->activePowerUps.size(), 1u) << "the first ended";
    EXPECT_TRUE(police->isFrozen) << "the second still runs";
    StepSeconds(4);
    EXPECT_FALSE(police->isFrozen);
    EXPECT_TRUE(powerUps->activePowerUps.empty());
}

TEST_F(PowerUpTest, TheCarriedValueRoundsHalvesToEvenAndAnUnknownTypeStartsNothing) {
    LoadLevel();
    SetUpgrade(quillory::AchievementType::micromachineTime, 1.5f);
    struct Case {
        float value;
        PowerUpType type;
        float duration;
    };
    for (const Case& c : {Case{2.5f, PowerUpType::Micromachine, 11.5f},
                          Case{3.5f, PowerUpType::SuperSwitch, 12}, Case{7.4f, PowerUpType::Invisible, 8}}) {
        SCOPED_TRACE(c.value);
        powerUps->activePowerUps.clear();
        powerUps->CollectPowerUp(c.value, -1);
        ASSERT_EQ(powerUps->activePowerUps.size(), 1u);
        EXPECT_EQ(powerUps->activePowerUps[0].type, c.type);
        EXPECT_FLOAT_EQ(powerUps->activePowerUps[0].actualDuration, c.duration)
            << "plus the upgrade's extra time";
    }
    powerUps->activePowerUps.clear();
    for (float v : {8.0f, -1.0f, 100.0f}) {
        powerUps->CollectPowerUp(v, -1);
    }
    EXPECT_TRUE(powerUps->activePowerUps.empty());
}

// Sets the round flags by hand instead of calling Run, so the pause holds from the first frame.
// Both clocks must then keep exactly their values; once resumed, one second takes the effect from
// 6 to 5.
TEST_F(PowerUpTest, WhilePausedEffectsAndCountdownsStandStill) {
    LoadLevel();
    powerUps->CollectPowerUp(6, -1);
    powerUps->canSpawnNextPu = true;
    powerUps->actualRespawnTime = 3;
    GameStateManager::gameStarted = true;
    GameStateManager::gamePaused = true;
    StepSeconds(10);
    EXPECT_FLOAT_EQ(powerUps->activePowerUps[0].actualDuration, 6);
    EXPECT_FLOAT_EQ(powerUps->actualRespawnTime, 3);
    GameStateManager::gamePaused = false;
    StepSeconds(1);
    EXPECT_NEAR(powerUps->activePowerUps[0].actualDuration, 5, 0.05f);
}

// The pulse is written into the shared material, so its alpha outlives the pick-up. Unless it goes
// back to 1, the next user of that material would start out faded.
TEST_F(PowerUpTest, TheAuraPulsesAndItsMaterialIsWholeAgainWhenThePickUpGoes) {
    LoadLevel();
    UnlockPowerUps({PowerUpType::Turbo});
    collectables->GeneratePowerUps();
    StepFrames(1);
    ASSERT_EQ(Lying().size(), 1u);
    PowerUp* pu = Lying()[0];
    quillory::PowerUpAura* aura = pu->powerUpAura.Get();
    ASSERT_NE(aura, nullptr);
    auto material = aura->renderer->sharedMaterial();
    EXPECT_EQ(material->name, "PowerUpAuraTurbo");
    // Starts the pulse at a known phase. After 0.5 s of the one-second cycle, alpha and scale
    // stand halfway between their bounds; after 0.6 s more the clock has wrapped from 1.1 to about
    // 0.1.
    aura->actualTime = 0;
    StepSeconds(0.5f);
    EXPECT_NEAR(material->color().a, aura->minAlpha + (aura->maxAlpha - aura->minAlpha) * 0.5f, 0.02f);
    const engine::Vector3 scale = aura->transform->localScale();
    EXPECT_NEAR(scale.x, aura->minScale + (aura->maxScale - aura->minScale) * 0.5f, 0.05f);
    EXPECT_NEAR(scale.z, aura->minYScale + (aura->maxYScale - aura->minYScale) * 0.5f, 0.05f);
    StepSeconds(0.6f);
    EXPECT_LT(aura->actualTime, 0.2f) << "a saw tooth of one second";
    engine::Object::Destroy(pu->gameObject);
    StepFrames(1);
    EXPECT_FLOAT_EQ(material->color().a, 1);
}

// The four chosen types are two per team: Turbo and BrushUP for team 1, Count and Invisible for
// team 2. Count fills a slot without a power-up, so team 2 gets one pick-up even with two
// positions, while team 1 is limited by the positions given.
TEST_F(PowerUpTest, TeamPlacementPlacesOnePowerUpPerChosenTypeThatHasAPosition) {
    auto* mpObject =
        R"({"name": "LocalMultiplayerSettings", "components": [{"type": "LocalMultiplayerSettings",
        "puRespawnTime": 5}]})";
    LoadLevel({}, mpObject);
    // What a lobby would have left: the teams' power-ups.
    auto* carrier = quillory::LocalMultiplayerSettings::Instance();
    ASSERT_NE(carrier, nullptr);
    carrier->SetPowerUps({quillory::PowerUpType::Turbo, quillory::PowerUpType::BrushUP,
                          quillory::PowerUpType::Count, quillory::PowerUpType::Invisible});
    engine::Object::Destroy(controller);
    auto* match =
        engine::GameObject::Find("GameController")->AddComponent<quillory::LocalMultiplayerController>();
    StepFrames(1);
    // The match holds the round until its countdown ends; here it runs at once.
    Run();
    struct Case {
        int team;
        std::vector<engine::Vector2> positions;
        size_t placed;
    };
    for (const Case& c :
         {Case{1, {{5, 5}}, 1}, Case{1, {{5, 5}, {9, 9}}, 2}, Case{1, {}, 0}, Case{2, {{5, 5}, {9, 9}}, 1}}) {
        SCOPED_TRACE(c.team);
        // Destroyed at once and not at the end of the frame, because the next request follows
        // without a frame in between and must not meet leftovers.
        for (auto& pu : collectables->powerUpMPList) {
            if (pu) {
                engine::Object::DestroyImmediate(pu->gameObject);
            }
        }
        collectables->powerUpMPList.clear();
        powerUps->spawnedPowerUps.clear();
        match->RequestGeneratePowerups(c.team, 0, c.positions);
        EXPECT_EQ(Live(collectables->powerUpMPList).size(), c.placed);
        for (quillory::Collectable* pu : Live(collectables->powerUpMPList)) {
            auto* p = static_cast<PowerUp*>(pu);
            EXPECT_EQ(p->team, c.team);
            EXPECT_TRUE(p->isFrozen) << "team pick-ups never expire";
            EXPECT_FALSE(p->timerRenderer->gameObject->activeSelf()) << "no timer ring";
            // Comparing two booleans checks both directions: team 2 must look grey and team 1 must
            // not. A missing icon material counts as not grey.
            const bool grey = c.team == 2;
            const auto icon = p->spriteRenderer->sharedMaterial();
            EXPECT_EQ(icon && icon->name == "PowerUpIconGrey", grey);
            EXPECT_EQ(p->powerUpAura->renderer->sharedMaterial()->name == "PowerUpAuraGrey", grey);
        }
    }
    // The respawn clock places for each team that has none of its power-ups lying.
    for (auto& pu : collectables->powerUpMPList) {
        engine::Object::DestroyImmediate(pu->gameObject);
    }
    collectables->powerUpMPList.clear();
    powerUps->spawnedPowerUps.clear();
    // Shorter than one frame, so the clock runs out at once. Two pick-ups for team 1 and one for
    // team 2 make three, and the clock restarts from the 5 given as puRespawnTime above.
    powerUps->actualMPRespawnTime = 0.01f;
    StepFrames(2);
    EXPECT_EQ(Live(collectables->powerUpMPList).size(), 3u);
    EXPECT_NEAR(powerUps->actualMPRespawnTime, 5, 0.05f);
    StepSeconds(5.1f);
    EXPECT_EQ(Live(collectables->powerUpMPList).size(), 3u) << "both teams still have theirs lying";
}

// HeapAllocations is a running total, so the difference over 60 frames is what counts. The frames
// stepped before each first reading keep the one-off allocations of placing and starting out of
// the measured stretch.
TEST_F(PowerUpTest, LyingPickUpsRunningEffectsAndCountdownsAllocateNothingPerFrame) {
    LoadLevel();
    UnlockAllPowerUps();
    collectables->level.coinsCount = 10;
    collectables->GenerateCollectables();
    Run();
    StepFrames(30);
    ASSERT_FALSE(Lying().empty());
    uint64_t before = testing_support::HeapAllocations();
    StepFrames(60);
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u) << "pick-ups lying, timers and auras running";

    powerUps->CollectPowerUp(6, -1);
    powerUps->CollectPowerUp(3, -1);
    StepFrames(2);
    before = testing_support::HeapAllocations();
    StepFrames(60);
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u) << "effects and the respawn countdown running";
}

} // namespace
