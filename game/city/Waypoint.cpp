/*
 * Holds the road graph that traffic follows: each waypoint lists its next waypoints and, at the
 * same index, the handle that bends the curve to each. On Awake a waypoint removes roads that lack
 * an end, a handle or any length. A car can then take its first waypoint from the route, choose a
 * next one at random with its index, and read positions and headings along the curve. Curves are
 * flattened to y = 0. The Add and Generate methods build the same lists from code, and must keep
 * both lists in step.
 */
#include "game/city/Waypoint.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(Waypoint);
ENGINE_COMPONENT(WaypointRoute);
ENGINE_COMPONENT(WaypointBezierGizmo);

namespace {

// Shorter than this a curve cannot be driven: a car's step along it is its speed over its length.
constexpr float kMinCurveLength = 1e-3f;

engine::Vector3 Flat(engine::Vector3 v) {
    return engine::Vector3(v.x, 0.0f, v.z);
}

// The quadratic Bezier point on the ground.
engine::Vector3 GroundBezier(engine::Vector3 start, engine::Vector3 control, engine::Vector3 end, float t) {
    // The weights sum to 1: at t = 0.5 the point is a quarter start, half control and a quarter
    // end, so the curve is pulled toward the handle without reaching it.
    const float u = 1.0f - t;
    return Flat(start * (u * u) + control * (2.0f * t * u) + end * (t * t));
}

bool Listed(const std::vector<engine::Ref<Waypoint>>& list, const Waypoint* waypoint) {
    return std::any_of(list.begin(), list.end(),
                       [&](const engine::Ref<Waypoint>& w) { return w.Get() == waypoint; });
}

std::string SceneOf(const engine::Component& c) {
    return c.gameObject->scene().name();
}

} // namespace

void Waypoint::Describe(engine::FieldList<Waypoint>& f) {
    f.Field("previousWaypoints", &Waypoint::previousWaypoints)
        .Field("nextWaypoints", &Waypoint::nextWaypoints)
        .Field("handles", &Waypoint::handles);
}

void Waypoint::Awake() {
    myTransform = transform;
    DropUndrivableRoads();
}

