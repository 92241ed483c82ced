/*
 * Checks how pick-ups are placed, valued, collected and removed. The first suite uses a controller
 * that records each payment in a list, so a test can place items, feed colliders to OnTriggerEnter
 * and compare the lists. The second suite runs real rounds, where the same pick-ups pass through
 * the round controller and the hub's record. Objects are destroyed at the end of a frame, so tests
 * step one frame before they expect an item to be gone. Lists hold references that turn null on
 * destruction, and Live filters those out.
 */
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/modes/GameController.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "tests/game/PickupFixture.h"
#include "tests/game/modes/LevelFixture.h"

#include <cmath>

namespace {

using pickup_testing::LevelLayout;
using quillory::Collectable;
using quillory::CollectableManager;
using quillory::Collectables;

class CollectableTest : public pickup_testing::PickupFixture {
protected:
    // Gives null when the template is missing or has no Collectable, after a failure that does not
    // stop the test. The value is set after the object is made, so it replaces the one from the
    // template.
    Collectable* Spawn(const std::string& templateName, float value, engine::Vector3 at = {10, 0, 10}) {
        engine::GameObject* go = engine::Object::Instantiate(templateName, at, engine::Quaternion::identity);
        EXPECT_NE(go, nullptr);
        auto* c = go ? go->GetComponent<Collectable>() : nullptr;
        if (c) {
            c->SetValue(value);
        }
        return c;
    }
};

TEST_F(CollectableTest, PickUpsLieOnlyOnFreeGroundInsideTheMargin) {
    LoadLevel();
    collectables->level.coinsCount = 20;
    collectables->level.fuelCanistersCount = 6;
    collectables->GenerateCollectables();
    const auto coins = Live(collectables->coinList);
    const auto fuel = Live(collectables->fuelList);
    // The level's counts are requests, not promises, since a try can end on blocked ground; hence
    // the upper limits below. This lower limit makes sure the position checks in the loop have
    // something to look at.
    ASSERT_GT(coins.size(), 10u) << "the east half is free";
    EXPECT_LE(coins.size(), 20u);
    EXPECT_LE(fuel.size(), 6u);
    EXPECT_EQ(Live(collectables->blueprintList).size(), 1u);
    engine::GameObject* spawned = engine::GameObject::Find("SpawnedObjects");
    ASSERT_NE(spawned, nullptr);
    for (const auto& list : {coins, fuel}) {
        for (Collectable* c : list) {
            const engine::Vector3 p = c->transform->position();
            // Only x has a lower limit set by the block, which fills the west side; z is limited
            // by the margin at both ends. The 1e-4 allows for float rounding.
            EXPECT_GE(p.x, 3.0f - 1e-4f) << "clear of the block by the clearance radius";
            EXPECT_LE(p.x, 27.0f + 1e-4f);
            EXPECT_LE(std::fabs(p.z), 27.0f + 1e-4f);
            EXPECT_EQ(p.y, 0.0f);
            EXPECT_EQ(c->transform->parent(), spawned->transform);
        }
    }
}

TEST_F(CollectableTest, AGroundWithoutFreeSpotOrWithoutRoomPlacesNothingAndSaysWhy) {
    struct Case {
        const char* name;
        LevelLayout layout;
        const char* logged; // nullptr: nothing to report, the tries simply fail
    };
    // Each layout breaks one condition only. The block here spans x from -40 to 40 and so covers
    // the whole area, while the others leave the block out, so that it cannot be the reason why
    // nothing is placed.
    LevelLayout covered;
    covered.blockMinX = -40;
    covered.blockMaxX = 40;
    LevelLayout untagged;
    untagged.withBlock = false;
    untagged.groundTagged = false;
    LevelLayout tiny;
    tiny.withBlock = false;
    // Half-size 2 less a margin of 3 is -1, so there is no range left to draw a position from.
    tiny.halfSize = 2;
    LevelLayout noCamera;
    noCamera.withMaskCamera = false;
    for (const Case& c : {Case{"every ray hits a building", covered, nullptr},
                          Case{"the ground is not tagged", untagged, nullptr},
                          Case{"the area is smaller than the margin", tiny,
                               "collectable area is empty (half-size 2 with a margin of 3 for \"Coin\")"},
                          Case{"no mask camera", noCamera, "no mask camera"}}) {
        SCOPED_TRACE(c.name);
        // The lines of earlier cases have to go, because the check below counts exactly one report
        // for this case.
        logLines.clear();
        LoadLevel(c.layout);
        // With every power-up unlocked, an empty list of spawned ones can only come from the
        // ground and not from a lock.
        UnlockAllPowerUps();
        collectables->level.coinsCount = 10;
        collectables->level.fuelCanistersCount = 3;
        collectables->GenerateCollectables();
        StepFrames(1);
        EXPECT_TRUE(Live(collectables->coinList).empty());
        EXPECT_TRUE(Live(collectables->fuelList).empty());
        EXPECT_TRUE(Live(collectables->blueprintList).empty());
        EXPECT_TRUE(powerUps->spawnedPowerUps.empty());
        // Searches the whole scene, so it also catches a pick-up that was created but never
        // entered in a list.
        EXPECT_TRUE(engine::Object::FindObjectsOfType<Collectable>().empty());
        if (c.logged) {
            // Coins, fuel cans and blueprints all run into the same problem in one call, yet the
            // manager must write a single line and not one for each kind or each try.
            EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                                    [](const std::string& line) {
                                        return line.find("CollectableManager") != std::string::npos;
                                    }),
                      1)
                << "reported once";
            EXPECT_TRUE(Logged(c.logged));
            EXPECT_TRUE(Logged("CollectableManager on 'GameController'"));
        }
    }
}

