// Agents on a scene's mesh, moved by the navigation system in a headless engine at 60 frames a second.
#include "engine/navigation/NavMeshAgent.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/navigation/NavigationSystem.h"
#include "tests/support/EngineFixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::GameObject;
using engine::NavMesh;
using engine::NavMeshAgent;
using engine::NavMeshHit;
using engine::NavMeshObstacle;
using engine::NavMeshPath;
using engine::NavMeshSurface;
using engine::Vector3;

// Walks agents over small meshes made of boxes and checks where their objects end up. A typical
// test lays a ground, adds obstacles, creates agents through the fixture's helpers, sets a
// destination and steps frames, in which the fixture's NavigationSystem moves the objects. Ground
// and obstacles come before the agents, because an agent that finds no mesh near it is parked.
// Warnings and errors are gathered by a log listener and searched with Logged. Arrival is measured
// on the ground plane with this function, so a small difference in height does not count.
float Flat(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

class NavMeshAgentTest : public testing_support::EngineFixture {
protected:
    NavMeshAgentTest() {
        // Registered before the navigation system is made, so that warnings from its start are
        // caught too. Info lines are dropped, which lets tests compare the size of logLines
        // without counting ordinary messages.
        logId = engine::Log::AddListener([this](engine::Log::Level level, std::string_view line) {
            if (level != engine::Log::Level::Info) {
                logLines.emplace_back(line);
            }
        });
        navigation = std::make_unique<engine::NavigationSystem>(Engine());
    }
    ~NavMeshAgentTest() override {
        // The system goes while the listener can still hear it and before the base fixture is torn
        // down. The listener has to go before logLines does, because its callback writes there
        // through this.
        navigation.reset();
        engine::Log::RemoveListener(logId);
    }

    // A 30 x 30 floor with its top at height 0.
    NavMeshSurface* Ground(Vector3 size = {30, 1, 30}) {
        // The box is centred at -0.5, so a height of 1 puts its top at 0; another height would
        // move the ground away from 0.
        auto* surface = GameObject::Create("Ground")->AddComponent<NavMeshSurface>();
        surface->cellSize = 0.25f;
        // A size with an x of 0 adds no box. Tests use that to fill in boxes of their own or to
        // have a surface with no ground at all.
        if (size.x > 0.0f) {
            surface->boxes.push_back({{0, -0.5f, 0}, size, engine::NavMeshAreas::Walkable});
        }
        return surface;
    }
    // Each obstacle gets the same object name, by which tests find it again to switch it off. With
    // a height of 2 and a position at y = 1, a wall stands on the ground and reaches from 0 to 2.
    NavMeshObstacle* Obstacle(Vector3 position, Vector3 size) {
        GameObject* go = GameObject::Create("Wall");
        go->transform->SetPosition(position);
        auto* obstacle = go->AddComponent<NavMeshObstacle>();
        obstacle->size = size;
        return obstacle;
    }
    NavMeshAgent* Agent(const std::string& name, Vector3 position) {
        GameObject* go = GameObject::Create(name);
        // The position is set before the component is added, because the agent looks for the mesh
        // as soon as it exists: some tests read isOnNavMesh or the parking message before any
        // frame is stepped.
        go->transform->SetPosition(position);
        auto* agent = go->AddComponent<NavMeshAgent>();
        // At these values full speed takes 4 / 10 = 0.4 s, or 24 frames, and 0.8 units of ground.
        // The frame counts in the tests build on this.
        agent->speed = 4.0f;
        agent->acceleration = 10.0f;
        return agent;
    }
    // Finds a part of a line, so tests need not repeat the whole message. Info lines are never
    // found here, as the listener does not keep them.
    bool Logged(const std::string& part) const {
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    std::unique_ptr<engine::NavigationSystem> navigation;
    std::vector<std::string> logLines;
    int logId = 0;
};

TEST_F(NavMeshAgentTest, AgentGoesAroundAWallAndStopsWithinStoppingDistance) {
    Ground();
    Obstacle({0, 1, 0}, {14, 2, 1});
    NavMeshAgent* agent = Agent("Walker", {0, 0, -6});
    agent->stoppingDistance = 1.0f;
    const Vector3 goal(0, 0, 6);
    ASSERT_TRUE(agent->SetDestination(goal));
    // SetDestination only asks for a path. It is planned during a frame, hence the frames stepped
    // before the path is read.
    EXPECT_TRUE(agent->pathPending());

    StepFrames(2);
    ASSERT_TRUE(agent->hasPath());
    const NavMeshPath path = agent->path();
    ASSERT_GE(path.corners.size(), 3u);
    // The straight line is 12 long, but the wall blocks x from -7 to 7. A way past its end is at
    // least 2 * sqrt(7 * 7 + 6 * 6), about 18.4, so 16 tells a detour from a path through the
    // wall.
    EXPECT_GT(path.Length(), 12.0f + 4.0f);

    float last = agent->remainingDistance();
    EXPECT_GT(last, 14.0f);
    bool faced = false;
    // Ends after 600 frames, which is 10 seconds, if the agent never arrives; the checks after the
    // loop then fail instead of the test hanging.
    for (int frame = 0; frame < 600 && agent->remainingDistance() > 0.0f; ++frame) {
        StepFrames(1);
        const Vector3 at = agent->transform->position();
        ASSERT_FALSE(std::abs(at.x) < 7.0f && std::abs(at.z) < 0.5f) << "walked through the wall at " << at.x;
        const float remaining = agent->remainingDistance();
        // A frame at full speed covers 4 / 60, about 0.067, so the 0.05 of slack forgives small
        // corrections but not an agent walking back along its path at full speed.
        EXPECT_LE(remaining, last + 0.05f) << "frame " << frame;
        last = remaining;
        const Vector3 v = agent->velocity();
        // A slow agent's direction says little, so facing is judged only above half speed. A dot
        // product of 0.95 is an angle of about 18 degrees.
        if (v.magnitude() > 2.0f && Vector3::Dot(agent->transform->forward(), v.normalized()) > 0.95f) {
            faced = true;
        }
        if (remaining <= agent->stoppingDistance && v.magnitude() < 0.01f) {
            break;
        }
    }
    EXPECT_TRUE(faced) << "the object turns to face where it goes";
    StepFrames(30);
    EXPECT_LT(agent->velocity().magnitude(), 0.01f);
    const float distance = Flat(agent->transform->position(), goal);
    EXPECT_LE(distance, agent->stoppingDistance + 0.15f);
    // Checked from both sides: with a stopping distance of 1 the agent has to end between 0.7 and
    // 1.15 from the goal. Without this lower bound an agent that walked onto the goal would pass.
    EXPECT_GT(distance, agent->stoppingDistance - 0.3f)
        << "it stops at the stopping distance, not on the goal";
}

TEST_F(NavMeshAgentTest, IsStoppedHaltsTheAgentAndKeepsItsPath) {
    Ground();
    NavMeshAgent* agent = Agent("Walker", {-10, 0, 0});
    ASSERT_TRUE(agent->SetDestination({10, 0, 0}));
    StepFrames(30);
    agent->isStopped = true;
    // Slowing from 4 at a rate of 10 takes 24 frames, so after 40 the agent should be at rest and
    // its place can be kept as the one to hold.
    StepFrames(40);
    const Vector3 halted = agent->transform->position();
    StepFrames(30);
    EXPECT_LT(Flat(agent->transform->position(), halted), 1e-3f);
    EXPECT_LT(agent->velocity().magnitude(), 1e-3f);
    EXPECT_TRUE(agent->hasPath());
    // About 2 of the 20 units are used up by setting off and slowing down, so far more than 5
    // remain. A path dropped by the halt would read 0.
    EXPECT_GT(agent->remainingDistance(), 5.0f);

    agent->isStopped = false;
    EXPECT_TRUE(StepUntil([&] { return Flat(agent->transform->position(), {10, 0, 0}) < 0.2f; }, 600));
}

TEST_F(NavMeshAgentTest, WarpMovesTheAgentOntoTheMeshAndForgetsItsPath) {
    Ground();
    NavMeshAgent* agent = Agent("Walker", {-10, 0, 0});
    ASSERT_TRUE(agent->SetDestination({10, 0, 0}));
    StepFrames(10);

    ASSERT_TRUE(agent->Warp({5, 0.4f, 5}));
    EXPECT_LT(Flat(agent->transform->position(), {5, 0, 5}), 0.05f);
    // The warp was asked for at a height of 0.4. A tolerance of 0.2 fails if the agent is left
    // there instead of being set on the mesh.
    EXPECT_NEAR(agent->transform->position().y, 0.0f, 0.2f);
    // Read before any frame is stepped: the warp itself drops the path, not the next update.
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->remainingDistance(), 0.0f);
    StepFrames(10);
    EXPECT_LT(Flat(agent->transform->position(), {5, 0, 5}), 0.05f) << "no destination after a warp";

    // A refused warp changes nothing: the agent stays on the mesh at its former place, and a
    // message is logged.
    EXPECT_FALSE(agent->Warp({100, 0, 100}));
    EXPECT_TRUE(Logged("to warp to"));
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_LT(Flat(agent->transform->position(), {5, 0, 5}), 0.05f);
}

TEST_F(NavMeshAgentTest, TwoAgentsHeadOnStepAsideAndBothArrive) {
    Ground();
    NavMeshAgent* a = Agent("A", {-8, 0, 0});
    NavMeshAgent* b = Agent("B", {8, 0, 0});
    ASSERT_TRUE(a->SetDestination({8, 0, 0}));
    ASSERT_TRUE(b->SetDestination({-8, 0, 0}));
    float closest = 100.0f;
    float aside = 0.0f;
    // Sixteen units take about 16 / 4 + 0.4 = 4.4 s, or 264 frames, with setting off and slowing
    // down. The rest is time for stepping aside.
    for (int frame = 0; frame < 400; ++frame) {
        StepFrames(1);
        const Vector3 pa = a->transform->position();
        const Vector3 pb = b->transform->position();
        closest = std::min(closest, Flat(pa, pb));
        // Both agents start and end on z = 0, so the distance from that line is purely how far one
        // of them gave way.
        aside = std::max({aside, std::abs(pa.z), std::abs(pb.z)});
    }
    // The smallest distance between centres over the whole run, held against the sum of the radii
    // with a tenth of give.
    EXPECT_GE(closest, (a->radius + b->radius) * 0.9f);
    EXPECT_GT(aside, 0.3f) << "they pass beside each other";
    EXPECT_LT(Flat(a->transform->position(), {8, 0, 0}), 0.3f);
    EXPECT_LT(Flat(b->transform->position(), {-8, 0, 0}), 0.3f);
}

TEST_F(NavMeshAgentTest, AgentFollowsItsObjectWhenGameCodeMovesIt) {
    Ground();
    NavMeshAgent* agent = Agent("Car", {-10, 0, -10});
    const Vector3 goal(10, 0, 10);
    ASSERT_TRUE(agent->SetDestination(goal));
    StepFrames(20);

    // A nudge, as a dynamic body shoved for a frame would give it: the agent slides along with
    // its path and carries on from there.
    const Vector3 nudged = agent->transform->position() + Vector3(0.6f, 0, -0.6f);
    // The shove is at right angles to the way from (-10, -10) to (10, 10) and about 0.85 long. The
    // object must stay within 0.2 of it, so an agent that pulled the object back to its own place
    // would fail.
    agent->transform->SetPosition(nudged);
    StepFrames(1);
    EXPECT_LT(Flat(agent->transform->position(), nudged), 0.2f);
    EXPECT_TRUE(agent->hasPath());

    // A jump: placed afresh where the object now is, still heading for the same destination.
    agent->transform->SetPosition({8, 0, -8});
    StepFrames(1);
    EXPECT_LT(Flat(agent->transform->position(), {8, 0, -8}), 0.2f);
    // One frame after the jump the new path may be there or still on its way. Having neither would
    // mean that the destination was lost.
    EXPECT_TRUE(agent->hasPath() || agent->pathPending());
    EXPECT_EQ(agent->destination().x, goal.x);

    // Off the mesh it parks, says so once and leaves the object where it was put.
    agent->transform->SetPosition({60, 0, 60});
    StepFrames(1);
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_TRUE(Logged("no navigation mesh near"));
    // Taken after the first message, so that ten more frames off the mesh can be shown to add no
    // line.
    const size_t lines = logLines.size();
    StepFrames(10);
    EXPECT_EQ(agent->transform->position().x, 60.0f);
    EXPECT_EQ(logLines.size(), lines);
    // Infinity, not the 0 read by an agent on the mesh without a path, so code waiting for a short
    // remaining distance does not take a parked agent for one that arrived.
    EXPECT_EQ(agent->remainingDistance(), std::numeric_limits<float>::infinity());

    // Back near the mesh it goes on to its destination.
    agent->transform->SetPosition({0, 0.3f, 0});
    // No new SetDestination is made: the goal given at the start has to outlast the time off the
    // mesh.
    EXPECT_TRUE(StepUntil([&] { return Flat(agent->transform->position(), goal) < 0.2f; }, 600));
}

TEST_F(NavMeshAgentTest, AgentNudgedIntoAWallIsPutBackAtTheWall) {
    Ground();
    Obstacle({0, 1, 0}, {14, 2, 1});
    NavMeshAgent* agent = Agent("Car", {0, 0, -3});
    ASSERT_TRUE(agent->SetDestination({-3, 0, -3}));
    StepFrames(5);
    // The wall reaches from z = -0.5 to 0.5, so -0.2 is inside it.
    agent->transform->SetPosition({agent->transform->position().x, 0, -0.2f});
    StepFrames(1);
    // The mesh keeps the radius (0.5) from the wall, whose face is at z = -0.5.
    EXPECT_LT(agent->transform->position().z, -0.9f);
    EXPECT_TRUE(agent->hasPath());
    EXPECT_TRUE(StepUntil([&] { return Flat(agent->transform->position(), {-3, 0, -3}) < 0.2f; }, 600));
}

TEST_F(NavMeshAgentTest, ADisabledAgentLeavesItsObjectAloneAndStartsWhereItIsWhenEnabled) {
    Ground();
    NavMeshAgent* agent = Agent("Police", {-10, 0, 0});
    ASSERT_TRUE(agent->SetDestination({10, 0, 0}));
    StepFrames(20);
    agent->enabled = false;
    agent->transform->SetPosition({0, 0, 8});
    StepFrames(5);
    // Compared exactly, as a disabled agent must not write to the transform at all.
    EXPECT_EQ(agent->transform->position().z, 8.0f);
    EXPECT_FALSE(agent->isOnNavMesh());

    agent->enabled = true;
    // Read without stepping a frame: enabling places the agent at once, where its object now
    // stands.
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath()) << "disabling forgets the path";
    ASSERT_TRUE(agent->SetDestination({10, 0, 0}));
    StepFrames(1);
    // The object has to be near where it was put while the agent was disabled. An agent that
    // resumed from its old place would drag it back towards x = -10.
    EXPECT_LT(Flat(agent->transform->position(), {0, 0, 8}), 0.2f);
    EXPECT_TRUE(StepUntil([&] { return Flat(agent->transform->position(), {10, 0, 0}) < 0.2f; }, 600));
}

