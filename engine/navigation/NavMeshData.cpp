/*
 * Answers nearest-point and path queries on a built mesh. Both kinds first snap world points to a
 * polygon through Impl::Nearest, under a filter made from the area mask; CalculatePath then
 * searches for a corridor of polygons and pulls it tight into corners. The methods are const, yet
 * path searches share the one Detour query and its node pool, so they must not overlap on
 * different threads.
 */
#include "engine/navigation/NavMeshData.h"

#include "engine/navigation/detail/NavMeshDetour.h"

#include <DetourCommon.h>
#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Longest polygon corridor and corner list a path query returns; a city-sized mesh stays far below.
constexpr int MaxPathPolygons = 4096;

} // namespace

// The query refers to the mesh, so it goes first.
NavMeshData::Impl::~Impl() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}

dtQueryFilter NavMeshData::Impl::Filter(int areaMask) {
    dtQueryFilter filter;
    // Each polygon has the flag 1 << area, so mask 5 admits areas 0 and 2. A mask of -1 becomes
    // 0xffff, and 0 admits nothing.
    filter.setIncludeFlags(static_cast<unsigned short>(static_cast<unsigned int>(areaMask) & 0xffffu));
    filter.setExcludeFlags(0);
    return filter;
}

dtPolyRef NavMeshData::Impl::Nearest(Vector3 point, Vector3 halfExtents, const dtQueryFilter& filter,
                                     Vector3& onMesh) const {
    const float center[3] = {point.x, point.y, point.z};
    const float extents[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    dtPolyRef ref = 0;
    float nearest[3] = {point.x, point.y, point.z};
    // Detour reports success with a reference of 0 when the box holds no matching polygon, so both
    // are tested. onMesh is then left as it was.
    if (dtStatusFailed(query->findNearestPoly(center, extents, &filter, &ref, nearest)) || ref == 0) {
        return 0;
    }
    onMesh = FromDetour(nearest);
    return ref;
}

NavMeshData::NavMeshData(std::unique_ptr<Impl> impl) : state(std::move(impl)) {}

NavMeshData::~NavMeshData() = default;

NavMeshHit NavMeshData::SamplePosition(Vector3 point, float maxDistance, int areaMask) const {
    NavMeshHit hit;
    // The negated comparison also turns away a NaN distance. An infinite one passes, and the
    // search box is capped at 1e6.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z) ||
        !(maxDistance >= 0.0f)) {
        return hit;
    }
    // Detour looks in a box; the sphere test below keeps only what lies within maxDistance.
    const float reach = std::min(std::max(maxDistance, 1e-4f), 1e6f);
    const dtQueryFilter filter = Impl::Filter(areaMask);
    Vector3 onMesh;
    const dtPolyRef ref = state->Nearest(point, {reach, reach, reach}, filter, onMesh);
    if (ref == 0) {
        return hit;
    }
    // The box reaches further at its corners: with maxDistance 1, a mesh point 0.9 away in both x
    // and z is found but lies about 1.27 away, so it is no hit.
    const float distance = Vector3::Distance(point, onMesh);
    if (distance > maxDistance) {
        return hit;
    }
    unsigned short flags = 0;
    state->mesh->getPolyFlags(ref, &flags);
    hit.position = onMesh;
    hit.distance = distance;
    hit.mask = flags;
    hit.hit = true;
    return hit;
}

bool NavMeshData::CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path) const {
    // Cleared before anything can fail, so a false return leaves no corners from an earlier path.
    path.ClearCorners();
    const dtQueryFilter filter = Impl::Filter(areaMask);
    Vector3 start;
    Vector3 end;
    const dtPolyRef startRef = state->Nearest(from, QueryExtents(), filter, start);
    const dtPolyRef endRef = state->Nearest(to, QueryExtents(), filter, end);
    if (startRef == 0 || endRef == 0) {
        return false;
    }
    std::vector<dtPolyRef> polygons(MaxPathPolygons);
    int polygonCount = 0;
    const float startPos[3] = {start.x, start.y, start.z};
    float endPos[3] = {end.x, end.y, end.z};
    const dtStatus found = state->query->findPath(startRef, endRef, startPos, endPos, &filter,
                                                  polygons.data(), &polygonCount, MaxPathPolygons);
    if (dtStatusFailed(found) || polygonCount == 0) {
        return false;
    }
    bool partial = dtStatusDetail(found, DT_PARTIAL_RESULT);
    // When the target cannot be reached, the corridor ends at the polygon closest to it. The end
    // point moves onto that polygon so that the corners stay inside the corridor.
    if (polygons[polygonCount - 1] != endRef) {
        partial = true;
        float closest[3];
        if (dtStatusSucceed(
                state->query->closestPointOnPoly(polygons[polygonCount - 1], endPos, closest, nullptr))) {
            dtVcopy(endPos, closest);
        }
    }
    std::vector<float> corners(static_cast<size_t>(MaxPathPolygons) * 3);
    int cornerCount = 0;
    if (dtStatusFailed(state->query->findStraightPath(startPos, endPos, polygons.data(), polygonCount,
                                                      corners.data(), nullptr, nullptr, &cornerCount,
                                                      MaxPathPolygons, 0)) ||
        cornerCount == 0) {
        return false;
    }
    path.corners.reserve(static_cast<size_t>(cornerCount));
    for (int i = 0; i < cornerCount; ++i) {
        path.corners.push_back(FromDetour(&corners[static_cast<size_t>(i) * 3]));
    }
    path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    return true;
}

Vector3 NavMeshData::QueryExtents() const {
    const NavMeshBuildSettings& s = state->settings;
    const float across = std::max(s.agentRadius * 2.0f, 1.0f);
    return {across, std::max(s.agentHeight, 1.0f), across};
}

const NavMeshBuildSettings& NavMeshData::Settings() const {
    return state->settings;
}

int NavMeshData::PolygonCount() const {
    return state->polygonCount;
}

Vector3 NavMeshData::BoundsMin() const {
    return state->boundsMin;
}

Vector3 NavMeshData::BoundsMax() const {
    return state->boundsMax;
}

} // namespace engine