TEST_F(CollectableTest, CoinsAndFuelCansAreValuedByTheMapAndTheUpgrades) {
    LoadLevel();
    SetUpgrade(quillory::AchievementType::coinUpgrade, 0.5f);
    SetUpgrade(quillory::AchievementType::fuelUpgrade, 0.25f);
    collectables->level.coinsCount = 8;
    // The upper end is exclusive, so a draw from 3 to 4 can only give 3 and the result does not
    // depend on chance. The upgrade adds 3 x 0.5 = 1.5, rounded up to 2, which makes 5.
    collectables->level.coinsMin = 3;
    collectables->level.coinsMax = 4; // never drawn
    collectables->level.fuelCanistersCount = 3;
    // The fuel upgrade of 0.25 adds a quarter: 20 + 5 = 25.
    collectables->level.fuelCanisterValue = 20;
    collectables->GenerateCollectables();
    ASSERT_FALSE(Live(collectables->coinList).empty());
    for (Collectable* coin : Live(collectables->coinList)) {
        EXPECT_EQ(coin->value, 5) << "3 + ceiling(1.5)";
    }
    ASSERT_FALSE(Live(collectables->fuelList).empty());
    for (Collectable* can : Live(collectables->fuelList)) {
        EXPECT_FLOAT_EQ(can->value, 25);
    }
    EXPECT_FLOAT_EQ(Live(collectables->blueprintList)[0]->value, 1) << "the template's own value";
}

TEST_F(CollectableTest, APlayerPickUpColliderPaysOnceByKindAndTheOthersPayNothing) {
    LoadLevel();
    struct Case {
        const char* templateName;
        float value;
        const char* tag;
        int layer;
        bool pays;
    };
    // Tag and layer must both fit. "Player" on layer 0 fails by its layer, "Enemy" and "Civil" on
    // layer 9 by their tags.
    const Case cases[] = {
        {"Coin", 7.9f, "Player", 9, true},  {"Fuel", 20, "Player", 9, true},
        {"Fuel", 20, "P1", 9, true},        {"Fuel", 20, "P3", 9, true},
        {"Blueprint", 1.9f, "P4", 9, true}, {"Coin", 5, "Player", 0, false},
        {"Coin", 5, "Enemy", 9, false},     {"Fuel", 20, "Civil", 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.templateName) + " by " + c.tag + " on layer " + std::to_string(c.layer));
        controller->Clear();
        Collectable* pickup = Spawn(c.templateName, c.value);
        ASSERT_NE(pickup, nullptr);
        // A reference that reads as null once the object is destroyed. The raw pointer would
        // dangle after the frame below and could not be tested.
        engine::Ref<Collectable> alive = pickup;
        engine::Collider* car = PickupCollider(c.tag, c.layer);
        // Touching twice in the same frame is the point: a collected item still exists until the
        // frame ends, so the second contact reaches it and must not pay again.
        pickup->OnTriggerEnter(car);
        pickup->OnTriggerEnter(car);
        const size_t paid =
            controller->coins.size() + controller->fuel.size() + controller->blueprints.size();
        EXPECT_EQ(paid, c.pays ? 1u : 0u);
        StepFrames(1);
        EXPECT_EQ(alive.Get() == nullptr, c.pays) << "a paid pick-up is gone, another stays";
        if (!c.pays) {
            // An unpaid pick-up stays in the scene, so it is removed by hand to keep the cases
            // apart. The frame at the end of the loop carries out the removal.
            engine::Object::Destroy(pickup->gameObject);
        }
        engine::Object::Destroy(car->gameObject);
        StepFrames(1);
    }
}