TEST_F(NavMeshAgentTest, AgentOffTheMeshIsParkedWithALogLine) {
    Ground();
    NavMeshAgent* agent = Agent("Lost", {50, 0, 50});
    EXPECT_FALSE(agent->isOnNavMesh());
    // Logged while the agent is being created, before any frame.
    EXPECT_TRUE(Logged("'Lost': no navigation mesh near"));
    EXPECT_FALSE(agent->SetDestination({0, 0, 0}));
    EXPECT_TRUE(agent->path().corners.empty());
    StepFrames(10);
    EXPECT_EQ(agent->transform->position().x, 50.0f);
    EXPECT_EQ(agent->velocity().magnitude(), 0.0f);
}

TEST_F(NavMeshAgentTest, DestinationOffTheMeshHeadsForTheNearestMeshPoint) {
    Ground();
    NavMeshAgent* agent = Agent("Walker", {0, 0, 0});
    ASSERT_TRUE(agent->SetDestination({25, 0, 0}));
    EXPECT_TRUE(Logged("off the navigation mesh"));
    EXPECT_LT(agent->destination().x, 15.0f);
    // The floor ends at x = 15 and the mesh stays a radius short of that, near 14.5. The
    // destination reads as this nearest point, not as the 25 that was asked for, and the call
    // still succeeds with a warning.
    EXPECT_GT(agent->destination().x, 13.0f);
    EXPECT_TRUE(StepUntil([&] { return agent->transform->position().x > 13.5f; }, 600));

    ASSERT_TRUE(agent->SetDestination({5, 0, 0}));
    const Vector3 before = agent->destination();
    const size_t lines = logLines.size();
    for (int frame = 0; frame < 3; ++frame) {
        // Too far from any mesh to be moved onto it, so the call fails and the destination from
        // before stays in force.
        EXPECT_FALSE(agent->SetDestination({500, 0, 0}));
        StepFrames(1);
    }
    EXPECT_TRUE(Logged("has no navigation mesh within"));
    EXPECT_EQ(logLines.size(), lines + 1) << "asked every frame, warned once";
    EXPECT_EQ(agent->destination().x, before.x);
}

