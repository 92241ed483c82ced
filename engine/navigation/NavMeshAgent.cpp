/*
 * Couples a scene object to an agent in the navigation world's crowd. Placement is lazy: queries
 * and BeforeCrowd go through Placed, which joins the crowd when needed or parks the agent if the
 * mesh is missing or too far. In a frame, BeforeCrowd takes in outside movement and sets the
 * speed, the crowd advances, and AfterCrowd writes position and heading back to the object. A
 * crowdId means something only together with placedVersion, because a change of the world's
 * version makes old ids stale.
 */
#include "engine/navigation/NavMeshAgent.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/navigation/detail/NavigationWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

ENGINE_COMPONENT(NavMeshAgent);

namespace {

// How far from the mesh a destination may lie before the agent gives up on it.
constexpr float DestinationFallbackReach = 100.0f;
// Movement of the object smaller than this is float noise from writing the position, not a move.
constexpr float ResyncTolerance = 1e-3f;
// Also used as the lower bound for height.
constexpr float MinRadius = 0.05f;
// Slower than this the agent keeps its heading.
constexpr float TurnSpeed = 0.05f;

} // namespace

NavMeshAgent::NavMeshAgent() {
    NavigationWorld::Get().agents.push_back(this);
}

NavMeshAgent::~NavMeshAgent() {
    // Leaves the crowd first, so no crowd member remains without its component.
    LeaveCrowd();
    std::erase(NavigationWorld::Get().agents, this);
}

void NavMeshAgent::Describe(FieldList<NavMeshAgent>& f) {
    f.Field("speed", &NavMeshAgent::speed)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Field("autoBraking", &NavMeshAgent::autoBraking)
        .Field("radius", &NavMeshAgent::radius)
        .Field("height", &NavMeshAgent::height)
        .Field("areaMask", &NavMeshAgent::areaMask)
        .Field("isStopped", &NavMeshAgent::isStopped)
        .Method("ResetPath", &NavMeshAgent::ResetPath);
}

std::string NavMeshAgent::Name() const {
    return gameObject ? gameObject->name : std::string("(no object)");
}

void NavMeshAgent::LeaveCrowd() {
    NavigationWorld& world = NavigationWorld::Get();
    // An id from an older version may now belong to another agent, so it is dropped without a
    // Remove.
    if (crowdId >= 0 && world.IsCurrent(placedVersion)) {
        world.ExistingCrowd()->Remove(crowdId);
    }
    crowdId = -1;
}

// Records where and under which version placement failed, so that Placed can refuse cheaply until
// either changes.
void NavMeshAgent::Park(Vector3 position, const char* why) {
    LeaveCrowd();
    // Repeated failures while parked stay silent; a successful PlaceAt clears the flag and so
    // allows a new warning.
    if (!parked) {
        warnedDestination = false;
        Log::Warning("NavMeshAgent '{}': {} at ({}, {}, {}); it stays parked until it is near the mesh",
                     Name(), why, position.x, position.y, position.z);
    }
    parked = true;
    parkedAt = position;
    placedVersion = NavigationWorld::Get().Version();
    currentVelocity = Vector3();
}

