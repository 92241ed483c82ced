/*
 * Builds cars from JSON templates with round numbers, switches power-ups on and off on them, and
 * compares scale, colliders, speeds, fuel, layers and fade with values worked out from those
 * numbers. A test loads the level first and then makes its car, which copies the template's
 * values. Most effects are called directly on the car, while one test goes through the power-up
 * manager and its timer. Ending an effect is checked as closely as starting it, because the car
 * has to get its creation values back.
 */
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/car/Car.h"
#include "game/utility/FollowTransform.h"
#include "tests/game/PickupFixture.h"
#include "tests/support/allocations/HeapAllocations.h"

#include <cmath>
#include <string>

namespace {

using engine::Vector3;
using quillory::AchievementType;
using quillory::Car;

constexpr int kFps = 60;

// Makes the JSON for one object with a box collider. The extra text is pasted in right after the
// name, so it has to bring its own leading comma, as in the tag arguments further down.
std::string Box(const std::string& name, Vector3 size, Vector3 center, const std::string& extra = "",
                bool trigger = false) {
    auto v = [](Vector3 p) {
        return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + "]";
    };
    return R"({"name": ")" + name + R"(")" + extra +
           R"(, "components": [{"type": "BoxCollider", "isTrigger": )" + (trigger ? "true" : "false") +
           R"(, "center": )" + v(center) + R"(, "size": )" + v(size) + "}]}";
}

// The mesh hangs below a Pivot child, not on the body itself, because Shows judges a body by
// whether its first child is active.
std::string Body(const std::string& name) {
    return R"({"name": ")" + name + R"(", "children": [{"name": "Pivot", "children": [{"name": ")" + name +
           R"(Mesh", "components": [{"type": "MeshFilter", "mesh": "Box"}, {"type": "MeshRenderer", "materials": ["CoinGold"]}]}]}]})";
}

// A car template with every part the effects touch: bodies, colliders, particles parent and a
// magnet glow (it emits nothing, so frames of the magnet stay free of particle storage).
std::string CarTemplate(const std::string& name, float maxSpeed, float speedWhenSteering, float fuelCapacity,
                        const std::string& switchBodies, Vector3 colliderSize = {2, 1, 3}) {
    // Object references are written as paths that start with the car's own name, so the name has
    // to be repeated in each of them. switchBodies is pasted between the brackets as it is; an
    // empty string gives an empty list. The sizes here are the base for the expected values below:
    // a body of 2 x 1 x 3, a front collider centred 1.5 ahead, a brush of 4 x 4.
    return R"({"objects": [{"name": ")" + name + R"(", "tag": "Player", "components": [
        {"type": "Car", "maxSpeed": )" +
           std::to_string(maxSpeed) + R"(, "speedWhenSteering": )" + std::to_string(speedWhenSteering) +
           R"(, "fuelCapacity": )" + std::to_string(fuelCapacity) + R"(, "power": 150,
         "myGraphicsParent": ")" +
           name + R"(/Graphics", "copGraphicsParent": ")" + name + R"(/Cop", "particlesParent": ")" + name +
           R"(/Particles",
         "carsGraphicsParent": [)" +
           switchBodies + R"(],
         "myCollider": ")" +
           name + R"(", "myFrontCollider": ")" + name + R"(/FrontCollider", "myObjectCollider": ")" + name +
           R"(/ObjectCollider", "myCollectableCollider": ")" + name + R"(/Pickup", "magnetParticles": ")" +
           name + R"(/Particles/Magnet", "brushSize": [4, 4]},
        {"type": "Rigidbody", "useGravity": false, "constraints": 84},
        {"type": "BoxCollider", "center": [0, 0.6, 0], "size": [)" +
           std::to_string(colliderSize.x) + ", " + std::to_string(colliderSize.y) + ", " +
           std::to_string(colliderSize.z) + R"(]}],
      "children": [)" +
           Body("Graphics") + ", " + Body("Cop") + ", " + Body("SwitchA") + ", " + Body("SwitchT") +
           R"(, {"name": "Particles", "children": [{"name": "Magnet", "components": [{"type": "ParticleSystem", "emission": {"enabled": false, "rateOverTime": 0}}]}]}, )" +
           Box("FrontCollider", {1.8f, 1, 0.6f}, {0, 0.5f, 1.5f}) + ", " +
           Box("ObjectCollider", {2.2f, 1.2f, 3.2f}, {0, 0.6f, 0}, R"(, "tag": "ObjectCollider")", true) +
           ", " + Box("Pickup", {2, 2, 3}, {0, 1, 0}, R"(, "tag": "Player", "layer": 9)", true) + "]}]}";
}

