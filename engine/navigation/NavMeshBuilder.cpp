/*
 * Turns ground triangles and marker boxes into a single Detour tile by running Recast's stages in
 * a fixed order. Build rejects bad input, repairs the settings, lays the grid and hands one
 * RecastBuild from stage to stage; each stage works on what the one before left there, and the
 * first failure ends the build with its message. The stages share one copy of the settings, whose
 * cell size MakeGrid may still enlarge, so anything measured in cells has to be worked out after
 * that. Areas travel shifted up by one, because Recast's 0 means nothing walkable, and shift back
 * only where polygon flags are written.
 */
#include "engine/navigation/NavMeshBuilder.h"

#include "engine/core/Log.h"
#include "engine/navigation/detail/NavMeshDetour.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace engine {

namespace {

// One tile holds at most this many cells a side; bigger grounds get coarser cells.
constexpr int MaxGridSide = 2048;
// Detour packs polygons of at most six vertices, so a larger value would make dtCreateNavMeshData
// fail.
constexpr int VerticesPerPolygon = 6;
// Size of the query's node pool. A search that uses it up ends early with the best corridor found
// so far, which CalculatePath reports as partial.
constexpr int QueryNodes = 4096;

// Recast reserves area 0 for "nothing here"; our area n is Recast's n + 1.
unsigned char RecastArea(int area) {
    // NotWalkable maps to Recast's null area, so marking cells with it removes them; an area 3 is
    // stored as 4.
    return area == NavMeshAreas::NotWalkable ? RC_NULL_AREA : static_cast<unsigned char>(area + 1);
}

class LoggingContext : public rcContext {
public:
    LoggingContext() : rcContext(true) {}

protected:
    // Passes on errors only and drops Recast's progress and warning messages. The clamp keeps a
    // negative length from turning into a huge size_t.
    void doLog(const rcLogCategory category, const char* message, const int length) override {
        if (category == RC_LOG_ERROR) {
            Log::Warning("Navigation mesh build: {}",
                         std::string(message, static_cast<size_t>(std::max(length, 0))));
        }
    }
};

// Bits 0, 1 and 2 of a corner's index choose the sign of x, y and z: corner 5 (binary 101) is +x,
// -y, +z. The face table in AddSolidBox depends on this order.
std::array<Vector3, 8> Corners(const NavMeshBox& box) {
    std::array<Vector3, 8> corners;
    const Vector3 half = box.size * 0.5f;
    for (int i = 0; i < 8; ++i) {
        const Vector3 local((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                            (i & 4) ? half.z : -half.z);
        corners[static_cast<size_t>(i)] = box.center + box.rotation * local;
    }
    return corners;
}

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The outline of a box seen from above: its corners' convex hull.
std::vector<float> Outline(const std::array<Vector3, 8>& corners) {
    std::vector<Vector3> points(corners.begin(), corners.end());
    // Monotone chain: with the points sorted by x, then z, one sweep forward and one back each
    // build half of the hull.
    std::sort(points.begin(), points.end(),
              [](Vector3 a, Vector3 b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    auto cross = [](Vector3 o, Vector3 a, Vector3 b) {
        return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
    };
    std::vector<Vector3> hull(points.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        // A cross product of zero or less means the middle point lies on the line or inside, so it
        // is dropped. This also removes corners that coincide from above: an axis-aligned box has
        // eight corners but only four places in x and z, and ends with four points.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) {
            --k;
        }
        hull[k++] = points[i];
    }
    // The way back starts at the last point, already in the hull. The limit t stops this sweep
    // from popping points that belong to the first half.
    for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0.0f) {
            --k;
        }
        hull[k++] = points[i - 1];
    }
    // The second sweep ends on the starting point again, so the repeated last entry goes.
    hull.resize(k > 0 ? k - 1 : 0);
    std::vector<float> outline;
    for (Vector3 p : hull) {
        outline.insert(outline.end(), {p.x, p.y, p.z});
    }
    return outline;
}

NavMeshBuildSettings Checked(NavMeshBuildSettings s) {
    // Written as a negated comparison so that NaN, which fails every comparison, is caught as
    // well; the tests below do the same.
    if (!(s.agentRadius >= 0.0f) || !std::isfinite(s.agentRadius)) {
        Log::Warning("Navigation mesh build: agent radius {} is not usable, building for radius 0",
                     s.agentRadius);
        s.agentRadius = 0.0f;
    }
    if (!(s.agentHeight > 0.0f) || !std::isfinite(s.agentHeight)) {
        Log::Warning("Navigation mesh build: agent height {} is not usable, building for height 2",
                     s.agentHeight);
        s.agentHeight = 2.0f;
    }
    if (!(s.agentClimb >= 0.0f) || !std::isfinite(s.agentClimb)) {
        Log::Warning("Navigation mesh build: step height {} is not usable, building for 0", s.agentClimb);
        s.agentClimb = 0.0f;
    }
    // Infinity fails the upper limit, so no separate finite test is needed. Staying below 90 keeps
    // the cosine in WalkableAreas above zero, so a vertical face cannot pass as ground.
    if (!(s.agentSlope >= 0.0f && s.agentSlope < 90.0f)) {
        Log::Warning("Navigation mesh build: slope {} is outside 0..90 degrees, building for 45",
                     s.agentSlope);
        s.agentSlope = 45.0f;
    }
    if (!(s.cellSize > 0.0f) || !std::isfinite(s.cellSize)) {
        const float fallback = s.agentRadius > 0.0f ? s.agentRadius / 3.0f : 0.1f;
        Log::Warning("Navigation mesh build: cell size {} is not usable, building with {}", s.cellSize,
                     fallback);
        s.cellSize = fallback;
    }
    // The floor comes after the fallback, so a tiny radius cannot bring the cell size close to
    // zero: radius 0.003 would give 0.001 and ends at 0.01.
    s.cellSize = std::max(s.cellSize, 0.01f);
    if (!(s.cellHeight > 0.0f) || !std::isfinite(s.cellHeight)) {
        Log::Warning("Navigation mesh build: cell height {} is not usable, building with {}", s.cellHeight,
                     s.cellSize * 0.5f);
        s.cellHeight = s.cellSize * 0.5f;
    }
    s.cellHeight = std::max(s.cellHeight, 0.01f);
    s.minRegionArea = std::max(s.minRegionArea, 0);
    return s;
}

// Owns Recast's intermediate results, so an early return from any stage releases them. A copy
// would free everything twice, so pass it by reference.
struct RecastBuild {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* polygons = nullptr;
    rcPolyMeshDetail* detail = nullptr;

