// The mesh builder and its queries on plain geometry, with no engine running.
#include "engine/navigation/NavMeshBuilder.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using engine::NavMeshBox;
using engine::NavMeshBuilder;
using engine::NavMeshBuildInput;
using engine::NavMeshBuildSettings;
using engine::NavMeshData;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;
using engine::Vector3;
namespace Areas = engine::NavMeshAreas;

// Feeds boxes and triangles made by hand to NavMeshBuilder and checks the result through
// SamplePosition and CalculatePath. Ground goes in as triangles, and marker boxes change the area
// of the ground they cover. Bad settings are expected to be put right with a logged warning, while
// bad geometry makes the build fail with an error in its result. Tests start from the same
// settings and floor and change only what they are about. As a mask, -1 has every bit set and so
// admits every area.
constexpr int All = -1;

NavMeshBox Box(Vector3 center, Vector3 size, int area = Areas::Walkable) {
    NavMeshBox box;
    box.center = center;
    box.size = size;
    box.area = area;
    return box;
}

// The radius is exactly two cells, 0.5 / 0.25, so the mesh should end close to 0.5 from an edge or
// wall. The limits checked in the tests count on that.
NavMeshBuildSettings Settings() {
    NavMeshBuildSettings s;
    s.agentRadius = 0.5f;
    s.cellSize = 0.25f;
    s.cellHeight = 0.1f;
    return s;
}

// A 20 x 20 floor whose top is at height 0.
NavMeshBuildInput Floor() {
    NavMeshBuildInput input;
    input.AddSolidBox(Box({0, -0.5f, 0}, {20, 1, 20}));
    return input;
}

std::shared_ptr<const NavMeshData> Build(const NavMeshBuildInput& input,
                                         NavMeshBuildSettings s = Settings()) {
    auto built = NavMeshBuilder::Build(s, input);
    // EXPECT records the failure with its error but does not end the test. The caller gets null
    // and decides whether to stop.
    EXPECT_TRUE(built.ok()) << built.error();
    return built ? built.value() : nullptr;
}