class CarPowerUpsTest : public pickup_testing::PickupFixture {
protected:
    // Two further cars whose templates the effects read: the first supplies the numbers for Cop
    // Time, the second those for the Super Switch. Their speeds and tanks differ from the test
    // car's 20, 10 and 100, so a value taken from the wrong car shows.
    CarPowerUpsTest() {
        WriteTemplate("Car_09_Celerator", CarTemplate("Car_09_Celerator", 40, 30, 200, ""));
        WriteTemplate("Car_Titan_03", CarTemplate("Car_Titan_03", 12, 8, 300, "", {3, 2, 4}));
    }

    // Templates are read once per run, so each kind of test car has its own name.
    Car* MakeCar(const std::string& switchBodies = "", const std::string& name = "Car_Test_01") {
        WriteTemplate(name, CarTemplate(name, 20, 10, 100, switchBodies));
        // EXPECT does not stop the function, so a template that fails to load is reported here and
        // the caller gets null.
        engine::GameObject* go =
            engine::Object::Instantiate(name, {0, 0.1f, 0}, engine::Quaternion::identity);
        EXPECT_NE(go, nullptr);
        StepFrames(1);
        return go ? go->GetComponent<Car>() : nullptr;
    }
    static Vector3 Size(const engine::Ref<engine::BoxCollider>& c) { return c->size; }
    static Vector3 Center(const engine::Ref<engine::BoxCollider>& c) { return c->center; }
    static Vector3 BodyScale(Car* car) { return car->myGraphicsParent->localScale(); }
    static bool Shows(const engine::Ref<engine::Transform>& body) {
        return body->childCount() > 0 && (*body->begin())->gameObject->activeSelf();
    }
};

