/*
 * Exercises the graph of waypoints that cars follow: drawing a successor, running along the curve
 * to it, picking a route's start and dropping links that cannot be driven when a level loads. Each
 * test builds a small graph with LoadLevel and fetches its parts by object name. A waypoint keeps
 * its successors and their curve handles in two parallel lists, so one index serves both, and
 * several tests guard that pairing.
 */
#include "game/city/Waypoint.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "tests/game/traffic/TrafficFixture.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using engine::Vector3;
using quillory::Waypoint;
using quillory::WaypointRoute;
using traffic_testing::RouteObject;
using traffic_testing::WaypointObject;

// Names must be unique within a test's level, as comparisons with W("A") compare the component's
// address. Null comes back when the object or its Waypoint is absent.
Waypoint* W(const std::string& name) {
    engine::GameObject* go = engine::GameObject::Find(name);
    return go ? go->GetComponent<Waypoint>() : nullptr;
}

class WaypointTest : public traffic_testing::TrafficFixture {};

TEST_F(WaypointTest, SuccessorsAreDrawnAmongThoseNotExcludedWithTheirOwnHandleIndex) {
    LoadLevel({WaypointObject("Hub", {0, 3, 0}, {"A", "B", "C"}, {{5, 0, 0}, {0, 0, 5}, {-5, 0, 0}}),
               WaypointObject("A", {10, 0, 0}, {}, {}), WaypointObject("B", {0, 0, 10}, {}, {}),
               WaypointObject("C", {-10, 0, 0}, {}, {})});
    Waypoint* hub = W("Hub");
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->GetPosition(), Vector3(0, 0, 0)) << "driving happens on the ground";

    std::set<std::string> seen;
    // With even draws the chance that 200 of them miss one of three successors is about 3 *
    // (2/3)^200, which is practically nil.
    for (int i = 0; i < 200; ++i) {
        // No valid slot, so GetNextWaypoint has to write the index before it can be used to look
        // into nextWaypoints.
        int index = -1;
        Waypoint* next = hub->GetNextWaypoint(index, nullptr);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(hub->nextWaypoints[static_cast<size_t>(index)].Get(), next);
        seen.insert(next->gameObject->name);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"A", "B", "C"}));

    const std::vector<engine::Ref<Waypoint>> excludeA = {W("A")};
    for (int i = 0; i < 50; ++i) {
        int index = -1;
        Waypoint* next = hub->GetNextWaypoint(index, &excludeA);
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next, W("A"));
        // With A left out, B is first among the rest but must still report 1, and C must report 2.
        // A place among the rest would pick the wrong handle.
        EXPECT_EQ(index, next == W("B") ? 1 : 2)
            << "the index is the successor's own, not its place among the rest";
    }
    const std::vector<engine::Ref<Waypoint>> all = {W("C"), W("A"), W("B")};
    int index = -1;
    EXPECT_EQ(hub->GetNextWaypoint(index, &all), nullptr);
    // The index reads 0 even though nothing was drawn, so only the null pointer tells a caller
    // that there is no successor.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(W("A")->GetNextWaypoint(index, nullptr), nullptr) << "a dead end";
}

TEST_F(WaypointTest, TheCurveRunsOnTheGroundThroughItsHandle) {
    LoadLevel(
        {WaypointObject("S", {0, 2, 0}, {"E"}, {{10, 4, 0}}), WaypointObject("E", {10, 0, 10}, {}, {})});
    Waypoint* s = W("S");
    ASSERT_NE(s, nullptr);
    const Vector3 control = s->handles[0]->position();
    const Vector3 end = W("E")->GetPosition();
    Vector3 dir;
    EXPECT_EQ(s->GetNextPosition(0, control, end, dir), Vector3(0, 0, 0));
    EXPECT_NEAR(dir.x, 1.0f, 1e-3f) << "it leaves towards its handle";
    // A quadratic curve weighs start, handle and end by 1/4, 1/2 and 1/4 at its middle: x = 10/2 +
    // 10/4 = 7.5 and z = 10/4 = 2.5. The authored heights 2 and 4 leave no trace.
    EXPECT_EQ(s->GetNextPosition(0.5f, control, end, dir), Vector3(7.5f, 0, 2.5f));
    EXPECT_EQ(s->GetNextPosition(1, control, end, dir), end);
    EXPECT_NEAR(dir.z, 1.0f, 1e-2f) << "it arrives from the handle's side";
    // At 1.5 the weights are 0.25, -1.5 and 2.25, so x = -15 + 22.5 = 7.5 and z = 22.5. A caller
    // that wants to stop at the end has to watch t itself.
    EXPECT_EQ(s->GetNextPosition(1.5f, control, end, dir), Vector3(7.5f, 0, 22.5f)) << "not clamped";
    // The length lies between the straight line, about 14.1, and the way over the handle, 10 + 10
    // = 20.
    EXPECT_GT(s->CurveLength(control, end), Vector3::Distance(Vector3::zero, end));
    EXPECT_LT(s->CurveLength(control, end), 20.0f);
}