TEST_F(NavMeshAgentTest, StaticQueriesUseTheScenesMesh) {
    Ground();
    Obstacle({0, 1, 0}, {14, 2, 1});
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({3, 2, 3}, hit, 3.0f, NavMesh::AllAreas));
    EXPECT_NEAR(hit.position.y, 0.0f, 0.2f);
    // The point is in the middle of the wall. The nearest mesh begins a radius beyond its face,
    // about 1.0 away, which a reach of 0.5 does not span.
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f, NavMesh::AllAreas)) << "carved";
    EXPECT_FALSE(NavMesh::SamplePosition({40, 0, 40}, hit, 5.0f, NavMesh::AllAreas));
    // The first query filled this same hit, so a query that fails has to clear it.
    EXPECT_FALSE(hit.hit);
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({0, 0, -5}, {0, 0, 5}, NavMesh::AllAreas, path));
    EXPECT_GT(path.corners.size(), 2u);

    // Disabling the obstacle rebuilds the mesh on the next query: the straight way is open.
    GameObject::Find("Wall")->SetActive(false);
    ASSERT_TRUE(NavMesh::CalculatePath({0, 0, -5}, {0, 0, 5}, NavMesh::AllAreas, path));
    // Two corners are just the start and the end, so nothing bends the path any more.
    EXPECT_EQ(path.corners.size(), 2u);
}

