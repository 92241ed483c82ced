#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"

#include <string>
#include <vector>

namespace quillory {

// A node of a level's road graph. Between a waypoint and each of its successors the road is a
// quadratic Bezier curve on the ground whose control point is the matching entry of handles.
// At run time the graph is only read. A waypoint whose handles are fewer than its successors, or
// whose curve to a successor has no length, is reported when it loads and loses those successors,
// so no car is sent along a road that cannot be driven.
//
// Authored fields: previousWaypoints, nextWaypoints (paths to waypoints), handles (paths to the
// control points, one per successor in order).
class Waypoint : public engine::Component {
public:
    // Authoring display switches.
    static inline bool showWaypointLabel = false;
    static inline float gizmoSize = 1.0f;
    static inline bool showAllRoutes = false;

    engine::Transform* myTransform = nullptr;
    std::vector<engine::Ref<Waypoint>> previousWaypoints;
    std::vector<engine::Ref<Waypoint>> nextWaypoints;
    std::vector<engine::Ref<engine::Transform>> handles;

    // (x, 0, z) of the waypoint.
    engine::Vector3 GetPosition() const;
    // A successor drawn uniformly among those not in exclusionList (all of them without one);
    // selectedIndex is its index in nextWaypoints (0 when none is left).
    Waypoint* GetNextWaypoint(int& selectedIndex,
                              const std::vector<engine::Ref<Waypoint>>* exclusionList) const;
    // The point at parameter delta of the curve from this waypoint through ctrlPos to dstPos, on
    // the ground; dir is the direction of travel over the next frame time (zero when it is too
    // short to tell). delta is not clamped: beyond 1 the parabola goes on.
    engine::Vector3 GetNextPosition(float delta, engine::Vector3 ctrlPos, engine::Vector3 dstPos,
                                    engine::Vector3& dir) const;
    // The length of that curve, summed over ten chords.
    float CurveLength(engine::Vector3 ctrlPos, engine::Vector3 dstPos) const;

    // Authoring operations, for tools that lay out levels.
    void AddNextWaypoint(Waypoint* waypoint);
    void AddPrevWaypoint(Waypoint* waypoint);
    void InitWaypointList();
    void GenerateHandles();

    static void Describe(engine::FieldList<Waypoint>& f);
    void Awake() override;

private:
    void DropUndrivableRoads();
};

// The list of waypoints where a route's cars may enter the graph; beside the route's spawner.
// A route with no start waypoint is reported when it loads and no car enters it.
// Authored field: startWaypoints (paths to waypoints, each once).
class WaypointRoute : public engine::Component {
public:
    std::vector<engine::Ref<Waypoint>> startWaypoints;

    // A negative id draws one; an id past the end gives the last; none without start waypoints.
    Waypoint* GetStartingWaypoint(int waypointID) const;
    int GetRandomStartingWaypointIndex() const;
    bool IsStartingWaypoint(const Waypoint* waypoint) const;
    bool Contains(const Waypoint* waypoint) const;
    bool HasStartWaypoints() const { return !startWaypoints.empty(); }

    // Authoring operations.
    void TryInitWPArray() {}
    void AddStartWaypoint(Waypoint* waypoint);
    std::string WaypointsToString() const;

    static void Describe(engine::FieldList<WaypointRoute>& f);
    void Awake() override;
};

// The authoring marker on a waypoint's handle; it draws nothing in the running game.
// Authored fields: gizmoType (Cube or Sphere), gizmoSize, gizmoColor.
class WaypointBezierGizmo : public engine::Component {
public:
    enum class GizmoType { Cube = 0, Sphere = 1 };

    GizmoType gizmoType = GizmoType::Cube;
    engine::Vector3 gizmoSize{1, 1, 1};
    engine::Color gizmoColor{0.5f, 0.5f, 0.5f, 1.0f};

    static void Describe(engine::FieldList<WaypointBezierGizmo>& f);
};

} // namespace quillory