// Logs and removes each road a car could not follow, keeping nextWaypoints and handles paired by
// index.
void Waypoint::DropUndrivableRoads() {
    // Has to run before the loop, which reads handles[i] for each next waypoint. Two handles for
    // three next waypoints drop the third.
    if (handles.size() < nextWaypoints.size()) {
        engine::Log::Error("Scene \"{}\": waypoint \"{}\" has {} handles for {} next waypoints; the next "
                           "waypoints without a handle are left out",
                           SceneOf(*this), gameObject->name, handles.size(), nextWaypoints.size());
        nextWaypoints.resize(handles.size());
    }
    // Goes from the back so that erasing an entry does not shift those still to be visited.
    for (size_t i = nextWaypoints.size(); i-- > 0;) {
        Waypoint* next = nextWaypoints[i].Get();
        engine::Transform* handle = handles[i].Get();
        // Two waypoints at the same spot still pass if the handle lies away from them, since the
        // curve then goes out and back.
        if (next && handle && CurveLength(handle->position(), next->GetPosition()) >= kMinCurveLength) {
            continue;
        }
        if (next && handle) {
            engine::Log::Error("Scene \"{}\": waypoint \"{}\": the curve to \"{}\" has no length; that road "
                               "is left out",
                               SceneOf(*this), gameObject->name, next->gameObject->name);
        } else {
            engine::Log::Error(
                "Scene \"{}\": waypoint \"{}\": next waypoint {} or its handle is missing; that "
                "road is left out",
                SceneOf(*this), gameObject->name, i);
        }
        nextWaypoints.erase(nextWaypoints.begin() + static_cast<std::ptrdiff_t>(i));
        handles.erase(handles.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

engine::Vector3 Waypoint::GetPosition() const {
    return Flat(transform->position());
}

// Picks at random among the next waypoints that exist and are not excluded. selectedIndex refers
// to the full nextWaypoints list, so it also selects the matching handle. It is 0 when null is
// returned as well, so callers must test the pointer.
Waypoint* Waypoint::GetNextWaypoint(int& selectedIndex,
                                    const std::vector<engine::Ref<Waypoint>>* exclusionList) const {
    selectedIndex = 0;
    if (nextWaypoints.empty()) {
        return nullptr;
    }
    auto candidate = [&](const engine::Ref<Waypoint>& w) {
        return w.Get() && (!exclusionList || !Listed(*exclusionList, w.Get()));
    };
    const int count = static_cast<int>(std::count_if(nextWaypoints.begin(), nextWaypoints.end(), candidate));
    int k = engine::Random::Range(0, count);
    if (count == 0) {
        return nullptr;
    }
    // Counts k down over candidates only. With A, B and C where B is excluded, k = 1 passes A,
    // skips B without counting it and returns C with index 2.
    for (size_t i = 0; i < nextWaypoints.size(); ++i) {
        if (candidate(nextWaypoints[i]) && k-- == 0) {
            selectedIndex = static_cast<int>(i);
            return nextWaypoints[i].Get();
        }
    }
    return nullptr;
}

// Returns the ground point at curve parameter delta, and in dir the unit heading toward a point
// slightly further on.
engine::Vector3 Waypoint::GetNextPosition(float delta, engine::Vector3 ctrlPos, engine::Vector3 dstPos,
                                          engine::Vector3& dir) const {
    const engine::Vector3 start = transform->position();
    const engine::Vector3 p0 = GroundBezier(start, ctrlPos, dstPos, delta);
    // The look-ahead adds the frame time to the curve parameter, not to a distance. Near the end
    // it may pass 1, where the formula simply continues the curve.
    const engine::Vector3 p1 = GroundBezier(start, ctrlPos, dstPos, delta + engine::Time::deltaTime);
    const engine::Vector3 d = p1 - p0;
    const float length = d.magnitude();
    // Points that nearly coincide would make the division unstable, so dir becomes zero and
    // callers must accept a missing heading.
    dir = length > 1e-5f ? d / length : engine::Vector3::zero;
    return p0;
}

// Adds up ten straight chords between samples at steps of 0.1. The sum is exact for an evenly
// sampled straight road and slightly short on a bend.
float Waypoint::CurveLength(engine::Vector3 ctrlPos, engine::Vector3 dstPos) const {
    const engine::Vector3 start = transform->position();
    float length = 0.0f;
    engine::Vector3 previous = GroundBezier(start, ctrlPos, dstPos, 0.0f);
    for (int i = 1; i <= 10; ++i) {
        const engine::Vector3 point = GroundBezier(start, ctrlPos, dstPos, static_cast<float>(i) * 0.1f);
        length += engine::Vector3::Distance(previous, point);
        previous = point;
    }
    return length;
}

// Links both ways: the target also records this waypoint as a previous one. The waypoint must not
// be null, and adding it twice creates two roads but only one back link.
void Waypoint::AddNextWaypoint(Waypoint* waypoint) {
    nextWaypoints.emplace_back(waypoint);
    GenerateHandles();
    waypoint->AddPrevWaypoint(this);
}

void Waypoint::AddPrevWaypoint(Waypoint* waypoint) {
    if (!Listed(previousWaypoints, waypoint)) {
        previousWaypoints.emplace_back(waypoint);
    }
}

void Waypoint::InitWaypointList() {
    nextWaypoints.clear();
}

// Rebuilds the handle list to match nextWaypoints in length and order. A live handle is kept by
// its index, so hand-placed curves survive when a road is appended; a missing one is created.
void Waypoint::GenerateHandles() {
    std::vector<engine::Ref<engine::Transform>> fresh;
    fresh.reserve(nextWaypoints.size());
    for (size_t i = 0; i < nextWaypoints.size(); ++i) {
        if (i < handles.size() && handles[i].Get()) {
            fresh.push_back(handles[i]);
            continue;
        }
        engine::GameObject* handle = engine::GameObject::Create("Handle");
        handle->transform->SetParent(transform, false);
        const Waypoint* next = nextWaypoints[i].Get();
        // The new handle sits halfway to the target, which gives a straight road until someone
        // moves it. Without a target it sits on this waypoint.
        const engine::Vector3 to = next ? next->transform->position() : transform->position();
        handle->transform->SetPosition((transform->position() + to) * 0.5f);
        auto* gizmo = handle->AddComponent<WaypointBezierGizmo>();
        gizmo->gizmoType = WaypointBezierGizmo::GizmoType::Cube;
        gizmo->gizmoSize = engine::Vector3(0.5f, 0.5f, 0.5f);
        gizmo->gizmoColor = engine::Color(1, 0, 0, 1);
        fresh.emplace_back(handle->transform);
    }
    handles = std::move(fresh);
}

void WaypointRoute::Describe(engine::FieldList<WaypointRoute>& f) {
    f.Field("startWaypoints", &WaypointRoute::startWaypoints);
}

void WaypointRoute::Awake() {
    // Empty entries go first, so the emptiness test below counts only usable starts and random
    // picks are not spent on them.
    std::erase_if(startWaypoints, [](const engine::Ref<Waypoint>& w) { return w.Get() == nullptr; });
    if (startWaypoints.empty()) {
        engine::Log::Error("Scene \"{}\": route \"{}\" has no start waypoint; no traffic enters it",
                           SceneOf(*this), gameObject->name);
    }
}

// A negative identifier asks for a random start; others are used as an index. Returns null when
// the route has no starts.
Waypoint* WaypointRoute::GetStartingWaypoint(int waypointID) const {
    if (startWaypoints.empty()) {
        return nullptr;
    }
    // Must be handled before the cast below, which would turn a negative number into a huge index
    // and always end at the last start.
    if (waypointID < 0) {
        waypointID = GetRandomStartingWaypointIndex();
    }
    // An index past the end falls back to the last entry: 7 with three starts gives 2.
    const size_t index = std::min(static_cast<size_t>(waypointID), startWaypoints.size() - 1);
    return startWaypoints[index].Get();
}

int WaypointRoute::GetRandomStartingWaypointIndex() const {
    return engine::Random::Range(0, static_cast<int>(startWaypoints.size()));
}

bool WaypointRoute::IsStartingWaypoint(const Waypoint* waypoint) const {
    return Listed(startWaypoints, waypoint);
}

bool WaypointRoute::Contains(const Waypoint* waypoint) const {
    return Listed(startWaypoints, waypoint);
}

// Adding a waypoint that is already listed does nothing, so no start gets extra weight in the
// random pick.
void WaypointRoute::AddStartWaypoint(Waypoint* waypoint) {
    if (!Listed(startWaypoints, waypoint)) {
        startWaypoints.emplace_back(waypoint);
    }
}

// Joins the start names in list order with their common prefix removed: Waypoint_12 and Waypoint_3
// give "12, 3". An empty reference leaves an empty place between the commas.
std::string WaypointRoute::WaypointsToString() const {
    std::string text;
    for (size_t i = 0; i < startWaypoints.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        std::string name = startWaypoints[i].Get() ? startWaypoints[i]->gameObject->name : std::string();
        // Searches from the beginning after each removal until no prefix is left; 9 is the length
        // of the searched text.
        for (size_t at = name.find("Waypoint_"); at != std::string::npos; at = name.find("Waypoint_")) {
            name.erase(at, 9);
        }
        text += name;
    }
    return text;
}

void WaypointBezierGizmo::Describe(engine::FieldList<WaypointBezierGizmo>& f) {
    f.EnumNames<GizmoType>({{"Cube", GizmoType::Cube}, {"Sphere", GizmoType::Sphere}});
    f.Field("gizmoType", &WaypointBezierGizmo::gizmoType)
        .Field("gizmoSize", &WaypointBezierGizmo::gizmoSize)
        .Field("gizmoColor", &WaypointBezierGizmo::gizmoColor);
}

} // namespace quillory