TEST_F(NavMeshAgentTest, ALoadedScenesMeshIsBuiltWithTheLoadNotInItsFirstFrame) {
    int builds = 0;
    // A listener of its own, because the fixture's drops Info lines and the message counted here
    // is one of those. Each such line stands for one build.
    const int buildLog = engine::Log::AddListener([&builds](engine::Log::Level level, std::string_view line) {
        if (level == engine::Log::Level::Info && line.find("Navigation mesh:") != std::string_view::npos) {
            ++builds;
        }
    });
    const std::string yard = R"({"objects": [
        {"name": "Ground", "components": [{"type": "NavMeshSurface", "cellSize": 0.25,
            "boxes": [{"center": [0, -0.5, 0], "size": [30, 1, 30], "area": 0}]}]},
        {"name": "Wall", "components": [{"type": "NavMeshObstacle", "center": [0, 1, 0], "size": [14, 2, 1]}]},
        {"name": "Walker", "transform": {"position": [0, 0, -6]},
            "components": [{"type": "NavMeshAgent", "speed": 4}]}]})";
    // The same ground, wall and starting place as in the wall tests, but read from a scene, with
    // the wall placed by the component's own center.
    ASSERT_TRUE(LoadSceneJson("Yard", yard));
    EXPECT_EQ(builds, 1) << "built as the scene came in";

    // The first frame's queries and agents find the mesh ready.
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({3, 0, 3}, hit, 1.0f, NavMesh::AllAreas));
    auto* walker = GameObject::Find("Walker")->GetComponent<NavMeshAgent>();
    EXPECT_TRUE(walker->SetDestination({0, 0, 6}));
    StepFrames(30);
    EXPECT_EQ(builds, 1);
    EXPECT_GT(Flat(walker->transform->position(), {0, 0, -6}), 1.0f) << "it set off";

    // A change after the load is still built when next needed.
    GameObject::Find("Wall")->SetActive(false);
    // Switching the wall off builds nothing by itself. The count rises only with the query that
    // follows.
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f, NavMesh::AllAreas)) << "no longer carved";
    EXPECT_EQ(builds, 2);

    // A stopped system leaves the build to the first query again.
    navigation->Shutdown();
    ASSERT_TRUE(LoadSceneJson("Yard", yard));
    EXPECT_EQ(builds, 2);
    // The second load brings the wall back switched on, so the point open a moment ago is closed
    // again.
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.5f, NavMesh::AllAreas)) << "carved";
    EXPECT_EQ(builds, 3);
    engine::Log::RemoveListener(buildLog);
}