    // Recast's free functions accept null, which covers stages that never ran. A stage that frees
    // a member early must set it to null, or it would be freed again here.
    ~RecastBuild() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polygons);
        rcFreePolyMeshDetail(detail);
    }
};

// Marks the upright prism under the box's outline, from its lowest to its highest corner. A tilted
// box therefore marks more than its own volume.
void MarkBox(rcContext& ctx, const NavMeshBox& box, float climb, rcCompactHeightfield& chf) {
    const auto corners = Corners(box);
    std::vector<float> outline = Outline(corners);
    // Fewer than three hull points (nine floats) enclose no area: a box with no extent seen from
    // above marks nothing.
    if (outline.size() < 9) {
        return;
    }
    // The range comes from the rotated corners, since a tilted box reaches beyond half its size.y.
    // With a lowest corner at 1 and a climb of 0.4, marking starts at 0.6.
    float low = corners[0].y;
    float high = corners[0].y;
    for (Vector3 c : corners) {
        low = std::min(low, c.y);
        high = std::max(high, c.y);
    }
    // A box standing on the ground reaches the ground's surface, a step below its base at most.
    rcMarkConvexPolyArea(&ctx, outline.data(), static_cast<int>(outline.size() / 3), low - climb, high,
                         RecastArea(box.area), chf);
}