TEST_F(CollectableTest, PaymentsCarryTheValueAndThePlayerOfTheTag) {
    LoadLevel();
    Spawn("Coin", 7.9f)->OnTriggerEnter(PickupCollider("Player"));
    Spawn("Blueprint", 1.9f)->OnTriggerEnter(PickupCollider("Player"));
    for (const char* tag : {"Player", "P1", "P2", "P3", "P4"}) {
        Spawn("Fuel", 25)->OnTriggerEnter(PickupCollider(tag));
    }
    // Coins are paid as whole numbers with the fraction cut off, so 7.9 becomes 7 and not 8. A
    // blueprint's 1.9 reaches the controller unchanged.
    EXPECT_EQ(controller->coins, std::vector<int>{7});
    EXPECT_EQ(controller->blueprints, std::vector<float>{1.9f});
    std::vector<int> ids;
    for (const auto& [value, id] : controller->fuel) {
        EXPECT_FLOAT_EQ(value, 25);
        ids.push_back(id);
    }
    // "Player" and "P1" are the same player, so 33 comes twice; "P2" to "P4" follow as 34 to 36.
    EXPECT_EQ(ids, (std::vector<int>{33, 33, 34, 35, 36}));
}

TEST_F(CollectableTest, APickUpThatShouldNotRewardVanishesWithoutPaying) {
    LoadLevel();
    Collectable* coin = Spawn("Coin", 9);
    coin->shouldReward = false;
    engine::Ref<Collectable> alive = coin;
    coin->OnTriggerEnter(PickupCollider("Player"));
    // The item goes although nothing was paid, so removal must not depend on the reward.
    StepFrames(1);
    EXPECT_TRUE(controller->coins.empty());
    EXPECT_EQ(alive.Get(), nullptr);
}

TEST_F(CollectableTest, ACarDrivingThroughACoinPicksItUpByRealContacts) {
    LoadLevel();
    Collectable* coin = Spawn("Coin", 4, {10, 0, 0});
    engine::Ref<Collectable> alive = coin;
    auto* car = engine::GameObject::Create("Car");
    car->tag = "Player";
    car->layer = Collectable::PICKUP_LAYER;
    car->transform->SetPosition({10, 1, -8});
    auto* body = car->AddComponent<engine::Rigidbody>();
    // Without gravity the car keeps its height of 1 and its straight path. It covers the 8 units
    // to the coin at 12 units per second in about 0.67 s, a little less because of its radius.
    body->useGravity = false;
    car->AddComponent<engine::SphereCollider>()->radius = 0.8f;
    body->velocity = engine::Vector3(0, 0, 12);
    ASSERT_TRUE(StepUntil([&] { return alive.Get() == nullptr; }, 120));
    EXPECT_EQ(controller->coins, std::vector<int>{4});
}