TEST_F(NavMeshAgentTest, BadSurfacesLeaveAgentsParkedWithAClearError) {
    struct Case {
        const char* what;
        Vector3 groundSize;
        bool coverAll;
        const char* error;
    };
    const Case cases[] = {
        {"no boxes", {0, 0, 0}, false, "no ground geometry"},
        {"obstacle over everything", {30, 1, 30}, true, "nothing walkable"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh engine and navigation system, and the log is emptied so that a
        // message from the case before can't satisfy this one.
        RestartEngine();
        navigation = std::make_unique<engine::NavigationSystem>(Engine());
        logLines.clear();
        Ground(c.groundSize);
        if (c.coverAll) {
            // Larger than the 30 x 30 floor on each side, so no strip of ground is left at the
            // edges.
            Obstacle({0, 0, 0}, {40, 4, 40});
        }
        NavMeshAgent* agent = Agent("Walker", {0, 0, 0});
        StepFrames(3);
        // Two parts are looked for: the name of the surface, which tells where to look, and the
        // reason from the table.
        EXPECT_TRUE(Logged("NavMeshSurface 'Ground': no navigation mesh")) << c.what;
        EXPECT_TRUE(Logged(c.error)) << c.what;
        EXPECT_FALSE(agent->isOnNavMesh()) << c.what;
        EXPECT_FALSE(agent->SetDestination({1, 0, 1})) << c.what;
        NavMeshHit hit;
        EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 10.0f, NavMesh::AllAreas)) << c.what;
    }
}

