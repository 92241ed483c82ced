#pragma once

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

#include <limits>
#include <vector>

namespace engine {

// Navigation areas are numbered 0..15; an area mask has bit n set for area n. The mesh stores the
// area of every polygon, and queries and agents only use polygons whose area is in their mask.
namespace NavMeshAreas {
constexpr int Walkable = 0;
// Carves: nothing of the mesh is left where it is marked.
constexpr int NotWalkable = 1;
constexpr int Count = 16;
} // namespace NavMeshAreas

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

// Corners from the start to the end (or to the reachable point nearest the end when partial).
struct NavMeshPath {
    std::vector<Vector3> corners;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;

    void ClearCorners() {
        corners.clear();
        status = NavMeshPathStatus::PathInvalid;
    }
    // The sum of the legs between the corners.
    float Length() const {
        float length = 0.0f;
        for (size_t i = 1; i < corners.size(); ++i) {
            length += Vector3::Distance(corners[i - 1], corners[i]);
        }
        return length;
    }
};

// What a position sample found: hit, the nearest mesh point, how far it is and its area's mask bit.
struct NavMeshHit {
    Vector3 position;
    float distance = std::numeric_limits<float>::infinity();
    int mask = 0;
    bool hit = false;
};

// An oriented box in world space. As ground it is solid and its top is walked on; as a marker it
// gives its area to the mesh inside it (NotWalkable removes the mesh there).
struct NavMeshBox {
    Vector3 center;
    Vector3 size{1.0f, 1.0f, 1.0f};
    Quaternion rotation;
    int area = NavMeshAreas::Walkable;
};

// What the mesh is built for: the agent it must fit (the mesh keeps agentRadius from walls and
// carved boxes, leaves out places lower than agentHeight, climbs steps up to agentClimb and
// slopes up to agentSlope degrees) and the voxel size it is sampled at (cellSize across,
// cellHeight up; smaller is finer and slower). Regions smaller than minRegionArea cells are dropped.
struct NavMeshBuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float agentSlope = 45.0f;
    float cellSize = 0.1666667f;
    float cellHeight = 0.1f;
    int minRegionArea = 8;
};

} // namespace engine
