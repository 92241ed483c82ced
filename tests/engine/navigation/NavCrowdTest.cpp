// The crowd on a plain mesh, with no engine running.
#include "engine/navigation/NavCrowd.h"

#include "engine/navigation/NavMeshBuilder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using engine::NavCrowd;
using engine::NavCrowdAgentParams;
using engine::Vector3;

// A 60 x 60 floor; with walls, a comb of walls across it, so that most corridors bend around their
// ends.
std::shared_ptr<const engine::NavMeshData> Floor(bool walls = false) {
    engine::NavMeshBuildInput input;
    engine::NavMeshBox floor;
    floor.center = {0, -0.5f, 0};
    floor.size = {60, 1, 60};
    input.AddSolidBox(floor);
    for (int i = 0; walls && i < 5; ++i) {
        engine::NavMeshBox wall;
        wall.center = {-20.0f + 10.0f * static_cast<float>(i), 1, i % 2 == 0 ? -6.0f : 6.0f};
        wall.size = {1, 2, 48};
        wall.area = engine::NavMeshAreas::NotWalkable;
        input.markers.push_back(wall);
    }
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
    NavCrowd crowd(Floor());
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

float CornersLength(NavCrowd& crowd, int id) {
    std::vector<Vector3> corners;
    crowd.Corners(id, corners);
    float length = 0.0f;
    for (size_t i = 1; i < corners.size(); ++i) {
        length += Vector3::Distance(corners[i - 1], corners[i]);
    }
    return length;
}

// Agents skip measuring their corridor on the strength of this bound, so it must never claim more
// than the corners' length, while still telling a far target from a near one.
TEST(NavCrowd, CornersLongerThanNeverOverstatesTheCorridor) {
    NavCrowd crowd(Floor(true));
    NavCrowdAgentParams params;
    params.maxSpeed = 6.0f;
    params.maxAcceleration = 12.0f;
    std::vector<int> ids;
    for (int i = 0; i < 12; ++i) {
        const float x = -27.0f + 4.5f * static_cast<float>(i);
        ids.push_back(crowd.Add({x, 0, i % 2 == 0 ? 20.0f : -20.0f}, params));
        ASSERT_GE(ids.back(), 0);
        ASSERT_TRUE(crowd.SetTarget(ids.back(), {-x, 0, i % 3 == 0 ? -25.0f : 25.0f}));
    }
    // Asked, not yet planned: nothing is known of the corridor.
    EXPECT_FALSE(crowd.CornersLongerThan(ids[0], 0.0f));

    int claimedFar = 0;
    int checks = 0;
    for (int step = 0; step < 900; ++step) {
        crowd.Update(1.0f / 30.0f);
        for (int id : ids) {
            const float length = CornersLength(crowd, id);
            for (float asked : {0.0f, 0.05f, 0.5f * length, length - 0.01f, length, length + 0.5f}) {
                ++checks;
                if (crowd.CornersLongerThan(id, asked)) {
                    EXPECT_GT(length, asked) << "agent " << id << " at step " << step;
                    if (asked == 0.5f * length && length > 5.0f) {
                        ++claimedFar;
                    }
                }
            }
        }
    }
    EXPECT_GT(checks, 0);
    // Far targets are told apart often enough to matter.
    EXPECT_GT(claimedFar, 900);

    // A target where the agent stands: a corridor of no length is longer than nothing.
    const int still = crowd.Add({-27, 0, 0}, params);
    ASSERT_TRUE(crowd.SetTarget(still, crowd.Position(still)));
    for (int step = 0; step < 5; ++step) {
        crowd.Update(1.0f / 30.0f);
    }
    EXPECT_FALSE(crowd.CornersLongerThan(still, 0.0f));
    EXPECT_FALSE(crowd.CornersLongerThan(still, -1.0f)) << "no corners at all";
    // Without a target, and for unknown ids.
    crowd.ResetTarget(ids[1]);
    EXPECT_FALSE(crowd.CornersLongerThan(ids[1], -1.0f));
    EXPECT_FALSE(crowd.CornersLongerThan(99, -1.0f));
    EXPECT_FALSE(crowd.CornersLongerThan(ids[2], std::numeric_limits<float>::infinity()));
}

} // namespace