// Compares axis by axis with a tolerance, since the scaled sizes are products of floats that need
// not match to the last bit.
void ExpectVec(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(CarPowerUpsTest, MicromachineShrinksTheLookMoreThanTheCollidersAndSpeedsUpUntilItEnds) {
    LoadLevel();
    // The bonus is in place before the effect starts. With 0.1 the body shrinks to 0.4 while the
    // colliders go to 0.6.
    SetUpgrade(AchievementType::micromachineSizeBonus, 0.1f);
    Car* car = MakeCar();
    car->ActivateMicromachine();
    ExpectVec(BodyScale(car), {0.4f, 0.4f, 0.4f});
    ExpectVec(Size(car->myCollider), Vector3(2, 1, 3) * 0.6f);
    ExpectVec(Size(car->myCollectableCollider), Vector3(2, 2, 3) * 0.6f);
    // The front collider's centre moves back from 1.5 to 0.6 x 1.5 x 0.75 = 0.675 but keeps its
    // height of 0.5. Its size shrinks in width and height only; the depth stays 0.6.
    ExpectVec(Center(car->myFrontCollider), {0, 0.5f, 0.6f * 1.5f * 0.75f});
    ExpectVec(Size(car->myFrontCollider), {1.8f * 0.6f, 0.6f, 0.6f});
    EXPECT_FLOAT_EQ(car->maxSpeed, 24);
    EXPECT_FLOAT_EQ(car->speedWhenSteering, 12);

    car->DeactivateMicromachine();
    EXPECT_FALSE(car->micromachineActive);
    ExpectVec(BodyScale(car), {1, 1, 1});
    ExpectVec(Size(car->myCollider), {2, 1, 3});
    ExpectVec(Size(car->myCollectableCollider), {2, 2, 3});
    ExpectVec(Center(car->myFrontCollider), {0, 0.5f, 1.5f});
    EXPECT_FLOAT_EQ(car->maxSpeed, 20);
    EXPECT_FLOAT_EQ(car->speedWhenSteering, 10);
}

TEST_F(CarPowerUpsTest, BrushUpGrowsTheCarAndItsBrushAndPutsBothBack) {
    LoadLevel();
    SetUpgrade(AchievementType::brushUPSizeBonus, 0.5f);
    Car* car = MakeCar();
    car->ActivateBrushUp();
    ExpectVec(BodyScale(car), {2, 2, 2});
    EXPECT_FLOAT_EQ(car->brushSize.x, 10) << "2.5 times";
    // The main collider grows in width and length but keeps its height of 1, whereas the object
    // collider below doubles on all three axes.
    ExpectVec(Size(car->myCollider), {4, 1, 6});
    ExpectVec(Size(car->myObjectCollider), Vector3(2.2f, 1.2f, 3.2f) * 2);
    car->DeactivateBrushUp();
    ExpectVec(BodyScale(car), {1, 1, 1});
    EXPECT_FLOAT_EQ(car->brushSize.x, 4);
    ExpectVec(Size(car->myCollider), {2, 1, 3});
    ExpectVec(Size(car->myObjectCollider), {2.2f, 1.2f, 3.2f});
}

TEST_F(CarPowerUpsTest, OverlappingEffectsReturnTheScaleOnlyWithTheLastAndTheSpeedsAlways) {
    LoadLevel();
    Car* car = MakeCar();
    car->ActivateMicromachine();
    car->ActivateBrushUp();
    // The combined scale is recorded, not spelled out: what counts is that ending one effect
    // leaves it alone while the other still runs.
    const Vector3 scaled = BodyScale(car);
    const Vector3 collider = Size(car->myCollider);
    car->DeactivateBrushUp();
    EXPECT_FLOAT_EQ(car->brushSize.x, 4) << "the brush is reset at once";
    ExpectVec(BodyScale(car), scaled);
    ExpectVec(Size(car->myCollider), collider);
    car->DeactivateMicromachine();
    ExpectVec(BodyScale(car), {1, 1, 1});
    ExpectVec(Size(car->myCollider), {2, 1, 3});

    car->ActivateMicromachine();
    car->ActivateTurbo();
    // The speed factors multiply: 20 x 1.2 x 1.5 = 36.
    EXPECT_FLOAT_EQ(car->maxSpeed, 20 * 1.2f * 1.5f);
    EXPECT_TRUE(car->isInvincible);
    car->DeactivateTurbo();
    // Ending an effect writes the speed back outright; it does not divide its own factor out, so
    // 36 becomes 20 and not 24.
    EXPECT_FLOAT_EQ(car->maxSpeed, 20) << "the creation value, without the Micromachine's factor";
    EXPECT_FALSE(car->isInvincible);
    EXPECT_TRUE(car->micromachineActive);
}

TEST_F(CarPowerUpsTest, CopTimeLooksAndDrivesLikeThePoliceCarAndKeepsTheFuelShare) {
    LoadLevel();
    Car* car = MakeCar();
    car->currentFuel = 50;
    // The template already has the tag ObjectCollider. Changing it first makes the last check
    // prove that the end of Cop Time sets the tag.
    car->myObjectCollider->gameObject->tag = "EnemyTeamObjectCollider";
    car->ActivateCopTime();
    EXPECT_TRUE(car->copTimeActive);
    EXPECT_FLOAT_EQ(car->maxSpeed, 40);
    EXPECT_FLOAT_EQ(car->fuelCapacity, 200);
    // Fuel is carried over as a share of the tank: 50 of 100 becomes 100 of 200, and on the way
    // back 100 of 200 becomes 50 of 100.
    EXPECT_FLOAT_EQ(car->currentFuel, 100) << "half a tank stays half a tank";
    ExpectVec(Center(car->myCollider), {0, 0.6f, 0.1f});
    // These sizes are the effect's own. The police car's template has the same 2 x 1 x 3 box as
    // the test car, so they can't have come from there.
    ExpectVec(Size(car->myCollider), {1.48f, 1.1f, 3.49f});
    ExpectVec(Size(car->myFrontCollider), {1.42f, 1, 0.6f});
    EXPECT_TRUE(Shows(car->copGraphicsParent));
    EXPECT_FALSE(Shows(car->myGraphicsParent));
    EXPECT_EQ(car->currentGraphicsParent, car->copGraphicsParent.Get());
    EXPECT_TRUE(engine::GameObject::Find("Car_09_Celerator") == nullptr) << "the template is read, not kept";

    car->DeactivateCopTime();
    EXPECT_FLOAT_EQ(car->maxSpeed, 20);
    EXPECT_FLOAT_EQ(car->fuelCapacity, 100);
    EXPECT_FLOAT_EQ(car->currentFuel, 50);
    ExpectVec(Center(car->myCollider), {0, 0.6f, 0});
    ExpectVec(Size(car->myCollider), {2, 1, 3});
    ExpectVec(Center(car->myFrontCollider), {0, 0.5f, 1.5f});
    EXPECT_TRUE(Shows(car->myGraphicsParent));
    EXPECT_FALSE(Shows(car->copGraphicsParent));
    EXPECT_EQ(car->myObjectCollider->gameObject->tag, "ObjectCollider") << "a colour-team car";
}

TEST_F(CarPowerUpsTest, SuperSwitchWithoutBodiesSkipsTheDrawAndATitanBodyMakesATankForAWhile) {
    LoadLevel();
    Car* plain = MakeCar();
    plain->ActivateSuperSwitch();
    EXPECT_TRUE(plain->superSwitchActive);
    EXPECT_FLOAT_EQ(plain->maxSpeed, 20) << "nothing to switch to";
    EXPECT_TRUE(Shows(plain->myGraphicsParent));
    plain->DeactivateSuperSwitch();
    EXPECT_FALSE(plain->superSwitchActive);
    engine::Object::Destroy(plain->gameObject);

    // A list with one entry leaves the draw no choice, so the result is the same on each run. The
    // body is a child of this car, while the driving values come from the template named beside
    // it.
    Car* car = MakeCar(R"({"carGraphics": "Car_Switch_02/SwitchT", "carResourceName": "Car_Titan_03"})",
                       "Car_Switch_02");
    ASSERT_EQ(car->carsGraphicsParent.size(), 1u);
    car->currentFuel = 25;
    car->ActivateSuperSwitch();
    EXPECT_FLOAT_EQ(car->maxSpeed, 12);
    // A quarter of a tank stays a quarter: 25 of 100 becomes 75 of 300.
    EXPECT_FLOAT_EQ(car->currentFuel, 75);
    EXPECT_TRUE(Shows(car->carsGraphicsParent[0].carGraphics));
    EXPECT_FALSE(Shows(car->myGraphicsParent));
    // Here the collider does follow the other car's template, unlike in Cop Time.
    ExpectVec(Size(car->myCollider), {3, 2, 4});
    EXPECT_TRUE(car->tankUpdate);
    EXPECT_EQ(car->hitsToZeroHealth, 100);
    car->DeactivateSuperSwitch();
    EXPECT_FALSE(car->tankUpdate);
    EXPECT_EQ(car->hitsToZeroHealth, 50);
    // One hit's share of the health again: 1 / 50 = 0.02.
    EXPECT_FLOAT_EQ(car->damageStep, 0.02f);
    EXPECT_FLOAT_EQ(car->maxSpeed, 20);
    EXPECT_FLOAT_EQ(car->currentFuel, 25);
    ExpectVec(Size(car->myCollider), {2, 1, 3});
    EXPECT_TRUE(Shows(car->myGraphicsParent));
}

TEST_F(CarPowerUpsTest, InvisibilityPassesThroughOnItsLayerAndFadesTheBodyBothWays) {
    LoadLevel();
    Car* car = MakeCar();
    // The lambda reads nothing until it is called, so the check for an empty list on the next line
    // still comes before front().
    auto alpha = [car] { return car->myCachedRenderers.front()->material()->GetFloat("_Alpha"); };
    ASSERT_FALSE(car->myCachedRenderers.empty());
    EXPECT_FLOAT_EQ(alpha(), 1);
    car->ActivateInvisibility();
    EXPECT_EQ(car->gameObject->layer, Car::INVISIBLE_LAYER);
    EXPECT_EQ(car->myFrontCollider->gameObject->layer, Car::INVISIBLE_LAYER);
    EXPECT_TRUE(car->isInvincible);
    // Layer and invincibility change at once, but the fade takes time. Thirteen frames are 0.217
    // s, just short of its end, and fifteen are 0.25 s, just past it.
    StepFrames(13);
    EXPECT_GT(alpha(), 0.3f);
    StepFrames(2);
    EXPECT_NEAR(alpha(), 0.3f, 0.051f) << "about 0.23 seconds";
    StepFrames(30);
    EXPECT_NEAR(alpha(), 0.3f, 0.051f);
    car->DeactivateInvisibility();
    EXPECT_EQ(car->gameObject->layer, 0);
    EXPECT_EQ(car->myFrontCollider->gameObject->layer, 0);
    EXPECT_FALSE(car->isInvincible);
    StepFrames(15);
    EXPECT_FLOAT_EQ(alpha(), 1);
}

TEST_F(CarPowerUpsTest, TheMagnetPullsNearPickUpsOnlyWhileItRuns) {
    LoadLevel();
    Car* car = MakeCar();
    auto* nearCoin = engine::Object::Instantiate("Coin", {10, 0, 0}, engine::Quaternion::identity)
                         ->GetComponent<quillory::Collectable>();
    auto* farCoin = engine::Object::Instantiate("Coin", {0, 0, 20}, engine::Quaternion::identity)
                        ->GetComponent<quillory::Collectable>();
    // The magnet pulls from this list, so a coin that is not handed over here would stay where it
    // is.
    car->CacheAllCollectables({nearCoin, farCoin});
    car->EnableCashOMagnet();
    StepFrames(1);
    // One frame at 60 per second moves the coin 10 x 8 / 60 = 1.33 units, from 10 to about 8.67.
    EXPECT_NEAR(nearCoin->transform->position().x, 10 - 10 * 8.0f / kFps, 0.05f);
    EXPECT_FLOAT_EQ(farCoin->transform->position().z, 20) << "beyond 15 units";
    // Set while the magnet is running: the reach is worked out anew as it pulls, so the coin at 20
    // comes into range without a restart.
    SetUpgrade(AchievementType::magnetSizeBonus, 2);
    StepFrames(1);
    EXPECT_LT(farCoin->transform->position().z, 20) << "21 units with the upgrade";
    car->DisableCashOMagnet();
    const Vector3 stopped = nearCoin->transform->position();
    StepFrames(5);
    ExpectVec(nearCoin->transform->position(), stopped);
    // The coin is destroyed while the car's list still refers to it, so the magnet has to pass
    // over the dead entry and go on pulling the near one.
    engine::Object::Destroy(farCoin->gameObject);
    car->EnableCashOMagnet();
    StepFrames(2);
    EXPECT_LT(nearCoin->transform->position().x, stopped.x) << "a collected pick-up is skipped";
}

TEST_F(CarPowerUpsTest, TheMagnetsGlowLeavesTheCarOnceAndTrailsIt) {
    LoadLevel();
    Car* car = MakeCar();
    engine::Transform* glow = car->magnetParticles->transform;
    ASSERT_TRUE(glow->IsChildOf(car->transform));
    car->EnableCashOMagnet();
    // Starting the magnet takes the glow out of the car's hierarchy. As a child it would move
    // rigidly with the car and could not trail behind.
    EXPECT_FALSE(glow->IsChildOf(car->transform));
    EXPECT_TRUE(car->magnetParticles->emission.enabled);
    auto* follow = glow->gameObject->GetComponent<quillory::FollowTransform>();
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->target.Get(), car->transform);

    // It lags behind a car that jumps away, and catches up.
    car->transform->SetPosition({8, 0.1f, 0});
    StepFrames(1);
    // After one frame the glow has covered most of the 8 units but not all of them. A rigid
    // follower would fail the upper bound, a slow one the lower.
    EXPECT_GT(glow->position().x, 5.5f);
    EXPECT_LT(glow->position().x, 7.9f);
    StepFrames(10);
    EXPECT_NEAR(glow->position().x, 8, 0.01f);

    // Started again it keeps the one follower it has.
    car->DisableCashOMagnet();
    EXPECT_FALSE(car->magnetParticles->emission.enabled);
    car->EnableCashOMagnet();
    // The glow was already detached by the first start; a second follower would be one more
    // component moving the same transform.
    EXPECT_EQ(glow->gameObject->GetComponents<quillory::FollowTransform>().size(), 1u);
}