TEST_F(CollectableTest, TeamMatchPositionsAreHundredthsAndARemovalFindsItsPickUp) {
    LoadLevel();
    controller->multiplayer = true;
    collectables->level.coinsMin = 2;
    collectables->level.coinsMax = 3;
    const std::vector<engine::Vector2> positions = collectables->GenerateCollectablePositions(12);
    ASSERT_FALSE(positions.empty());
    for (const engine::Vector2& p : positions) {
        EXPECT_NEAR(p.x * 100, std::round(p.x * 100), 1e-3);
        EXPECT_NEAR(p.y * 100, std::round(p.y * 100), 1e-3);
        // Rounding to hundredths can move a position slightly below the limit of 3, so the check
        // allows one hundredth.
        EXPECT_GE(p.x, 3 - 0.01f);
    }
    collectables->GenerateMP(Collectables::coin, {{12.34f, -3.21f}, {15, 15}, {16, -15}});
    ASSERT_EQ(Live(collectables->coinMPList).size(), 3u);

    quillory::CollectableRemovalTable miss;
    miss.type = Collectables::coin;
    // Off by 0.02 on x, more than the half hundredth allowed, so this request must find nothing.
    miss.position = {12.36f, -3.21f};
    collectables->EventHandler(CollectableManager::REQUEST_DESTROY_COLLECTABLE, &miss, 0);
    collectables->EventHandler(CollectableManager::REQUEST_DESTROY_COLLECTABLE, nullptr, 0);
    quillory::CollectableRemovalTable hit = miss;
    // Off by 0.004 on both axes, which would match the first coin. It is sent with a different
    // event code first, so only the code can be why the coin stays.
    hit.position = {12.344f, -3.206f};
    collectables->EventHandler(7, &hit, 0);
    StepFrames(1);
    EXPECT_EQ(Live(collectables->coinMPList).size(), 3u) << "no match, no table, another code";

    // A destroyed entry met on the way is dropped, and the walk goes on to the match.
    engine::Object::DestroyImmediate(collectables->coinMPList[1]->gameObject);
    quillory::CollectableRemovalTable far;
    far.type = Collectables::coin;
    far.position = {16, -15};
    collectables->EventHandler(CollectableManager::REQUEST_DESTROY_COLLECTABLE, &far, 0);
    // Three entries less the destroyed one and the matched one at (16, -15) leave the coin at
    // (12.34, -3.21). Stopping at the dead entry would have left the match in the list.
    EXPECT_EQ(collectables->coinMPList.size(), 1u);
    hit.position = {12.344f, -3.206f};
    collectables->EventHandler(CollectableManager::REQUEST_DESTROY_COLLECTABLE, &hit, 0);
    EXPECT_TRUE(collectables->coinMPList.empty()) << "within half a hundredth on both axes";
    StepFrames(1);
    EXPECT_TRUE(engine::Object::FindObjectsOfType<Collectable>().empty());
}

TEST_F(CollectableTest, ATeamMatchPickUpLeavesItsListWhenCollected) {
    LoadLevel();
    controller->multiplayer = true;
    collectables->GenerateMP(Collectables::fuel, {{5, 5}, {8, 8}});
    ASSERT_EQ(collectables->fuelMPList.size(), 2u);
    collectables->fuelMPList[0]->OnTriggerEnter(PickupCollider("P2"));
    // The entry goes during the contact itself, without a frame in between, and the can at (8, 8)
    // stays listed.
    EXPECT_EQ(collectables->fuelMPList.size(), 1u);
    ASSERT_EQ(controller->fuel.size(), 1u);
    EXPECT_EQ(controller->fuel[0].second, 34);
}

} // namespace