// Why the input cannot be built from, or nothing.
Result<> CheckInput(const NavMeshBuildInput& input) {
    // Whole triangles only: two stray indices count as no geometry, while four pass this test and
    // fail the one for multiples of three.
    const int triangleCount = static_cast<int>(input.triangles.size() / 3);
    if (input.vertices.empty() || triangleCount == 0) {
        return Result<>::Fail("no ground geometry to build a navigation mesh from");
    }
    if (input.triangles.size() % 3 != 0) {
        return Result<>::Fail("triangle indices are not a multiple of three");
    }
    if (!input.triangleAreas.empty() && input.triangleAreas.size() != static_cast<size_t>(triangleCount)) {
        return Result<>::Fail(
            fmt::format("{} triangle areas for {} triangles", input.triangleAreas.size(), triangleCount));
    }
    // WalkableAreas and Recast index the vertices without checking, so a bad index must be stopped
    // here.
    for (int index : input.triangles) {
        if (index < 0 || static_cast<size_t>(index) >= input.vertices.size()) {
            return Result<>::Fail(
                fmt::format("triangle index {} is outside the {} vertices", index, input.vertices.size()));
        }
    }
    // One NaN or infinite coordinate would spoil the bounds, and with them the size of the whole
    // grid.
    for (Vector3 v : input.vertices) {
        if (!Finite(v)) {
            return Result<>::Fail("a ground vertex is not a finite number");
        }
    }
    for (int area : input.triangleAreas) {
        if (area < 0 || area >= NavMeshAreas::Count) {
            return Result<>::Fail(fmt::format("area {} is outside 0..{}", area, NavMeshAreas::Count - 1));
        }
    }
    for (const NavMeshBox& box : input.markers) {
        if (box.area < 0 || box.area >= NavMeshAreas::Count) {
            return Result<>::Fail(fmt::format("area {} is outside 0..{}", box.area, NavMeshAreas::Count - 1));
        }
    }
    return {};
}

// The ground as Recast reads it, and the one tile's grid over it.
struct Grid {
    std::vector<float> verts;
    int vertexCount = 0;
    int triangleCount = 0;
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
    int width = 0;
    int height = 0;
    // In cells.
    int walkableHeight = 0;
    // The cell counts round towards caution: height and radius up, climb down. With cells 0.2 high
    // and across, an agent 1.9 high needs 10 cells of headroom, a climb of 0.5 allows 2 and a
    // radius of 0.5 keeps 3 from walls.
    int walkableClimb = 0;
    int walkableRadius = 0;
};

// Lays the grid over the ground; a ground too large for one tile gets coarser cells (in s).
Grid MakeGrid(NavMeshBuildSettings& s, const NavMeshBuildInput& input) {
    Grid g;
    g.verts.reserve(input.vertices.size() * 3);
    for (Vector3 v : input.vertices) {
        g.verts.insert(g.verts.end(), {v.x, v.y, v.z});
    }
    g.vertexCount = static_cast<int>(input.vertices.size());
    g.triangleCount = static_cast<int>(input.triangles.size() / 3);
    rcCalcBounds(g.verts.data(), g.vertexCount, g.bmin, g.bmax);
    // Room above the highest floor for an agent standing on it.
    g.bmax[1] += s.agentHeight;
    rcCalcGridSize(g.bmin, g.bmax, s.cellSize, &g.width, &g.height);
    if (g.width > MaxGridSide || g.height > MaxGridSide) {
        // Scales the cells by how far the longer side exceeds the limit. For 1000 units at 0.2
        // that is 5000 cells, so the size becomes 0.2 * 5000 / 2048, about 0.488.
        const float coarser =
            s.cellSize * static_cast<float>(std::max(g.width, g.height)) / static_cast<float>(MaxGridSide);
        Log::Warning("Navigation mesh build: {}x{} cells of {} is too large for one tile, using cells of {}",
                     g.width, g.height, s.cellSize, coarser);
        // The small extra keeps rounding from landing one cell over the limit; the example above
        // ends at about 2046 cells. Writing to s matters, as the later stages and the tile must
        // use the same size.
        s.cellSize = coarser * 1.001f;
        rcCalcGridSize(g.bmin, g.bmax, s.cellSize, &g.width, &g.height);
    }
    // Recast rounds to the nearest cell, so ground narrower than half a cell would get a grid of
    // width 0.
    g.width = std::max(g.width, 1);
    g.height = std::max(g.height, 1);
    g.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    g.walkableClimb = static_cast<int>(std::floor(s.agentClimb / s.cellHeight));
    g.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    return g;
}