// Joins the crowd afresh at position and moves the object onto the mesh point found there. A
// destination set earlier is requested again, which is how an agent resumes its way after the mesh
// was rebuilt.
bool NavMeshAgent::PlaceAt(Vector3 position) {
    NavigationWorld& world = NavigationWorld::Get();
    NavCrowd* crowd = world.Crowd();
    LeaveCrowd();
    if (!crowd) {
        Park(position, "the scene has no navigation mesh; its object is");
        return false;
    }
    if ((!(radius > 0.0f) || !(height > 0.0f)) && !warnedShape) {
        Log::Warning("NavMeshAgent '{}': radius {} and height {} must be above 0; using at least {}", Name(),
                     radius, height, MinRadius);
        warnedShape = true;
    }
    NavCrowdAgentParams params;
    params.radius = std::max(radius, MinRadius);
    params.height = std::max(height, MinRadius);
    params.maxSpeed = std::max(speed, 0.0f);
    params.maxAcceleration = std::max(acceleration, 0.0f);
    params.areaMask = areaMask;
    const int id = crowd->Add(position, params);
    if (id < 0) {
        Park(position, "no navigation mesh near its object");
        return false;
    }
    crowdId = id;
    placedVersion = world.Version();
    parked = false;
    transform->SetPosition(crowd->Position(id));
    // Read back from the transform, since BeforeCrowd compares against what the transform returns,
    // and that may differ slightly from what was written.
    lastWritten = transform->position();
    currentVelocity = Vector3();
    // A target that the new mesh cannot take is forgotten, so callers must test hasDestination
    // after Placed and not before it.
    if (hasDestination && !crowd->SetTarget(id, target)) {
        hasDestination = false;
    }
    return true;
}

// Tells whether the agent is in the current crowd and tries to put it there if not, so even a
// query may move the object.
bool NavMeshAgent::Placed() {
    if (!gameObject || !isActiveAndEnabled()) {
        return false;
    }
    NavigationWorld& world = NavigationWorld::Get();
    const uint64_t version = world.Version();
    if (crowdId >= 0 && placedVersion == version) {
        return true;
    }
    const Vector3 position = transform->position();
    // A parked agent is tried again once the version changes or its object has moved more than the
    // tolerance. Otherwise each call would repeat a failed search.
    if (parked && placedVersion == version &&
        (position - parkedAt).sqrMagnitude() <= ResyncTolerance * ResyncTolerance) {
        return false;
    }
    crowdId = -1;
    return PlaceAt(position);
}

bool NavMeshAgent::isOnNavMesh() {
    return Placed();
}

// Searches near the wanted point first and then within the fallback reach, and heads for the mesh
// point found. On failure the previous destination stays in force.
bool NavMeshAgent::SetDestination(Vector3 wanted) {
    // Game code may ask every frame; one warning until a destination is taken as asked is enough.
    auto warnOnce = [this](const std::string& line) {
        if (!warnedDestination) {
            Log::Warning("NavMeshAgent '{}': {}", Name(), line);
            warnedDestination = true;
        }
    };
    if (!Placed()) {
        warnOnce("SetDestination needs an enabled agent on the navigation mesh");
        return false;
    }
    NavigationWorld& world = NavigationWorld::Get();
    const NavMeshData& mesh = *world.Mesh();
    const Vector3 extents = mesh.QueryExtents();
    // The sampling radius is the larger of the horizontal and vertical extents; extents of 2 and
    // 4, for example, search within 4.
    NavMeshHit hit = mesh.SamplePosition(wanted, std::max(extents.x, extents.y), areaMask);
    const bool asked = hit.hit;
    if (!asked) {
        hit = mesh.SamplePosition(wanted, DestinationFallbackReach, areaMask);
        if (!hit.hit) {
            warnOnce(
                fmt::format("destination ({}, {}, {}) has no navigation mesh within {}; keeping the old one",
                            wanted.x, wanted.y, wanted.z, DestinationFallbackReach));
            return false;
        }
        warnOnce(
            fmt::format("destination ({}, {}, {}) is off the navigation mesh; heading for the nearest mesh "
                        "point ({}, {}, {})",
                        wanted.x, wanted.y, wanted.z, hit.position.x, hit.position.y, hit.position.z));
    }
    if (!world.Crowd()->SetTarget(crowdId, hit.position)) {
        warnOnce(fmt::format("cannot head for ({}, {}, {}) with area mask {}", hit.position.x, hit.position.y,
                             hit.position.z, areaMask));
        return false;
    }
    // A fallback point does not rearm the warning, so a caller that keeps asking for an off-mesh
    // point is warned once.
    if (asked) {
        warnedDestination = false;
    }
    hasDestination = true;
    target = hit.position;
    return true;
}

Vector3 NavMeshAgent::destination() {
    return hasDestination ? target : (transform ? transform->position() : Vector3());
}

