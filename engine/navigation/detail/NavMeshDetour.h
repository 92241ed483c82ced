#pragma once

// Private to engine/navigation: the Detour objects behind NavMeshData.

#include "engine/navigation/NavMeshData.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

namespace engine {

struct NavMeshData::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    NavMeshBuildSettings settings;
    Vector3 boundsMin;
    Vector3 boundsMax;
    int polygonCount = 0;

    Impl() = default;
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Polygons whose area is in the mask (every area for -1).
    static dtQueryFilter Filter(int areaMask);
    // The nearest polygon within the half extents; 0 when none.
    dtPolyRef Nearest(Vector3 point, Vector3 halfExtents, const dtQueryFilter& filter, Vector3& onMesh) const;
};

inline Vector3 FromDetour(const float* v) {
    return {v[0], v[1], v[2]};
}

} // namespace engine
