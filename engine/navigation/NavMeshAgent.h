#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshTypes.h"

#include <cstdint>
#include <vector>

namespace engine {

// Moves and turns its object over the navigation mesh towards a destination, steering around the
// other agents. Authored fields (all plain, read every frame, so game code may change them):
//   speed             top speed, units per second (3.5); 0 plans paths but never moves
//   acceleration      units per second squared, also used to brake (8)
//   angularSpeed      how fast it turns to face where it goes, degrees per second (120)
//   stoppingDistance  it stops this far from the destination (0)
//   autoBraking       slow down in time to stop at stoppingDistance (true); when false it keeps
//                     full speed until there and then brakes
//   radius, height    its cylinder for avoidance (0.5, 2); a radius of 0 or less counts as 0.05
//   areaMask          the areas it may use, bit n for area n (-1: all)
//   isStopped         halts it along its path, keeping the path (false)
//
// Who moves the object. The agent moves its object in the navigation phase, after Update and
// before LateUpdate: it sets the world position to its place on the mesh and turns the object
// about the vertical towards its velocity. If anything else moved the object since (game code,
// a dynamic rigid body shoved by a ram, a parent), the agent follows before it steers: a move of
// up to two radii (at least 1 unit) slides it over the mesh to the object's new position, up to a
// wall, keeping its path; a longer one places it at the mesh point nearest the object's new
// position, as Warp does but keeping its destination. Either way the object is put where the
// agent now is and the agent drives on from there. So a car whose body is made dynamic for a ram
// and whose agent stays enabled, or is enabled again the next frame, carries on from where the
// shove left it.
//
// Off the mesh. An agent that finds no mesh near its object (on enabling, after a resync, or
// when the scene has no mesh) parks: isOnNavMesh is false, it leaves its object alone, logs a
// warning once, and tries again when its object moves or the mesh is rebuilt. Calls that need
// the mesh return false or nothing and log why.
//
// Disabling the agent takes it out of the crowd and forgets its path; enabling it places it at
// its object's position again.
class NavMeshAgent : public Component {
public:
    NavMeshAgent();
    ~NavMeshAgent() override;

    float speed = 3.5f;
    float acceleration = 8.0f;
    float angularSpeed = 120.0f;
    float stoppingDistance = 0.0f;
    bool autoBraking = true;
    float radius = 0.5f;
    float height = 2.0f;
    int areaMask = NavMesh::AllAreas;
    bool isStopped = false;

    static void Describe(FieldList<NavMeshAgent>& f);

    bool isOnNavMesh();
    // Heads for the mesh point nearest to target. A target with no mesh near is replaced by the
    // nearest mesh point within 100 units (with a warning); false when there is none, or when
    // the agent is disabled or off the mesh. Warnings come once until a destination is taken
    // as asked, as game code may set one every frame.
    bool SetDestination(Vector3 target);
    // The mesh point it heads for (its position when it has none).
    Vector3 destination();
    bool hasPath();
    bool pathPending();
    // Its position, then the corners of its path; partial when the destination cannot be
    // reached; invalid and empty without a destination.
    NavMeshPath path();
    // The same into a path kept by the caller, reusing its storage (no allocation once it has grown).
    void path(NavMeshPath& into);
    // Along the path to its end: 0 without a destination, infinity while the path is pending or
    // when the agent is off the mesh.
    float remainingDistance();
    // After the last navigation step.
    Vector3 velocity() const { return currentVelocity; }
    // Moves the agent and its object to the mesh point nearest position and forgets the path;
    // false (and nothing moves) when the mesh is not near.
    bool Warp(Vector3 position);
    void ResetPath();

    void OnEnable() override;
    void OnDisable() override;

    // The navigation frame: place or resync and set the crowd parameters; then write back.
    void BeforeCrowd();
    void AfterCrowd(float deltaTime);

private:
    bool Placed();
    bool PlaceAt(Vector3 position);
    void Park(Vector3 position, const char* why);
    void LeaveCrowd();
    float CorridorDistance();
    std::string Name() const;

    int crowdId = -1;
    uint64_t placedVersion = 0;
    bool parked = false;
    Vector3 parkedAt;
    bool hasDestination = false;
    Vector3 target;
    Vector3 lastWritten;
    Vector3 currentVelocity;
    bool warnedDestination = false;
    bool warnedShape = false;
    // The corridor's corners, kept so that measuring it every frame reuses the same room.
    std::vector<Vector3> corners;
};

} // namespace engine