namespace round_tests {
namespace {

// Keeps the list's order and skips references whose object is gone. The result holds plain
// pointers, so it is good only until the next destruction; ask again after stepping.
std::vector<quillory::Collectable*> Live(const std::vector<engine::Ref<quillory::Collectable>>& list) {
    std::vector<quillory::Collectable*> live;
    for (const auto& c : list) {
        if (c) {
            live.push_back(c.Get());
        }
    }
    return live;
}

class CollectableRoundTest : public LevelFixture {
protected:
    // The test level with a mask camera and the collectable manager beside the round controller.
    void EnterLevelWithPickups() {
        // Copied before the level loads, because the managers create their objects from these
        // templates by name during the set-up.
        for (const char* file : {"templates/Coin.json", "templates/Fuel.json", "templates/Blueprint.json",
                                 "templates/PowerUp.json", "templates/PowerUpManager.json"}) {
            std::filesystem::create_directories((AssetsDir() / file).parent_path());
            std::filesystem::copy_file(std::filesystem::path(QUILLORY_ASSETS_DIR) / file, AssetsDir() / file,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        StartHub();
        // The ground box is 1 high with its centre at y = -0.5, so its top lies at y = 0, where
        // pick-ups are placed.
        WriteScene("Level_Test", R"({"objects": [
            {"name": "LEVEL_Test", "children": [
                {"name": "Ground", "tag": "Ground", "transform": {"position": [0, -0.5, 0]},
                 "components": [{"type": "BoxCollider", "size": [600, 1, 600]}]}]},
            {"name": "MaskCamera", "transform": {"position": [0, 40, 0], "rotation": [90, 0, 0]},
             "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 40},
                            {"type": "MaskCamera", "gridSize": 64}]},
            {"name": "GameController", "tag": "GameController",
             "components": [{"type": "GameController"}, {"type": "GameControllerManager"},
                            {"type": "CollectableManager"}]}]})");
        // Cleared so that the wait below ends only when the new level has set its own GUI; one
        // left from before would satisfy it at once, with the level not yet loaded.
        quillory::GuiManager::SetGui(nullptr);
        quillory::UiLoader::Instance()->LoadLevel();
        ASSERT_TRUE(StepUntil([] { return quillory::GuiManager::Gui() != nullptr; }, 30));
        controller = quillory::GameController::Instance();
        ASSERT_NE(controller, nullptr);
        car = controller->CarScript();
    }
};

TEST_F(CollectableRoundTest, ARoundIsSetUpWithItsPickUpsAndThePowerUpManagerAndTheCarKnowsThem) {
    EnterLevelWithPickups();
    ASSERT_NE(car, nullptr);
    auto* manager = quillory::CollectableManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(quillory::PowerUpManager::Instance(), nullptr) << "made from its template";
    EXPECT_EQ(Live(manager->blueprintList).size(), 1u)
        << "the test maps have no coins or fuel, and one blueprint";
    ASSERT_EQ(car->allCollectables.size(), 1u);
    // Compares the object and not just the count: the car must know the very blueprint that the
    // manager placed.
    EXPECT_EQ(car->allCollectables[0].Get(), Live(manager->blueprintList)[0]);
}

TEST_F(CollectableRoundTest, TheRoundsCleanUpHidesThePoliceThePowerUpsFound) {
    EnterLevelWithPickups();
    auto* police = engine::GameObject::Create("Police")->AddComponent<quillory::PathfindingCarFollow>();
    StartRound();
    quillory::PowerUpManager::Instance()->CollectPowerUp(0, -1);
    // Shows that the power-up did reach this car. Without that, the last check would say nothing
    // about cleaning up the police that a power-up had found.
    EXPECT_TRUE(police->isFrozen);
    controller->SetGameOver(false);
    controller->EndCleanup();
    EXPECT_FALSE(police->gameObject->activeSelf());
}

TEST_F(CollectableRoundTest, ACoinAndABlueprintPickedUpInARoundAreKeptForTheAfterRoundScreens) {
    // This test enters the plain level, not the one with a collectable manager, so it brings the
    // two templates it needs itself.
    for (const char* file : {"templates/Coin.json", "templates/Blueprint.json"}) {
        std::filesystem::copy_file(std::filesystem::path(QUILLORY_ASSETS_DIR) / file, AssetsDir() / file,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    EnterLevel();
    StartRound();
    const int coinsBefore = hub->data.coins;
    const int blueprintsBefore = hub->data.blueprints;
    // Collects by calling the contact handler directly, with a new collector object on each call.
    // The local car hides the fixture's member of that name, so the player's real car is not
    // involved.
    auto pickUp = [](const char* name, float value) {
        engine::GameObject* go = engine::Object::Instantiate(name, {20, 0, 20}, engine::Quaternion::identity);
        ASSERT_NE(go, nullptr);
        auto* c = go->GetComponent<Collectable>();
        c->SetValue(value);
        auto* car = engine::GameObject::Create("Pickup");
        car->tag = "Player";
        car->layer = Collectable::PICKUP_LAYER;
        c->OnTriggerEnter(car->AddComponent<engine::SphereCollider>());
    };
    pickUp("Coin", 12);
    pickUp("Blueprint", 2);
    EXPECT_EQ(controller->CoinsCollected(), 12);
    EXPECT_EQ(controller->BlueprintsCollected, 2);
    controller->SetGameOver(false);
    // The round's end hands them to the after-round screens, which pay them into the record as the
    // player taps through (GUIGameTest follows that part); nothing is paid before.
    EXPECT_TRUE(StepUntil([&] { return quillory::GameStateManager::gamePaused; }, 600));
    EXPECT_EQ(static_cast<int>(hub->data.coins), coinsBefore);
    EXPECT_EQ(static_cast<int>(hub->data.blueprints), blueprintsBefore);
    // Reaching the pause must not use up the round's total, since the screens that follow still
    // have to pay it out.
    EXPECT_EQ(controller->CoinsCollected(), 12);
}

} // namespace
} // namespace round_tests
