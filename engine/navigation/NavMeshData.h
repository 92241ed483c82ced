#pragma once

#include "engine/navigation/NavMeshTypes.h"

#include <memory>

namespace engine {

// A built navigation mesh and the queries on it. Immutable once built, so crowds and queries can
// share it; NavMeshBuilder makes one.
class NavMeshData {
public:
    struct Impl;
    explicit NavMeshData(std::unique_ptr<Impl> impl);
    ~NavMeshData();
    NavMeshData(const NavMeshData&) = delete;
    NavMeshData& operator=(const NavMeshData&) = delete;

    // The mesh point nearest to point within maxDistance (a sphere), on an area in areaMask.
    NavMeshHit SamplePosition(Vector3 point, float maxDistance, int areaMask) const;
    // The shortest path over areas in areaMask. Start and end are first put on the mesh within
    // QueryExtents(); when either has no mesh near, the path is invalid and has no corners. An
    // end that cannot be reached gives a partial path to the reachable point nearest to it.
    bool CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path) const;

    // How far around a point (half a box: across, up, across) a query looks for the mesh.
    Vector3 QueryExtents() const;
    const NavMeshBuildSettings& Settings() const;
    int PolygonCount() const;
    Vector3 BoundsMin() const;
    Vector3 BoundsMax() const;

    Impl& impl() const { return *state; }

private:
    std::unique_ptr<Impl> state;
};

} // namespace engine