// Which triangles can be stood on: upward enough, then the area they were given.
std::vector<unsigned char> WalkableAreas(const NavMeshBuildSettings& s, const NavMeshBuildInput& input,
                                         int triangleCount) {
    // Triangles that stay at the null area are still rasterised: they cannot be stood on, but they
    // block the space they fill.
    std::vector<unsigned char> areas(static_cast<size_t>(triangleCount), RC_NULL_AREA);
    // The steepest allowed slope as the smallest upward part of a unit normal. For 45 degrees it
    // is about 0.707: a 30 degree ramp (0.866) passes, a 60 degree one (0.5) does not.
    const float walkableY = std::cos(s.agentSlope / 180.0f * 3.14159265f);
    for (int t = 0; t < triangleCount; ++t) {
        const Vector3 a = input.vertices[static_cast<size_t>(input.triangles[static_cast<size_t>(t) * 3])];
        const Vector3 b =
            input.vertices[static_cast<size_t>(input.triangles[static_cast<size_t>(t) * 3 + 1])];
        const Vector3 c =
            input.vertices[static_cast<size_t>(input.triangles[static_cast<size_t>(t) * 3 + 2])];
        // The winding decides which side is up, so a floor wound the other way has a downward
        // normal and is not walkable.
        const Vector3 normal = Vector3::Cross(b - a, c - a).normalized();
        if (normal.y > walkableY) {
            areas[static_cast<size_t>(t)] =
                RecastArea(input.triangleAreas.empty() ? NavMeshAreas::Walkable
                                                       : input.triangleAreas[static_cast<size_t>(t)]);
        }
    }
    return areas;
}

// Stage 1: the ground rasterised into spans, with the spans no agent can stand on filtered out.
Result<> Rasterise(rcContext& ctx, const NavMeshBuildSettings& s, const NavMeshBuildInput& input,
                   const Grid& g, const std::vector<unsigned char>& areas, RecastBuild& build) {
    build.solid = rcAllocHeightfield();
    if (!build.solid || !rcCreateHeightfield(&ctx, *build.solid, g.width, g.height, g.bmin, g.bmax,
                                             s.cellSize, s.cellHeight)) {
        return Result<>::Fail("out of memory for the height field");
    }
    if (!rcRasterizeTriangles(&ctx, g.verts.data(), g.vertexCount, input.triangles.data(), areas.data(),
                              g.triangleCount, *build.solid, g.walkableClimb)) {
        return Result<>::Fail("could not rasterise the ground");
    }
    // This filter can make spans walkable again, namely low obstacles within a step of walkable
    // ground, while the next two only take spans away. Run after them, it could bring back a span
    // they had removed.
    rcFilterLowHangingWalkableObstacles(&ctx, g.walkableClimb, *build.solid);
    rcFilterLedgeSpans(&ctx, g.walkableHeight, g.walkableClimb, *build.solid);
    rcFilterWalkableLowHeightSpans(&ctx, g.walkableHeight, *build.solid);
    return {};
}

// Stage 2: the open spans, carved and marked by the boxes and kept the agent's radius from walls.
Result<> BuildCompact(rcContext& ctx, const NavMeshBuildSettings& s, const NavMeshBuildInput& input,
                      const Grid& g, RecastBuild& build) {
    build.compact = rcAllocCompactHeightfield();
    if (!build.compact ||
        !rcBuildCompactHeightfield(&ctx, g.walkableHeight, g.walkableClimb, *build.solid, *build.compact)) {
        return Result<>::Fail("could not build the compact height field");
    }
    // Each stage needs only the one before it: freeing as it goes keeps the build's peak memory down.
    rcFreeHeightField(build.solid);
    build.solid = nullptr;
    // Carve first, so that the erosion below keeps the agent's radius from carved edges too.
    for (const NavMeshBox& box : input.markers) {
        if (box.area == NavMeshAreas::NotWalkable) {
            MarkBox(ctx, box, s.agentClimb, *build.compact);
        }
    }
    if (!rcErodeWalkableArea(&ctx, g.walkableRadius, *build.compact)) {
        return Result<>::Fail("could not keep the agent radius from the walls");
    }
    // Marking skips cells that are already null, so these boxes cannot bring back carved or eroded
    // ground. Where two of them overlap, the later one in the list wins.
    for (const NavMeshBox& box : input.markers) {
        if (box.area != NavMeshAreas::NotWalkable) {
            MarkBox(ctx, box, s.agentClimb, *build.compact);
        }
    }
    return {};
}