// True also for a partial path, as only a pending or failed search rules it out. Placed comes
// first because it may clear hasDestination.
bool NavMeshAgent::hasPath() {
    if (!Placed() || !hasDestination) {
        return false;
    }
    const NavCrowd& crowd = *NavigationWorld::Get().Crowd();
    return !crowd.PathPending(crowdId) && !crowd.PathFailed(crowdId);
}

bool NavMeshAgent::pathPending() {
    return Placed() && hasDestination && NavigationWorld::Get().Crowd()->PathPending(crowdId);
}

NavMeshPath NavMeshAgent::path() {
    NavMeshPath result;
    path(result);
    return result;
}

void NavMeshAgent::path(NavMeshPath& into) {
    into.ClearCorners();
    if (!Placed() || !hasDestination) {
        return;
    }
    NavCrowd& crowd = *NavigationWorld::Get().Crowd();
    crowd.Corners(crowdId, into.corners);
    if (crowd.PathFailed(crowdId)) {
        into.status = NavMeshPathStatus::PathInvalid;
    } else {
        into.status =
            crowd.PathPartial(crowdId) ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    }
}

// Sums the straight pieces between corners, so segments of 3 and 4 give 7. The agent must be
// placed; the member vector is reused to avoid an allocation per call.
float NavMeshAgent::CorridorDistance() {
    NavigationWorld::Get().Crowd()->Corners(crowdId, corners);
    float distance = 0.0f;
    for (size_t i = 1; i < corners.size(); ++i) {
        distance += Vector3::Distance(corners[i - 1], corners[i]);
    }
    return distance;
}

float NavMeshAgent::remainingDistance() {
    if (!Placed()) {
        // Infinity means unknown, so a check such as remainingDistance() <= stoppingDistance does
        // not take an unplaced or still searching agent for one that has arrived.
        return std::numeric_limits<float>::infinity();
    }
    if (!hasDestination) {
        return 0.0f;
    }
    if (NavigationWorld::Get().Crowd()->PathPending(crowdId)) {
        return std::numeric_limits<float>::infinity();
    }
    return CorridorDistance();
}

bool NavMeshAgent::Warp(Vector3 position) {
    if (!gameObject || !isActiveAndEnabled()) {
        Log::Warning("NavMeshAgent '{}': Warp needs an enabled agent", Name());
        return false;
    }
    NavCrowd* crowd = NavigationWorld::Get().Crowd();
    // Checked before anything changes, because PlaceAt would leave the crowd and park the agent on
    // failure.
    if (!crowd || !crowd->CanPlace(position, areaMask)) {
        Log::Warning(
            "NavMeshAgent '{}': no navigation mesh near ({}, {}, {}) to warp to; it stays where it is",
            Name(), position.x, position.y, position.z);
        return false;
    }
    // Cleared before PlaceAt, which would otherwise request the old target from the new place.
    hasDestination = false;
    return PlaceAt(position);
}

// Forgets the target but leaves the agent in the crowd. It does not call Placed, so it never
// causes a placement.
void NavMeshAgent::ResetPath() {
    hasDestination = false;
    NavigationWorld& world = NavigationWorld::Get();
    if (crowdId >= 0 && world.IsCurrent(placedVersion)) {
        world.ExistingCrowd()->ResetTarget(crowdId);
    }
}

void NavMeshAgent::OnEnable() {
    // Placed when first needed: the scene's surfaces may be enabled after this agent.
    crowdId = -1;
    parked = false;
    placedVersion = 0;
}

void NavMeshAgent::OnDisable() {
    LeaveCrowd();
    hasDestination = false;
    parked = false;
    currentVelocity = Vector3();
}