TEST_F(CarPowerUpsTest, AFrozenTeamCarCoastsToAStandAndDrivesOnWhenThawed) {
    LoadLevel();
    Car* car = MakeCar();
    // Given before the freeze, so the 1 expected after the thaw is the driver's own input coming
    // back and not a default.
    car->targetAccelerate = 1;
    car->ActivateFreeze();
    StepFrames(60);
    EXPECT_LT(car->maxSpeed, 20 * 0.5f);
    EXPECT_LT(car->targetAccelerate, 0.5f);
    car->DeactivateFreeze();
    EXPECT_FLOAT_EQ(car->maxSpeed, 20);
    EXPECT_FLOAT_EQ(car->speedWhenSteering, 10);
    // Speeds and throttle are read without a frame in between: they fall off while frozen but
    // return in one go.
    EXPECT_FLOAT_EQ(car->targetAccelerate, 1);
}

TEST_F(CarPowerUpsTest, ThePowerUpManagerStartsAndEndsTheEffectOnThePlayersCar) {
    LoadLevel();
    Car* car = MakeCar();
    // The manager has to know the car before the pick-up, as this is where the effect is applied.
    powerUps->playerCar = car;
    Run();
    powerUps->CollectPowerUp(2, -1);
    EXPECT_TRUE(car->micromachineActive);
    // Ten seconds plus two frames, 602 in all, so that a timer of ten seconds has surely run out
    // by the check.
    StepFrames(10 * kFps + 2);
    EXPECT_FALSE(car->micromachineActive);
    ExpectVec(BodyScale(car), {1, 1, 1});
}