// Stage 3: regions, their outlines and the polygons that fill them.
Result<> BuildPolygons(rcContext& ctx, const NavMeshBuildSettings& s, RecastBuild& build) {
    // The regions grow from the distance field, so it has to be built first. The border is 0
    // because a single tile has no neighbours; the last two arguments are counts of cells: smaller
    // isolated regions are dropped, and regions below 20 are merged into a neighbour where
    // possible.
    if (!rcBuildDistanceField(&ctx, *build.compact) ||
        !rcBuildRegions(&ctx, *build.compact, 0, s.minRegionArea, 20)) {
        return Result<>::Fail("could not split the walkable ground into regions");
    }
    build.contours = rcAllocContourSet();
    // Long outline edges are split at 12 units, given in cells: 48 for a cell size of 0.25. Cells
    // larger than 12 units give 0, which turns splitting off.
    const int maxEdgeLength = static_cast<int>(12.0f / s.cellSize);
    if (!build.contours || !rcBuildContours(&ctx, *build.compact, 1.3f, maxEdgeLength, *build.contours)) {
        return Result<>::Fail("could not trace the walkable outlines");
    }
    build.polygons = rcAllocPolyMesh();
    if (!build.polygons || !rcBuildPolyMesh(&ctx, *build.contours, VerticesPerPolygon, *build.polygons)) {
        return Result<>::Fail("could not build the polygons");
    }
    // Only the contours can go here; BuildDetail still samples heights from the compact field.
    rcFreeContourSet(build.contours);
    build.contours = nullptr;
    const rcPolyMesh& pmesh = *build.polygons;
    // Detour refuses to pack a tile without polygons, so this case is caught here, where the
    // message can say why.
    if (pmesh.npolys == 0) {
        return Result<>::Fail("nothing walkable is left (no upward ground, or obstacles cover all of it)");
    }
    // Polygons refer to their vertices by 16-bit index, with 0xffff reserved to mean none.
    if (pmesh.nverts >= 0xffff) {
        return Result<>::Fail(
            fmt::format("{} vertices are too many for one tile; use larger cells", pmesh.nverts));
    }
    return {};
}

// Stage 4: the heights within each polygon, and each polygon's area as its flag.
Result<> BuildDetail(rcContext& ctx, const NavMeshBuildSettings& s, RecastBuild& build) {
    rcPolyMesh& pmesh = *build.polygons;
    build.detail = rcAllocPolyMeshDetail();
    // Samples heights every six cells (1.5 units for cells of 0.25) and lets the detail surface
    // stray from the ground by one cell height.
    if (!build.detail ||
        !rcBuildPolyMeshDetail(&ctx, pmesh, *build.compact, s.cellSize * 6.0f, s.cellHeight, *build.detail)) {
        return Result<>::Fail("could not build the detail mesh");
    }
    for (int i = 0; i < pmesh.npolys; ++i) {
        // Our area n is Recast's n + 1; its mask bit is the polygon's flag.
        pmesh.flags[i] = static_cast<unsigned short>(1u << (pmesh.areas[i] - 1));
    }
    return {};
}