TEST_F(NavMeshAgentTest, AgentWithoutARadiusIsWarnedAboutAndStillWalks) {
    NavMeshSurface* surface = Ground();
    // Set after the component was added, yet still in time: the mesh is built when first needed,
    // which here is when the agent is created.
    surface->agentRadius = -2.0f;
    NavMeshAgent* agent = Agent("Thin", {-5, 0, 0});
    agent->radius = 0.0f;
    ASSERT_TRUE(agent->SetDestination({5, 0, 0}));
    EXPECT_TRUE(Logged("agent radius -2"));
    EXPECT_TRUE(Logged("'Thin': radius 0"));
    EXPECT_TRUE(StepUntil([&] { return Flat(agent->transform->position(), {5, 0, 0}) < 0.2f; }, 600));
}

TEST_F(NavMeshAgentTest, RebuildingTheMeshKeepsAgentsGoingToTheirDestinations) {
    Ground();
    Obstacle({0, 1, 0}, {14, 2, 1});
    NavMeshAgent* agent = Agent("Walker", {0, 0, -6});
    ASSERT_TRUE(agent->SetDestination({0, 0, 6}));
    StepFrames(10);
    // Ten frames from rest cover less than 0.2 units, so nearly the whole way around the wall,
    // over 18, is still ahead.
    const float around = agent->remainingDistance();
    ASSERT_GT(around, 14.0f);

    GameObject::Find("Wall")->SetActive(false);
    StepFrames(3);
    EXPECT_TRUE(agent->isOnNavMesh());
    // The agent has to plan again on the new mesh without a new SetDestination. The straight way
    // is about 12, well below the old distance less 2.
    EXPECT_LT(agent->remainingDistance(), around - 2.0f) << "the straight way is open now";
    EXPECT_TRUE(StepUntil([&] { return Flat(agent->transform->position(), {0, 0, 6}) < 0.2f; }, 600));
}

