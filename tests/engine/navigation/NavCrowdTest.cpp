// The crowd on a plain mesh, with no engine running.
#include "engine/navigation/NavCrowd.h"

#include "engine/navigation/NavMeshBuilder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using engine::NavCrowd;
using engine::NavCrowdAgentParams;
using engine::Vector3;

std::shared_ptr<const engine::NavMeshData> OpenFloor() {
    engine::NavMeshBuildInput input;
    engine::NavMeshBox floor;
    floor.center = {0, -0.5f, 0};
    floor.size = {60, 1, 60};
    input.AddSolidBox(floor);
    engine::NavMeshBuildSettings s;
    s.agentRadius = 0.5f;
    s.cellSize = 0.3f;
    s.cellHeight = 0.15f;
    return engine::NavMeshBuilder::Build(s, input).value();
}

float Flat(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

TEST(NavCrowd, MembersKeepTheirIdsPlacesAndTargetsWhenTheCrowdGrows) {
    NavCrowd crowd(OpenFloor());
    NavCrowdAgentParams params;
    params.maxSpeed = 5.0f;
    params.maxAcceleration = 20.0f;
    std::vector<int> ids;
    std::vector<Vector3> targets;
    // Two rows facing each other across the floor, more than the crowd first has room for.
    for (int i = 0; i < 40; ++i) {
        const float z = -24.0f + static_cast<float>(i % 20) * 2.5f;
        const float x = i < 20 ? -25.0f : 25.0f;
        ids.push_back(crowd.Add({x, 0, z}, params));
        ASSERT_EQ(ids.back(), i);
        targets.push_back({-x * 0.8f, 0, z});
        ASSERT_TRUE(crowd.SetTarget(ids.back(), targets.back()));
        if (i == 10) {
            crowd.Update(0.1f);
        }
    }
    EXPECT_EQ(crowd.AgentCount(), 40);
    // A wider member than any before makes room for itself.
    NavCrowdAgentParams wide = params;
    wide.radius = 3.0f;
    const int truck = crowd.Add({0, 0, 27}, wide);
    ASSERT_GE(truck, 0);
    ASSERT_TRUE(crowd.SetTarget(truck, {0, 0, -27}));

    for (int step = 0; step < 600; ++step) {
        crowd.Update(1.0f / 30.0f);
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_LT(Flat(crowd.Position(ids[i]), targets[i]), 0.5f) << "agent " << i;
    }
    EXPECT_LT(Flat(crowd.Position(truck), {0, 0, -27}), 0.5f);

    // A freed id is handed out again; unknown ids read as nothing.
    crowd.Remove(ids[5]);
    EXPECT_EQ(crowd.Position(ids[5]).x, 0.0f);
    EXPECT_FALSE(crowd.SetTarget(ids[5], {0, 0, 0}));
    EXPECT_EQ(crowd.Add({0, 0, 0}, params), ids[5]);
    EXPECT_FALSE(crowd.HasTarget(99));
    EXPECT_EQ(crowd.Add({100, 0, 100}, params), -1);
}

} // namespace
