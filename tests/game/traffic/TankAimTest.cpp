// What the shipped tank's turret picks among the shipped police and route cars around it.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/navigation/NavigationSystem.h"
#include "game/car/Car.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "game/traffic/RouteController.h"
#include "game/traffic/WaypointCarFollow.h"
#include "tests/game/traffic/TrafficFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::GameObject;
using engine::Vector3;
using quillory::PathfindingCarFollow;
using quillory::VehicleType;
using quillory::WaypointCarFollow;

// The shipped tank at the origin, made before any police car as a round makes it, on a floor with
// a navigation mesh and a route spawner with no route of its own.
class TankAimTest : public traffic_testing::TrafficFixture {
protected:
    // The navigation system is made here, so it already exists when Build adds the surface to the
    // scene.
    TankAimTest() { navigation = std::make_unique<engine::NavigationSystem>(Engine()); }
    ~TankAimTest() override { navigation.reset(); }

    // Call it first in a test: route and tank are null until it runs. It returns void because the
    // ASSERT macros need that.
    void Build() {
        LoadLevel({});
        auto* surface = GameObject::Create("Ground")->AddComponent<engine::NavMeshSurface>();
        surface->cellSize = 0.25f;
        surface->boxes.push_back({{0, -0.5f, 0}, {80, 1, 80}, engine::NavMeshAreas::Walkable});
        route = GameObject::Create("Route")->AddComponent<quillory::RouteController>();
        GameObject* go =
            engine::Object::Instantiate("Carb_Titan_01", {0, 0.1f, 0}, engine::Quaternion::identity);
        ASSERT_NE(go, nullptr);
        tank = go->GetComponent<quillory::Car>();
        // The checks below read what the tank has set up by the end of its first frame.
        StepFrames(1);
        ASSERT_TRUE(tank->tankUpdate);
        ASSERT_NE(tank->turretTransform, nullptr);
    }

    // The type is set after Instantiate returns, so it is in place before the next frame picks a
    // target. The name is what Target reports.
    PathfindingCarFollow* Police(const std::string& name, Vector3 at, VehicleType type) {
        GameObject* go = engine::Object::Instantiate("Police_Car", at, engine::Quaternion::identity);
        EXPECT_NE(go, nullptr);
        go->name = name;
        auto* police = go->GetComponent<PathfindingCarFollow>();
        police->vehicleType = type;
        return police;
    }

    // No route spawns cars here, so the car is put into the controller's list by hand. The order
    // of the calls becomes the order of the list, which decides between two unpainted cars.
    WaypointCarFollow* RouteCar(const std::string& name, Vector3 at, bool painted) {
        GameObject* go = engine::Object::Instantiate("Civil_Sedan", at, engine::Quaternion::identity);
        EXPECT_NE(go, nullptr);
        go->name = name;
        auto* car = go->GetComponent<WaypointCarFollow>();
        car->SetParticlesFriendlyFlag(painted);
        route->spawnedCars.emplace_back(car);
        return car;
    }

    // Each call moves the game on by one frame, so that the turret chooses again after a freeze or
    // unfreeze.
    std::string Target() {
        StepFrames(1);
        engine::Transform* t = tank->transformToLookAt.Get();
        return t ? t->gameObject->name : "<none>";
    }

    std::unique_ptr<engine::NavigationSystem> navigation;
    quillory::RouteController* route = nullptr;
    quillory::Car* tank = nullptr;
};

TEST_F(TankAimTest, PoliceThatAppearAfterTheTankAreKnownToItsTurret) {
    Build();
    EXPECT_TRUE(tank->allPoliceCars.empty());
    Police("A", {30, 0, 0}, VehicleType::Police1);
    Police("B", {0, 0, 30}, VehicleType::Police2);
    // No frame runs between the spawns and this check, so the cars must have joined the tank's
    // list while they were instantiated.
    EXPECT_EQ(tank->allPoliceCars.size(), 2u);
}

TEST_F(TankAimTest, TheTurretPrefersTheHighestTypeOfUnfrozenPoliceThenTheLastUnpaintedRouteCarNear) {
    Build();
    PathfindingCarFollow* low = Police("Police1 at 10", {10, 0, 0}, VehicleType::Police1);
    PathfindingCarFollow* high = Police("Police3 at 15", {0, 0, 15}, VehicleType::Police3);
    PathfindingCarFollow* tie = Police("Police3 at 12", {0, 0, -12}, VehicleType::Police3);
    PathfindingCarFollow* frozen = Police("Police3 frozen at 5", {-5, 0, 0}, VehicleType::Police3);
    // This car stays unfrozen to the end, yet the lower Police1 at 10 is picked over it. The reach
    // for police therefore ends somewhere between 15 and 22.
    Police("Police3 at 22", {-22, 0, 0}, VehicleType::Police3);
    RouteCar("unpainted at 20", {14, 0, 14}, false);
    RouteCar("unpainted at 24", {-17, 0, 17}, false);
    RouteCar("painted at 10", {7, 0, -7}, true);
    // Added last, it would win among the unpainted cars if distance did not rule it out: it stands
    // about 30.02 away, against 24.04 for (-17, 0, 17).
    RouteCar("unpainted at 30", {-30, 0, -1}, false);
    frozen->Freeze();

    // The rival at 12 is nearer but was made later, so order settles a tie and distance does not.
    EXPECT_EQ(Target(), "Police3 at 15") << "the first of the highest type, the frozen one left alone";
    high->Freeze();
    EXPECT_EQ(Target(), "Police3 at 12");
    tie->Freeze();
    EXPECT_EQ(Target(), "Police1 at 10");
    low->Freeze();
    EXPECT_EQ(Target(), "unpainted at 24") << "no police: the last unpainted route car within 25 units";
    low->Unfreeze();
    EXPECT_EQ(Target(), "Police1 at 10") << "police before traffic";
}

} // namespace