TEST_F(NavMeshAgentTest, AreaMaskKeepsAnAgentOffAStripOfAnotherArea) {
    NavMeshSurface* surface = Ground({0, 0, 0});
    // Three strips side by side along z: walkable from -15 to -1, area 3 from -1 to 1, walkable
    // from 1 to 15. The middle one spans the whole width, so there is no way around it.
    surface->boxes = {{{0, -0.5f, -8}, {30, 1, 14}, engine::NavMeshAreas::Walkable},
                      {{0, -0.5f, 0}, {30, 1, 2}, 3},
                      {{0, -0.5f, 8}, {30, 1, 14}, engine::NavMeshAreas::Walkable}};
    NavMeshAgent* careful = Agent("Careful", {-2, 0, -8});
    // A mask has one bit per area. Without the bit for area 3 this agent can't enter the middle
    // strip, while the other keeps its default mask and crosses.
    careful->areaMask = 1 << engine::NavMeshAreas::Walkable;
    NavMeshAgent* bold = Agent("Bold", {2, 0, -8});
    ASSERT_TRUE(careful->SetDestination({-2, 0, 8}));
    ASSERT_TRUE(bold->SetDestination({2, 0, 8}));
    StepFrames(400);
    EXPECT_LT(Flat(bold->transform->position(), {2, 0, 8}), 0.2f);
    // It walks the partial path to the near side of the strip, which starts at z = -1, and waits
    // there.
    EXPECT_LT(careful->transform->position().z, -0.9f);
    EXPECT_EQ(careful->path().status, engine::NavMeshPathStatus::PathPartial);
}

TEST_F(NavMeshAgentTest, AnAgentWithoutSpeedPlansButStays) {
    Ground();
    Obstacle({0, 1, 0}, {14, 2, 1});
    NavMeshAgent* planner = Agent("Planner", {0, 0, -6});
    planner->speed = 0.0f;
    ASSERT_TRUE(planner->SetDestination({0, 0, 6}));
    StepFrames(30);
    const NavMeshPath path = planner->path();
    ASSERT_GE(path.corners.size(), 3u);
    // Corner 0 is where the agent stands, so corner 1 is the first place to head for. The path
    // must be planned although the agent can't follow it.
    EXPECT_GE(std::abs(path.corners[1].x), 7.0f) << "the next corner is at an end of the wall";
    EXPECT_LT(Flat(planner->transform->position(), {0, 0, -6}), 1e-3f);
}

} // namespace