// Stage 5: the polygons packed into a Detour tile and loaded as a mesh with its query.
Result<std::shared_ptr<const NavMeshData>> MakeDetourMesh(const NavMeshBuildSettings& s,
                                                          const RecastBuild& build) {
    using Built = Result<std::shared_ptr<const NavMeshData>>;
    const rcPolyMesh& pmesh = *build.polygons;
    dtNavMeshCreateParams params;
    // Fields not set below stay 0: no off-mesh connections, and tile position 0, 0.
    std::memset(&params, 0, sizeof(params));
    params.verts = pmesh.verts;
    params.vertCount = pmesh.nverts;
    params.polys = pmesh.polys;
    params.polyAreas = pmesh.areas;
    params.polyFlags = pmesh.flags;
    params.polyCount = pmesh.npolys;
    params.nvp = pmesh.nvp;
    params.detailMeshes = build.detail->meshes;
    params.detailVerts = build.detail->verts;
    params.detailVertsCount = build.detail->nverts;
    params.detailTris = build.detail->tris;
    params.detailTriCount = build.detail->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    rcVcopy(params.bmin, pmesh.bmin);
    rcVcopy(params.bmax, pmesh.bmax);
    // The polygon vertices are stored as whole cells from bmin, so these must be the sizes the
    // grid was built with, including any coarsening.
    params.cs = s.cellSize;
    params.ch = s.cellHeight;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
        return Built::Fail("could not pack the navigation mesh");
    }

    auto impl = std::make_unique<NavMeshData::Impl>();
    impl->mesh = dtAllocNavMesh();
    if (!impl->mesh) {
        dtFree(data);
        return Built::Fail("out of memory for the navigation mesh");
    }
    // With DT_TILE_FREE_DATA the mesh owns the buffer once init succeeds; until then it is ours,
    // so each failure up to here frees it.
    if (dtStatusFailed(impl->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return Built::Fail("could not load the navigation mesh");
    }
    impl->query = dtAllocNavMeshQuery();
    // From here on a failure needs no cleanup: Impl's destructor frees the mesh, and the tile data
    // with it.
    if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh, QueryNodes))) {
        return Built::Fail("could not set up navigation queries");
    }
    // These are the repaired and possibly coarsened settings, not those requested; QueryExtents
    // takes its search box from them.
    impl->settings = s;
    impl->boundsMin = FromDetour(pmesh.bmin);
    impl->boundsMax = FromDetour(pmesh.bmax);
    impl->polygonCount = pmesh.npolys;
    return std::shared_ptr<const NavMeshData>(std::make_shared<NavMeshData>(std::move(impl)));
}

} // namespace

// Adds one area for each of its twelve triangles. When it is mixed with triangles listed by hand,
// those need areas too, or CheckInput rejects the input because the two counts differ.
void NavMeshBuildInput::AddSolidBox(const NavMeshBox& box) {
    const auto corners = Corners(box);
    // Taken before the corners are added, so the indices point at this box's own: after one
    // earlier box, corner 2 becomes vertex 10.
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), corners.begin(), corners.end());
    // Corner i has +x for bit 0, +y for bit 1, +z for bit 2. Top faces up, bottom down, sides any way.
    static constexpr int faces[12][3] = {{2, 6, 7}, {2, 7, 3}, {0, 5, 4}, {0, 1, 5}, {0, 4, 6}, {0, 6, 2},
                                         {1, 3, 7}, {1, 7, 5}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
    for (const auto& face : faces) {
        for (int corner : face) {
            triangles.push_back(base + corner);
        }
        triangleAreas.push_back(box.area);
    }
}

Result<std::shared_ptr<const NavMeshData>> NavMeshBuilder::Build(const NavMeshBuildSettings& requested,
                                                                 const NavMeshBuildInput& input) {
    using Built = Result<std::shared_ptr<const NavMeshData>>;
    if (Result<> checked = CheckInput(input); !checked) {
        return Built::Fail(checked.error());
    }
    // A working copy, as MakeGrid may change it; the calls below must see the result, so the grid
    // comes before the areas and stages.
    NavMeshBuildSettings s = Checked(requested);
    const Grid grid = MakeGrid(s, input);
    const std::vector<unsigned char> areas = WalkableAreas(s, input, grid.triangleCount);

    LoggingContext ctx;
    RecastBuild build;
    Result<> stage = Rasterise(ctx, s, input, grid, areas, build);
    if (stage) {
        stage = BuildCompact(ctx, s, input, grid, build);
    }
    if (stage) {
        stage = BuildPolygons(ctx, s, build);
    }
    if (stage) {
        stage = BuildDetail(ctx, s, build);
    }
    if (!stage) {
        return Built::Fail(stage.error());
    }
    // Detour copies the polygon and detail arrays into its own buffer, so the mesh stays valid
    // after build is destroyed on return.
    return MakeDetourMesh(s, build);
}

} // namespace engine