// Collects warnings and errors while alive.
struct LogCapture {
    LogCapture() {
        // The listener holds this, so the object must stay where it was made until its destructor
        // removes the listener.
        id = engine::Log::AddListener([this](engine::Log::Level level, std::string_view line) {
            if (level != engine::Log::Level::Info) {
                lines.emplace_back(line);
            }
        });
    }
    ~LogCapture() { engine::Log::RemoveListener(id); }
    bool Has(const std::string& part) const {
        for (const auto& line : lines) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    int id = 0;
    std::vector<std::string> lines;
};

TEST(NavMeshBuilder, PathGoesAroundACarvedWallAndIsLongerThanTheStraightLine) {
    NavMeshBuildInput input = Floor();
    // A wall across the middle, leaving gaps at both ends.
    input.markers.push_back(Box({0, 1, 0}, {14, 2, 1}, Areas::NotWalkable));
    auto mesh = Build(input);
    ASSERT_TRUE(mesh);

    const Vector3 from(0, 0, -5);
    const Vector3 to(0, 0, 5);
    NavMeshPath path;
    ASSERT_TRUE(mesh->CalculatePath(from, to, All, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    // Three corners are the least for a path with a bend: the start, one turn and the end.
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.front().x, from.x, 0.3f);
    EXPECT_NEAR(path.corners.front().z, from.z, 0.3f);
    EXPECT_NEAR(path.corners.back().x, to.x, 0.3f);
    EXPECT_NEAR(path.corners.back().z, to.z, 0.3f);
    // The straight line is 10 and any way past the end of the wall at least 2 * sqrt(7 * 7 + 5 *
    // 5), about 17.2, so 14 divides the two.
    EXPECT_GT(path.Length(), Vector3::Distance(from, to) + 4.0f);
    // Around an end of the wall, keeping the radius from it.
    bool rounded = false;
    for (Vector3 c : path.corners) {
        // The wall's half sizes, 7 and 0.5, are grown by 0.45, which is the radius less 0.05 of
        // give. A turn at (7.5, 1) passes, one at (7.2, 0.6) does not.
        EXPECT_FALSE(std::abs(c.x) < 7.0f + 0.45f && std::abs(c.z) < 0.5f + 0.45f) << c.x << ", " << c.z;
        rounded = rounded || std::abs(c.x) >= 7.0f;
    }
    EXPECT_TRUE(rounded);

    // Without the wall the path is one straight leg.
    auto open = Build(Floor());
    ASSERT_TRUE(open->CalculatePath(from, to, All, path));
    EXPECT_EQ(path.corners.size(), 2u);
    EXPECT_NEAR(path.Length(), 10.0f, 0.3f);
}

TEST(NavMeshBuilder, SamplePositionFindsTheNearestMeshPointWithinReachOnly) {
    auto mesh = Build(Floor());
    ASSERT_TRUE(mesh);
    struct Case {
        Vector3 point;
        float reach;
        bool found;
    };
    // Reach counts height as well: a point 1.5 above the floor is found with a reach of 2 but not
    // with 1.
    const Case cases[] = {
        {{3, 0, 2}, 0.5f, true},                                // on the mesh
        {{3, 1.5f, 2}, 2.0f, true},                             // above it, within reach
        {{3, 1.5f, 2}, 1.0f, false}, {{12, 0, 0}, 1.0f, false}, // beside the floor: its edge is 2.5 away
        {{12, 0, 0}, 3.0f, true},    {{60, 0, 60}, 5.0f, false},
    };
    for (const Case& c : cases) {
        engine::NavMeshHit hit = mesh->SamplePosition(c.point, c.reach, All);
        EXPECT_EQ(hit.hit, c.found) << c.point.x << ", " << c.point.y << " reach " << c.reach;
        if (hit.hit) {
            EXPECT_LE(hit.distance, c.reach);
            EXPECT_NEAR(hit.position.y, 0.0f, 0.3f);
            // The floor's edge is at 10 and the mesh ends a radius before it, at 9.5. This matters
            // for the sample from x = 12, which has to land on that edge.
            EXPECT_LE(std::abs(hit.position.x), 10.0f - 0.5f + 0.05f);
            EXPECT_EQ(hit.mask, 1 << Areas::Walkable);
        }
    }
    // A walkable-only sample does not see ground of another area.
    NavMeshBuildInput input = Floor();
    // Covers z from -2 to 2 over the full width of the floor with area 3. The ground stays part of
    // the mesh and only changes its area.
    input.markers.push_back(Box({0, 0, 0}, {20, 2, 4}, 3));
    auto marked = Build(input);
    EXPECT_EQ(marked->SamplePosition({0, 0, 0}, 0.5f, All).mask, 1 << 3);
    // The nearest walkable ground is 2 away, at the edge of the strip, so with area 3 masked out
    // nothing lies within 0.5.
    EXPECT_FALSE(marked->SamplePosition({0, 0, 0}, 0.5f, 1 << Areas::Walkable).hit);
}

TEST(NavMeshBuilder, AreaMaskDecidesWhetherAStripCanBeCrossed) {
    NavMeshBuildInput input = Floor();
    input.markers.push_back(Box({0, 0, 0}, {20, 2, 4}, 3));
    auto mesh = Build(input);
    ASSERT_TRUE(mesh);
    NavMeshPath path;
    ASSERT_TRUE(mesh->CalculatePath({0, 0, -6}, {0, 0, 6}, All, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);

    // The end lies beyond the strip: reachable only in part, ending short of the strip.
    ASSERT_TRUE(mesh->CalculatePath({0, 0, -6}, {0, 0, 6}, 1 << Areas::Walkable, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
    // The strip begins at z = -2, so a path that respects the mask ends about there. The 0.5 is
    // room for the size of the cells.
    EXPECT_LT(path.corners.back().z, -1.5f);

    // Start or end away from the mesh: no path at all.
    EXPECT_FALSE(mesh->CalculatePath({0, 0, -6}, {40, 0, 6}, All, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
    // The same path object held corners from the query before. A failed query has to empty it.
    EXPECT_TRUE(path.corners.empty());
    // Here the start itself is on the strip that the mask leaves out, so there is nowhere to
    // begin.
    EXPECT_FALSE(mesh->CalculatePath({0, 0, 0}, {0, 0, 6}, 1 << Areas::Walkable, path));
}

TEST(NavMeshBuilder, BadInputFailsOrIsPutRightWithAMessage) {
    NavMeshBuildInput empty;
    auto none = NavMeshBuilder::Build(Settings(), empty);
    ASSERT_FALSE(none.ok());
    EXPECT_NE(none.error().find("no ground geometry"), std::string::npos);

    NavMeshBuildInput covered = Floor();
    covered.markers.push_back(Box({0, 0, 0}, {30, 4, 30}, Areas::NotWalkable));
    auto all = NavMeshBuilder::Build(Settings(), covered);
    ASSERT_FALSE(all.ok());
    EXPECT_NE(all.error().find("nothing walkable"), std::string::npos);

    NavMeshBuildInput badIndex = Floor();
    // One box has far fewer vertices than this index asks for.
    badIndex.triangles.back() = 99;
    EXPECT_FALSE(NavMeshBuilder::Build(Settings(), badIndex).ok());

    NavMeshBuildInput badArea = Floor();
    badArea.markers.push_back(Box({0, 0, 0}, {1, 1, 1}, 16));
    EXPECT_FALSE(NavMeshBuilder::Build(Settings(), badArea).ok());

    // A floor seen from below (wound the other way) is not walkable.
    NavMeshBuildInput flipped;
    flipped.vertices = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};
    flipped.triangles = {0, 2, 1, 0, 3, 2};
    EXPECT_FALSE(NavMeshBuilder::Build(Settings(), flipped).ok());
    // The sides from the first vertex are (0, 0, 10) and (10, 0, 10). Their cross product is (0,
    // 100, 0), which points up, so this side is ground; the order tried before points down.
    flipped.triangles = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(NavMeshBuilder::Build(Settings(), flipped).ok());

    struct Case {
        const char* what;
        NavMeshBuildSettings settings;
        const char* warning;
        // Cases that name no floor of their own get this one.
        Vector3 floorSize{20, 1, 20};
    };
    NavMeshBuildSettings negativeRadius = Settings();
    negativeRadius.agentRadius = -1.0f;
    NavMeshBuildSettings zeroCell = Settings();
    zeroCell.cellSize = 0.0f;
    NavMeshBuildSettings zeroHeight = Settings();
    zeroHeight.agentHeight = 0.0f;
    NavMeshBuildSettings hugeGrid = Settings();
    // On the floor of 100 x 4 given below, this asks for 10000 cells along x. The build still has
    // to succeed, with a warning.
    hugeGrid.cellSize = 0.01f;
    const Case cases[] = {{"negative radius", negativeRadius, "agent radius -1"},
                          {"zero cell size", zeroCell, "cell size 0"},
                          {"zero height", zeroHeight, "agent height 0"},
                          {"too many cells", hugeGrid, "too large for one tile", {100, 1, 4}}};
    for (const Case& c : cases) {
        // Made anew for each case, so a warning counts only for the settings that caused it.
        LogCapture log;
        NavMeshBuildInput floor;
        floor.AddSolidBox(Box({0, -0.5f, 0}, c.floorSize));
        auto built = NavMeshBuilder::Build(c.settings, floor);
        ASSERT_TRUE(built.ok()) << c.what << ": " << built.error();
        EXPECT_TRUE(log.Has(c.warning)) << c.what;
        // A build that reports success could still hold no usable ground. Finding the middle of
        // the floor rules that out.
        EXPECT_TRUE(built.value()->SamplePosition({0, 0, 0}, 0.5f, All).hit) << c.what;
    }
}

TEST(NavMeshBuilder, ExtremeGeometryBuildsOrFailsWithoutHarm) {
    struct Case {
        const char* what;
        Vector3 floorSize;
        Vector3 markerSize;
        bool builds;
    };
    // The floor of 0.6 fails because a radius of 0.5 is taken off each side, which needs more than
    // 1.0. The huge marker fails because it covers all the ground, while one without size takes
    // nothing away.
    const Case cases[] = {
        {"a floor thinner than a cell", {20, 1e-4f, 20}, {0, 0, 0}, true},
        {"a floor narrower than the agent", {0.6f, 1, 0.6f}, {0, 0, 0}, false},
        {"a marker of no size", {20, 1, 20}, {0, 0, 0}, true},
        {"a marker far larger than the floor", {20, 1, 20}, {1e7f, 1e7f, 1e7f}, false},
    };
    for (const Case& c : cases) {
        NavMeshBuildInput input;
        // Half the height below 0 keeps the top at 0 whatever the thickness, so the marker at the
        // origin always meets the surface.
        input.AddSolidBox(Box({0, -c.floorSize.y * 0.5f, 0}, c.floorSize));
        input.markers.push_back(Box({0, 0, 0}, c.markerSize, Areas::NotWalkable));
        auto built = NavMeshBuilder::Build(Settings(), input);
        // The error is read only when the build failed, as only then is there one.
        EXPECT_EQ(built.ok(), c.builds) << c.what << (built ? "" : ": " + built.error());
    }
    NavMeshBuildInput notANumber = Floor();
    // A single bad coordinate is enough: the build must refuse it and say why, not return a mesh.
    notANumber.vertices[0].x = std::numeric_limits<float>::quiet_NaN();
    auto nan = NavMeshBuilder::Build(Settings(), notANumber);
    ASSERT_FALSE(nan.ok());
    EXPECT_NE(nan.error().find("not a finite number"), std::string::npos);
}

} // namespace
