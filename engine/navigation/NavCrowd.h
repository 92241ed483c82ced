#pragma once

#include "engine/core/Vector3.h"
#include "engine/navigation/NavMeshData.h"

#include <memory>
#include <vector>

namespace engine {

// How one crowd member moves: its cylinder, top speed and acceleration, the areas it may use and
// whether it steers around the others (it is always pushed out of overlaps).
struct NavCrowdAgentParams {
    float radius = 0.5f;
    float height = 2.0f;
    float maxSpeed = 3.5f;
    float maxAcceleration = 8.0f;
    int areaMask = -1;
    bool avoidOthers = true;
};

// Agents moving together over one mesh, steering along their corridors and around each other.
// Ids stay valid until removed, also when the crowd grows. Deterministic: the same calls in the
// same order give the same positions. Knows nothing of objects or scenes.
class NavCrowd {
public:
    explicit NavCrowd(std::shared_ptr<const NavMeshData> mesh);
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // Puts an agent on the mesh point nearest to position (within the mesh's query extents);
    // -1 when the mesh is not near.
    int Add(Vector3 position, const NavCrowdAgentParams& params);
    // Whether Add would find the mesh near position.
    bool CanPlace(Vector3 position, int areaMask) const;
    void Remove(int id);
    void SetParams(int id, const NavCrowdAgentParams& params);
    // Slides the agent over the mesh towards position, stopping at walls, and keeps its path;
    // for moves of a few radii at most. False when it could not move at all.
    bool Move(int id, Vector3 position);
    // Heads for the mesh point nearest to target within the query extents; false when none.
    bool SetTarget(int id, Vector3 target);
    void ResetTarget(int id);
    void Update(float deltaTime);

    Vector3 Position(int id) const;
    Vector3 Velocity(int id) const;
    bool HasTarget(int id) const;
    // The path to the target is still being searched.
    bool PathPending(int id) const;
    // No path to the target could be found.
    bool PathFailed(int id) const;
    // The corridor ends short of the target, which cannot be reached.
    bool PathPartial(int id) const;
    // The agent's position, then the corners of its corridor up to its end.
    void Corners(int id, std::vector<Vector3>& corners);
    // Whether the length of those corners is surely above length, told without finding them (the
    // corridor is never shorter than the straight line to its end). False says nothing.
    bool CornersLongerThan(int id, float length) const;
    int AgentCount() const;
    const NavMeshData& Mesh() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace engine