TEST_F(CarPowerUpsTest, TheMagnetAndTheFadeAllocateNothingPerFrame) {
    // Nothing touches the car here: contacts are the physics' own business.
    pickup_testing::LevelLayout open;
    open.withBlock = false;
    LoadLevel(open);
    Car* car = MakeCar();
    car->transform->SetPosition({-15, 0.1f, -15});
    std::vector<quillory::Collectable*> coins;
    for (int i = 0; i < 8; ++i) {
        // Eight steps of 0.785 radians, about 45 degrees, make a full ring around the car. Its
        // radius of 14 lies within the magnet's reach of 15.
        const float angle = static_cast<float>(i) * 0.785f;
        coins.push_back(
            engine::Object::Instantiate("Coin", {-15 + 14 * std::cos(angle), 0, -15 + 14 * std::sin(angle)},
                                        engine::Quaternion::identity)
                ->GetComponent<quillory::Collectable>());
    }
    // About 49 units away from the car, so the branch for coins out of reach is measured too.
    coins.push_back(engine::Object::Instantiate("Coin", {20, 0, 20}, engine::Quaternion::identity)
                        ->GetComponent<quillory::Collectable>());
    car->CacheAllCollectables(coins);
    car->EnableCashOMagnet();
    // The fade lasts about 0.23 s, roughly 14 frames. The two warm-up frames and the seven
    // measured ones therefore all fall inside it.
    car->ActivateInvisibility();
    // The engine's list of moved transforms grows to its size in the first frames.
    StepFrames(2);
    const uint64_t before = testing_support::HeapAllocations();
    StepFrames(7);
    EXPECT_EQ(testing_support::HeapAllocations() - before, 0u);
    // Proof that the measured frames did real work. At 8/60 of the remaining distance per frame,
    // nine frames leave 14 x 0.867^9, or about 3.9 units, between the bounds of 3 and 6.
    EXPECT_LT((coins[0]->transform->position() - car->transform->position()).magnitude(), 6) << "pulled";
    EXPECT_GT((coins[0]->transform->position() - car->transform->position()).magnitude(), 3)
        << "not yet touching";
}

} // namespace