TEST_F(WaypointTest, StartWaypointsAreChosenByIdOrAtRandom) {
    LoadLevel({WaypointObject("A", {0, 0, 0}, {}, {}), WaypointObject("B", {5, 0, 0}, {}, {}),
               WaypointObject("Waypoint_C", {9, 0, 0}, {}, {}),
               RouteObject("Route", {"A", "B", "Waypoint_C"})});
    auto* route = engine::GameObject::Find("Route")->GetComponent<WaypointRoute>();
    EXPECT_EQ(route->GetStartingWaypoint(0), W("A"));
    EXPECT_EQ(route->GetStartingWaypoint(7), W("Waypoint_C")) << "past the end: the last";
    std::set<Waypoint*> drawn;
    for (int i = 0; i < 100; ++i) {
        // An id of -1 asks for a random start, and a hundred draws are enough to meet all three.
        drawn.insert(route->GetStartingWaypoint(-1));
    }
    EXPECT_EQ(drawn.size(), 3u);
    EXPECT_TRUE(route->IsStartingWaypoint(W("B")));
    // The "Waypoint_" prefix is dropped from the text, and names without it come out unchanged.
    EXPECT_EQ(route->WaypointsToString(), "A, B, C");
}

TEST_F(WaypointTest, AuthoredHandlesAreMadeForNewSuccessors) {
    LoadLevel({WaypointObject("S", {0, 0, 0}, {}, {}), WaypointObject("E", {10, 0, 4}, {}, {})});
    Waypoint* s = W("S");
    s->AddNextWaypoint(W("E"));
    ASSERT_EQ(s->handles.size(), 1u);
    // The new handle sits halfway between the two waypoints, which gives a straight road until
    // someone moves it.
    EXPECT_EQ(s->handles[0]->position(), Vector3(5, 0, 2));
    EXPECT_EQ(s->handles[0]->parent(), s->transform);
    EXPECT_EQ(W("E")->previousWaypoints.size(), 1u);
    // AddNextWaypoint has already entered S as a predecessor of E, so this repeated call must
    // change nothing.
    W("E")->AddPrevWaypoint(s);
    EXPECT_EQ(W("E")->previousWaypoints.size(), 1u) << "each predecessor once";
}

TEST_F(WaypointTest, RoadsThatCannotBeDrivenAreRefusedNamingTheSceneAndTheObject) {
    LoadLevel({WaypointObject("Short", {0, 0, 0}, {"A", "B"}, {{2, 0, 0}}),
               WaypointObject("A", {5, 0, 0}, {}, {}), WaypointObject("B", {0, 0, 5}, {}, {}),
               WaypointObject("Flat", {20, 0, 20}, {"Twin", "A"}, {{20, 3, 20}, {10, 0, 10}}),
               WaypointObject("Twin", {20, 5, 20}, {}, {}), RouteObject("Nowhere", {})},
              "Level_Broken");
    EXPECT_TRUE(Logged("Scene \"Level_Broken\": waypoint \"Short\" has 1 handles for 2 next waypoints"));
    ASSERT_EQ(W("Short")->nextWaypoints.size(), 1u);
    // The lists are cut to the shorter one, so A keeps the only handle and B is dropped.
    EXPECT_EQ(W("Short")->nextWaypoints[0].Get(), W("A"));

    EXPECT_TRUE(Logged("Scene \"Level_Broken\": waypoint \"Flat\": the curve to \"Twin\" has no length"));
    // Twin and the handle differ from Flat in height only. On the ground all three points fall on
    // (20, 20), so the curve has no length, while the road to A stays.
    ASSERT_EQ(W("Flat")->nextWaypoints.size(), 1u);
    EXPECT_EQ(W("Flat")->nextWaypoints[0].Get(), W("A"));
    EXPECT_EQ(W("Flat")->handles.size(), 1u) << "its handle goes with it";

    EXPECT_TRUE(Logged("Scene \"Level_Broken\": route \"Nowhere\" has no start waypoint"));
    auto* route = engine::GameObject::Find("Nowhere")->GetComponent<WaypointRoute>();
    // Without starts both the random draw and the fall back to the last entry have nothing to
    // return, so each must give null.
    EXPECT_EQ(route->GetStartingWaypoint(-1), nullptr);
    EXPECT_EQ(route->GetStartingWaypoint(3), nullptr);
}

} // namespace