// Prepares the agent for the crowd's step: it first reconciles the object's position with the
// crowd, then derives this frame's top speed from the stop flag and the distance left.
void NavMeshAgent::BeforeCrowd() {
    if (!Placed()) {
        return;
    }
    const Vector3 now = transform->position();
    const Vector3 moved = now - lastWritten;
    if (moved.sqrMagnitude() > ResyncTolerance * ResyncTolerance) {
        // Something else moved the object. A nudge (a shove, a correction) slides the agent along
        // with its path; a jump places it afresh where the object now is.
        NavCrowd& crowd = *NavigationWorld::Get().Crowd();
        // Up to two radii, but at least 1 unit, counts as a nudge: a radius of 0.5 gives 1 and a
        // radius of 0.8 gives 1.6.
        const float nudge = std::max(2.0f * radius, 1.0f);
        const bool slid = moved.sqrMagnitude() <= nudge * nudge && crowd.Move(crowdId, now);
        if (slid) {
            transform->SetPosition(crowd.Position(crowdId));
            lastWritten = transform->position();
        } else if (!PlaceAt(now)) {
            return;
        }
    }
    NavCrowd& crowd = *NavigationWorld::Get().Crowd();
    NavCrowdAgentParams params;
    params.radius = std::max(radius, MinRadius);
    params.height = std::max(height, MinRadius);
    params.maxAcceleration = std::max(acceleration, 0.0f);
    params.areaMask = areaMask;
    float topSpeed = std::max(speed, 0.0f);
    // Stopping works through the top speed alone, so the destination is kept and the agent goes on
    // once isStopped is cleared.
    if (isStopped) {
        topSpeed = 0.0f;
    } else if (hasDestination && topSpeed != 0.0f && !crowd.PathPending(crowdId)) {
        const float stop = std::max(stoppingDistance, 0.0f);
        // Only the last stretch of a corridor, within braking distance of the stop, slows the agent;
        // farther away, measuring the corridor (finding its corners) would leave the speed as it is.
        const float braking = autoBraking ? topSpeed * topSpeed / (2.0f * params.maxAcceleration) : 0.0f;
        // The small margin absorbs rounding at the threshold. At speed 3.5 and acceleration 8,
        // braking takes 12.25 / 16 = 0.766 units, so with no stopping distance the corridor is
        // measured unless it is surely longer than about 0.767.
        if (!crowd.CornersLongerThan(crowdId, (stop + braking) * 1.001f + 1e-3f)) {
            const float left = CorridorDistance() - stop;
            // Also covers a failed path, whose corners are just the agent's position and therefore
            // measure 0.
            if (left <= 0.0f) {
                topSpeed = 0.0f;
            } else if (autoBraking) {
                // The speed from which it can still brake to a stop within what is left.
                topSpeed = std::min(topSpeed, std::sqrt(2.0f * params.maxAcceleration * left));
            }
        }
    }
    params.maxSpeed = topSpeed;
    crowd.SetParams(crowdId, params);
}

// Copies the result of the crowd's step to the object. It checks the version without placing the
// agent, so an agent whose crowd was replaced meanwhile waits for the next BeforeCrowd.
void NavMeshAgent::AfterCrowd(float deltaTime) {
    NavigationWorld& world = NavigationWorld::Get();
    if (crowdId < 0 || !world.IsCurrent(placedVersion) || !isActiveAndEnabled()) {
        return;
    }
    NavCrowd& crowd = *world.ExistingCrowd();
    transform->SetPosition(crowd.Position(crowdId));
    currentVelocity = crowd.Velocity(crowdId);
    // Height is dropped so that the agent stays upright on slopes.
    const Vector3 flat(currentVelocity.x, 0.0f, currentVelocity.z);
    if (flat.magnitude() > TurnSpeed && angularSpeed > 0.0f) {
        // Turns by at most angularSpeed * deltaTime: at 120 and a step of 0.02 that is 2.4
        // degrees.
        transform->SetRotation(Quaternion::RotateTowards(
            transform->rotation(), Quaternion::LookRotation(flat), angularSpeed * deltaTime));
    }
    // Remembered last, so the next BeforeCrowd does not mistake this write for an outside move.
    lastWritten = transform->position();
}

} // namespace engine
