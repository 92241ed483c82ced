#include "game/modes/AutoDriver.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Paths.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "game/car/Car.h"
#include "game/core/GameStateManager.h"
#include "game/paint/ColorizeObject.h"
#include "game/paint/MaskCamera.h"
#include "game/pickups/Collectable.h"
#include "game/pickups/CollectableManager.h"
#include "game/pickups/PowerUp.h"
#include "game/pickups/PowerUpManager.h"
#include "game/traffic/PathfindingCarFollow.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillory {

namespace {

// A car length when the car's body says nothing.
constexpr float kDefaultCarLength = 3.5f;
// How far ahead along the route the car aims, and how near a node counts as reached.
constexpr float kAimAhead = 6;
constexpr float kReached = 4;
// Farther than this from its route's street, the car has left it (a pick-up, a push, a turn-away).
constexpr float kOffRoute = 8;
// Turning round in a street costs as much as this much more street.
constexpr float kTurnRoundCost = 30;
// A street counts as unpainted while at least this share of it is.
constexpr float kUnpaintedEnough = 0.4f;
// A street with a pick-up on it costs this share of its length to plan through.
constexpr float kPickUpDiscount = 0.5f;
// Painted streets cost more than unpainted ones to drive through, so ways pass new ground.
constexpr float kPaintedSurcharge = 0.5f;
// A pick-up this close and within this angle of the heading draws the car off its line.
constexpr float kPickUpReach = 10;
constexpr float kPickUpAngle = 25;
constexpr float kSteerDeadBand = 3;
// Samples along a way: every this many units, this far right of the street's middle, on the
// pavement and the edge of what stands beside it. The route traffic unpaints the street itself as
// it goes, so only what is painted out there lasts.
constexpr float kSampleStep = 1.5f;
constexpr float kSampleSides[] = {5.5f, 6.5f};
// How far right of the middle the car drives with nothing beside the street: its brush (5 units
// wide) then reaches the samples. With a colourable prop within kSideLook it drives kTouchReach
// inside the prop's trigger (its own trigger reaches 0.85 to the side), so that it colours the prop;
// with a wall there, kSolidClearance clear of it.
constexpr float kRightOffset = 4.2f;
constexpr float kSideLook = 8;
constexpr float kTouchReach = 0.3f;
constexpr float kSolidClearance = 1.3f;
// Over this many units before a turn the car comes back to the street's middle.
constexpr float kCornerFade = 3;
// Driving into a waiting police car's reach costs as much as this much more street; the reach is
// taken this much wider than its trigger, as the car drives off the street's middle.
constexpr float kWakePoliceCost = 60;
constexpr float kWakeMargin = 4;
// How many ways past the target a plan looks on.
constexpr int kWaysAhead = 3;
// How much the aim leads the car's lateral error, and at most how far.
constexpr float kLateralLead = 0.4f;
constexpr float kMaxLead = 1.5f;
// The car goes for a fuel can once at least this share of it (or of a whole tank, when the can
// holds more) fits in the tank, so little of it is lost, and only for a can that holds at least
// kCanWorth of the tank: one that adds next to nothing is not worth leaving new ground for.
constexpr float kCanFits = 0.5f;
constexpr float kCanWorth = 0.05f;
// This close to the can it heads for, with the way there free, the car leaves its street for it.
constexpr float kFuelSight = 20;

void Play(engine::InputScript script) {
    if (engine::InputSystem* devices = engine::InputSystem::Current()) {
        devices->PlayAlongside(std::move(script));
    }
}

float Flat(engine::Vector3 a, engine::Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

float YawTowards(engine::Vector3 from, engine::Vector3 to) {
    return std::atan2(to.x - from.x, to.z - from.z) * engine::Mathf::Rad2Deg;
}

engine::Vector3 At(const StreetGraph::Node& node) {
    return {node.x, 0, node.z};
}

// The distance from p to the segment a-b on the ground, and how far along it (0..1) p projects.
float ToSegment(engine::Vector3 p, engine::Vector3 a, engine::Vector3 b, float& along) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float square = dx * dx + dz * dz;
    along = square > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / square : 1;
    const float t = std::clamp(along, 0.0f, 1.0f);
    return std::hypot(a.x + dx * t - p.x, a.z + dz * t - p.z);
}

} // namespace

void AutoDriver::Tap() {
    Play(engine::InputScript().KeyDown(0, engine::KeyCode::Space).KeyUp(1, engine::KeyCode::Space));
}

void AutoDriver::Release() {
    Send(SteerKey::None);
}

void AutoDriver::Steer(Car* car) {
    ++frame;
    if (!car) {
        return;
    }
    if (!streetsLoaded) {
        LoadStreets();
    }
    if (frame % PICK_UP_REFRESH == 1) {
        RefreshPickUps();
    }
    WatchFuel(car);
    const float yaw = car->transform->eulerAngles().y;
    if (Pinned(car, yaw)) {
        return;
    }
    if (streets) {
        SteerOnStreets(car, yaw);
    } else {
        SteerInOpenGround(car, yaw);
    }
}

void AutoDriver::LoadStreets() {
    streetsLoaded = true;
    // Test rooms and hand-made rounds have no street graph; a damaged one is worth a warning.
    const std::string scene = gameObject->scene().name();
    if (!engine::Paths::Find("scenes", scene + ".streets.json")) {
        engine::Log::Info("AutoDriver: \"{}\" has no street graph; steering by sight", scene);
        return;
    }
    engine::Result<StreetGraph> graph = StreetGraph::ForScene(scene);
    if (!graph) {
        engine::Log::Warning("AutoDriver: {}; steering by sight", graph.error());
        return;
    }
    if (graph.value().Edges().empty()) {
        engine::Log::Warning("AutoDriver: the street graph of \"{}\" has no streets; steering by sight",
                             scene);
        return;
    }
    streets = std::move(graph).value();
}

bool AutoDriver::Pinned(Car* car, float yaw) {
    if (!GameStateManager::IsRunning()) {
        trace.clear();
        return false;
    }
    if (carLength <= 0) {
        carLength = kDefaultCarLength;
        for (const engine::BoxCollider* box : car->gameObject->GetComponents<engine::BoxCollider>()) {
            if (!box->isTrigger) {
                const engine::Vector3 size = box->size;
                carLength = std::max(size.z * car->transform->lossyScale().z, 1.0f);
                break;
            }
        }
    }
    runningTime += engine::Time::deltaTime;
    const engine::Vector3 at = car->transform->position();
    if (turnAwayKey != SteerKey::None) {
        // Turning away: a right angle from where it was pinned with the way ahead open, else on
        // towards a half turn, never longer than the car needs for one.
        const float turned = std::fabs(engine::Mathf::DeltaAngle(pinnedYaw, yaw));
        const bool done = turned >= 160 || (turned >= 90 && FreeDistance(car, yaw) >= 2.5f * carLength);
        if (!done && runningTime - lastUnpin < TURN_AWAY_MAX_SECONDS) {
            Send(turnAwayKey);
            return true;
        }
        lastTurnAwayKey = turnAwayKey;
        turnAwayKey = SteerKey::None;
        trace.clear();
    }
    trace.push_back({runningTime, at});
    while (trace.size() > 1 && trace[1].time <= runningTime - PINNED_SECONDS) {
        trace.pop_front();
    }
    if (runningTime - trace.front().time < PINNED_SECONDS || Flat(trace.front().position, at) >= carLength) {
        return false;
    }
    // Turn the way the wall has been pushing the car along it; with no such slide, towards the
    // freer side. Pinned again soon after, the same way on, so that a corner is left by turning
    // on round rather than back into it.
    const engine::Vector3 heading = Heading(yaw);
    const engine::Vector3 slid = at - trace.front().position;
    const float slidRight = slid.x * heading.z - slid.z * heading.x;
    SteerKey away = SteerKey::None;
    if (runningTime - lastUnpin < 3 * PINNED_SECONDS && lastTurnAwayKey != SteerKey::None) {
        away = lastTurnAwayKey;
    } else if (std::fabs(slidRight) > 0.1f * carLength) {
        away = slidRight > 0 ? SteerKey::Right : SteerKey::Left;
    } else {
        away = FreeDistance(car, yaw + 70) >= FreeDistance(car, yaw - 70) ? SteerKey::Right : SteerKey::Left;
    }
    turnAwayKey = away;
    pinnedYaw = yaw;
    lastUnpin = runningTime;
    ++unpins;
    trace.clear();
    route.clear();
    Send(away);
    return true;
}

float AutoDriver::UnpaintedShare(int edge, bool forward) const {
    const MaskCamera* mask = MaskCamera::Instance();
    const StreetGraph::Edge& e = streets->Edges()[static_cast<size_t>(edge)];
    if (!mask || mask->Grid().Size() == 0 || e.length <= 0) {
        return 0;
    }
    const StreetGraph::Node& a = streets->Nodes()[static_cast<size_t>(forward ? e.a : e.b)];
    const StreetGraph::Node& b = streets->Nodes()[static_cast<size_t>(forward ? e.b : e.a)];
    const float dx = (b.x - a.x) / e.length;
    const float dz = (b.z - a.z) / e.length;
    int samples = 0;
    int unpainted = 0;
    for (float s = kSampleStep; s < e.length; s += kSampleStep) {
        for (const float side : kSampleSides) {
            ++samples;
            if (Unpainted(mask->Grid(), a.x + dx * s + dz * side, a.z + dz * s - dx * side)) {
                ++unpainted;
            }
        }
    }
    return samples > 0 ? static_cast<float>(unpainted) / static_cast<float>(samples) : 0.0f;
}

void AutoDriver::Plan(Car* car) {
    const StreetGraph& graph = *streets;
    const engine::Vector3 at = car->transform->position();
    route.clear();
    routeAt = 0;
    routeFrom = at;
    routeStamp += 1 << 20;
    float along = 0;
    const int on = graph.NearestEdge(at.x, at.z, &along);
    if (on < 0) {
        return;
    }
    // The car goes on to the end of its street that it faces; turning round costs extra.
    const StreetGraph::Edge& street = graph.Edges()[static_cast<size_t>(on)];
    const engine::Vector3 a = At(graph.Nodes()[static_cast<size_t>(street.a)]);
    const engine::Vector3 b = At(graph.Nodes()[static_cast<size_t>(street.b)]);
    const engine::Vector3 facing = Heading(car->transform->eulerAngles().y);
    const bool towardsB = facing.x * (b.x - a.x) + facing.z * (b.z - a.z) >= 0;
    const int ahead = towardsB ? street.b : street.a;
    const int behind = towardsB ? street.a : street.b;
    // Near the end of its street the car stands at that crossing; else it may go on to the end it
    // faces or turn round for the other, which costs extra.
    const float toAhead = Flat(at, At(graph.Nodes()[static_cast<size_t>(ahead)]));
    const float toBehind = Flat(at, At(graph.Nodes()[static_cast<size_t>(behind)]));
    const bool atCrossing = toAhead <= kReached;
    std::vector<StreetGraph::Start> starts = {{ahead, atCrossing ? 0.0f : toAhead}};
    if (!atCrossing) {
        starts.push_back({behind, toBehind + (toBehind > kReached ? kTurnRoundCost : 0.0f)});
    }

    // Work comes in ways along a street: [2e] from a to b, [2e + 1] back, each painting its right half.
    const size_t ways = graph.Edges().size() * 2;
    std::vector<float> unpainted(ways);
    std::vector<bool> pickUpOn(graph.Edges().size(), false);
    for (const PickUp& pickUp : pickUps) {
        const engine::Transform* t = pickUp.at.Get();
        if (t && t->gameObject->activeInHierarchy()) {
            const engine::Vector3 p = t->position();
            float ignored = 0;
            const int near = graph.NearestEdge(p.x, p.z, &ignored);
            const StreetGraph::Edge& e = graph.Edges()[static_cast<size_t>(near)];
            if (ToSegment(p, At(graph.Nodes()[static_cast<size_t>(e.a)]),
                          At(graph.Nodes()[static_cast<size_t>(e.b)]), ignored) < kOffRoute) {
                pickUpOn[static_cast<size_t>(near)] = true;
            }
        }
    }
    // A street through the reach of a police car still waiting wakes it; once it follows, it rams
    // the car and takes the colour off the props the car has just painted.
    std::vector<bool> wakes(graph.Edges().size(), false);
    for (const engine::Vector3& police : WaitingPolice()) {
        for (size_t e = 0; e < graph.Edges().size(); ++e) {
            const StreetGraph::Edge& edge = graph.Edges()[e];
            float ignored = 0;
            if (ToSegment(police, At(graph.Nodes()[static_cast<size_t>(edge.a)]),
                          At(graph.Nodes()[static_cast<size_t>(edge.b)]), ignored) < police.y) {
                wakes[e] = true;
            }
        }
    }
    std::vector<float> cost(ways);
    for (size_t w = 0; w < ways; ++w) {
        const size_t e = w / 2;
        unpainted[w] = UnpaintedShare(static_cast<int>(e), w % 2 == 0);
        cost[w] = graph.Edges()[e].length * (1 + kPaintedSurcharge * (1 - unpainted[w])) *
                      (pickUpOn[e] ? kPickUpDiscount : 1.0f) +
                  (wakes[e] ? kWakePoliceCost : 0.0f);
        // Leaving the crossing ahead back the way the car faces from is a turn round too.
        const StreetGraph::Edge& edge = graph.Edges()[e];
        const int wayFrom = w % 2 == 0 ? edge.a : edge.b;
        if (wayFrom == ahead) {
            const engine::Vector3 to =
                At(graph.Nodes()[static_cast<size_t>(graph.Other(static_cast<int>(e), ahead))]);
            const engine::Vector3 from = At(graph.Nodes()[static_cast<size_t>(ahead)]);
            if ((to.x - from.x) * facing.x + (to.z - from.z) * facing.z < -0.5f * edge.length) {
                cost[w] += kTurnRoundCost;
            }
        }
    }
    const StreetGraph::Ways reach = graph.Cheapest(starts, cost);

    // Heading for a fuel can: the way along the street nearest the can, entered at whichever end is
    // the cheaper to reach with the rest of the street to the can, or the car's own way when the can
    // lies ahead on it.
    int target = -1;
    float best = std::numeric_limits<float>::infinity();
    if (const engine::Transform* can = fuelTarget.Get()) {
        const engine::Vector3 p = can->position();
        float canAlong = 0;
        const int canEdge = graph.NearestEdge(p.x, p.z, &canAlong);
        const StreetGraph::Edge& e = graph.Edges()[static_cast<size_t>(canEdge)];
        canAlong = std::clamp(canAlong, 0.0f, 1.0f);
        for (const bool forward : {true, false}) {
            const int from = forward ? e.a : e.b;
            const float rest = (forward ? canAlong : 1 - canAlong) * e.length;
            const bool here = canEdge == on && from == behind && !atCrossing;
            float distance = reach.cost[static_cast<size_t>(from)] + rest;
            if (here) {
                const float carAlong = std::clamp(along, 0.0f, 1.0f);
                const float ahead = (forward ? canAlong - carAlong : carAlong - canAlong) * e.length;
                if (ahead < 0) {
                    continue;
                }
                distance = ahead;
            }
            if (std::isfinite(distance) && distance < best) {
                best = distance;
                target = canEdge * 2 + (forward ? 0 : 1);
            }
        }
    }
    // Else the nearest way still unpainted enough, entered at its start; the pick-ups count on the
    // way there. With every street painted, the nearest pick-up; with none, the farthest crossing.
    for (const bool forPickUps : {false, true}) {
        if (target >= 0) {
            break;
        }
        for (size_t w = 0; w < ways; ++w) {
            const StreetGraph::Edge& e = graph.Edges()[w / 2];
            const int from = w % 2 == 0 ? e.a : e.b;
            const bool here = static_cast<int>(w / 2) == on && from == behind && !atCrossing;
            if (forPickUps ? !pickUpOn[w / 2] || here : unpainted[w] < kUnpaintedEnough) {
                continue;
            }
            // The way the car is on is entered where the car is.
            const float distance = here ? 0.0f : reach.cost[static_cast<size_t>(from)];
            const float score =
                distance - unpainted[w] * e.length * 0.5f + (wakes[w / 2] ? kWakePoliceCost : 0.0f);
            if (std::isfinite(distance) && score < best) {
                best = score;
                target = static_cast<int>(w);
            }
        }
        if (target >= 0) {
            break;
        }
    }
    if (target < 0) {
        int farthest = -1;
        for (size_t n = 0; n < graph.Nodes().size(); ++n) {
            if (std::isfinite(reach.cost[n]) &&
                (farthest < 0 || reach.cost[n] > reach.cost[static_cast<size_t>(farthest)])) {
                farthest = static_cast<int>(n);
            }
        }
        route = graph.NodesTo(reach, farthest);
        return;
    }
    const StreetGraph::Edge& e = graph.Edges()[static_cast<size_t>(target / 2)];
    const int from = target % 2 == 0 ? e.a : e.b;
    const int to = target % 2 == 0 ? e.b : e.a;
    if (target / 2 != on || from != behind || atCrossing) {
        route = graph.NodesTo(reach, from);
    }
    route.push_back(to);
    // On from there along the most unpainted ways that do not turn back, so the car knows its
    // next turns (and keeps to the kerb where it goes straight on or turns left).
    std::vector<bool> taken(ways, false);
    taken[static_cast<size_t>(target)] = true;
    int previous = from;
    int current = to;
    for (int more = 0; more < kWaysAhead; ++more) {
        int next = -1;
        float nextScore = kUnpaintedEnough;
        for (const int edge : graph.EdgesAt(current)) {
            const size_t w = static_cast<size_t>(edge) * 2 +
                             (graph.Edges()[static_cast<size_t>(edge)].a == current ? 0 : 1);
            const int beyond = graph.Other(edge, current);
            if (taken[w] || beyond == previous || wakes[static_cast<size_t>(edge)] ||
                unpainted[w] < nextScore) {
                continue;
            }
            next = static_cast<int>(w);
            nextScore = unpainted[w];
        }
        if (next < 0) {
            break;
        }
        taken[static_cast<size_t>(next)] = true;
        previous = current;
        current = graph.Other(next / 2, current);
        route.push_back(current);
    }
}

std::vector<engine::Vector3> AutoDriver::WaitingPolice() {
    std::vector<engine::Vector3> waiting;
    for (const PathfindingCarFollow* police : PathfindingCarFollow::AllActive()) {
        const engine::SphereCollider* reach = police->trigger;
        if (police->followPlayer || !reach || !reach->isActiveAndEnabled()) {
            continue;
        }
        const engine::Vector3 scale = reach->transform->lossyScale();
        const float radius =
            reach->radius * std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
        const engine::Vector3 at = reach->transform->TransformPoint(reach->center);
        waiting.emplace_back(at.x, radius + kWakeMargin, at.z);
    }
    return waiting;
}

float AutoDriver::SideOffset(Car* car, engine::Vector3 on, engine::Vector3 right) const {
    // Close enough to a colourable prop that the car's trigger meets its own, clear of anything
    // solid, and with neither in reach, on the right half of the street.
    float offset = std::numeric_limits<float>::infinity();
    for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(
             on + engine::Vector3(0, 0.6f, 0), right, kSideLook, engine::Physics::DefaultRaycastLayers,
             engine::QueryTriggerInteraction::Collide)) {
        engine::GameObject* other = hit.collider->gameObject;
        if (hit.collider->transform->IsChildOf(car->transform) || other->CompareTag("Ground")) {
            continue;
        }
        const bool colourable = hit.collider->GetComponentInParent<ColorizeObject>() != nullptr;
        if (hit.collider->isTrigger && colourable) {
            offset = std::min(offset, hit.distance - kTouchReach);
        } else if (!hit.collider->isTrigger && !hit.collider->attachedRigidbody()) {
            offset = std::min(offset, hit.distance - kSolidClearance);
        }
    }
    return std::isfinite(offset) ? std::max(offset, 0.0f) : kRightOffset;
}

const engine::Transform* AutoDriver::PickUpAhead(Car* car, float yaw) const {
    const engine::Vector3 at = car->transform->position();
    const engine::Vector3 dir = Heading(yaw);
    const engine::Transform* best = nullptr;
    float bestDistance = kPickUpReach;
    for (const PickUp& pickUp : pickUps) {
        const engine::Transform* t = pickUp.at.Get();
        if (!t || !t->gameObject->activeInHierarchy()) {
            continue;
        }
        engine::Vector3 to = t->position() - at;
        to.y = 0;
        const float distance = to.magnitude();
        if (distance < bestDistance && distance > 0.5f && engine::Vector3::Angle(dir, to) < kPickUpAngle) {
            best = t;
            bestDistance = distance;
        }
    }
    if (best && FreeDistance(car, YawTowards(at, best->position())) + 1 < bestDistance) {
        return nullptr;
    }
    return best;
}

void AutoDriver::SteerOnStreets(Car* car, float yaw) {
    const StreetGraph& graph = *streets;
    const engine::Vector3 at = car->transform->position();
    const auto node = [&](size_t k) { return At(graph.Nodes()[static_cast<size_t>(route[k])]); };
    const auto legStart = [&](size_t k) { return k == 0 ? routeFrom : node(k - 1); };
    if (routeAt >= route.size()) {
        Plan(car);
    }
    // A node is passed when the car is near it or past it along its leg; a car far off its leg
    // (a pick-up, a push, a turn-away) plans afresh from where it is.
    for (int replans = 0; routeAt < route.size() && replans < 2;) {
        float along = 0;
        if (ToSegment(at, legStart(routeAt), node(routeAt), along) > kOffRoute) {
            Plan(car);
            ++replans;
            continue;
        }
        if (Flat(at, node(routeAt)) > kReached && along < 1) {
            break;
        }
        if (++routeAt >= route.size()) {
            Plan(car);
            ++replans;
        }
    }
    if (routeAt >= route.size()) {
        SteerInOpenGround(car, yaw);
        return;
    }

    // The aim: kAimAhead along the route from the car's place on its leg, kept to the right of the
    // street but back on its middle where the route turns or ends, so corners are cut wide of the
    // buildings on them.
    float along = 0;
    ToSegment(at, legStart(routeAt), node(routeAt), along);
    engine::Vector3 from = engine::Vector3::Lerp(legStart(routeAt), node(routeAt), along);
    engine::Vector3 aim = node(routeAt);
    size_t leg = routeAt;
    float left = kAimAhead;
    for (; leg < route.size(); ++leg) {
        const engine::Vector3 to = node(leg);
        const float length = Flat(from, to);
        if (length >= left) {
            aim = from + (to - from) * (left / length);
            break;
        }
        left -= length;
        from = to;
        aim = to;
    }
    leg = std::min(leg, route.size() - 1);
    const engine::Vector3 legFrom = legStart(leg);
    const engine::Vector3 legTo = node(leg);
    const float legLength = Flat(legFrom, legTo);
    if (legLength > 0.01f) {
        const engine::Vector3 dir = (legTo - legFrom) / legLength;
        const engine::Vector3 right(dir.z, 0, -dir.x);
        if (frame % DECISION_EVERY == 0 || sideLeg != static_cast<int64_t>(leg) + routeStamp) {
            sideOffset = SideOffset(car, aim, right);
            sideLeg = static_cast<int64_t>(leg) + routeStamp;
        }
        // Only a right turn (or a turn round) passes close by the corner the car keeps to; the
        // route's end may be either.
        const auto rightTurn = [](engine::Vector3 in, engine::Vector3 out) {
            const float length = std::hypot(out.x, out.z);
            const float sideways = (out.x * in.z - out.z * in.x) / std::max(length, 0.001f);
            const float ahead = (out.x * in.x + out.z * in.z) / std::max(length, 0.001f);
            return sideways > 0.5f || ahead < -0.5f;
        };
        const bool turnsAtEnd = leg + 1 >= route.size() || rightTurn(dir, node(leg + 1) - legTo);
        const bool turnedAtStart = leg > 0 && [&] {
            const engine::Vector3 before = legFrom - legStart(leg - 1);
            const float length = std::max(std::hypot(before.x, before.z), 0.001f);
            return rightTurn(before / length, dir);
        }();
        float fade = 1;
        if (turnsAtEnd) {
            fade = std::min(fade, std::clamp((Flat(aim, legTo) - 1) / kCornerFade, 0.0f, 1.0f));
        }
        if (turnedAtStart) {
            fade = std::min(fade, std::clamp((Flat(aim, legFrom) - 1) / kCornerFade, 0.0f, 1.0f));
        }
        // On the car's own leg the aim leads by how far the car is short of its line, so it gets
        // there within a few lengths rather than creeping up on it.
        float lateral = sideOffset * fade;
        if (leg == routeAt) {
            const engine::Vector3 rel = at - legFrom;
            const float shortBy = lateral - (rel.x * right.x + rel.z * right.z);
            lateral += std::clamp(shortBy * kLateralLead, -kMaxLead, kMaxLead);
        }
        aim = aim + right * lateral;
    }
    if (const engine::Transform* can = fuelTarget.Get()) {
        const engine::Vector3 p = can->position();
        const float distance = Flat(at, p);
        if (distance < kFuelSight && FreeDistance(car, YawTowards(at, p)) + 1 >= distance) {
            aim = p;
        }
    } else if (const engine::Transform* pickUp = PickUpAhead(car, yaw)) {
        aim = pickUp->position();
    }
    const float turn = engine::Mathf::DeltaAngle(yaw, YawTowards(at, aim));
    Send(turn > kSteerDeadBand ? SteerKey::Right
                               : (turn < -kSteerDeadBand ? SteerKey::Left : SteerKey::None));
}

void AutoDriver::SteerInOpenGround(Car* car, float yaw) {
    if (frame % DECISION_EVERY != 0) {
        return;
    }
    if (frame >= holdUntil || FreeDistance(car, yaw) < 7) {
        chosenHeading = Choose(car, yaw);
        holdUntil = frame + COMMIT_FRAMES;
    }
    const float turn = engine::Mathf::DeltaAngle(yaw, chosenHeading);
    Send(turn > DEAD_BAND ? SteerKey::Right : (turn < -DEAD_BAND ? SteerKey::Left : SteerKey::None));
}
void AutoDriver::UseKeys(engine::KeyCode left, engine::KeyCode right) {
    Release();
    leftKey = left;
    rightKey = right;
    padSlot = -1;
    splitSideSwitch = true;
}

void AutoDriver::UsePad(int pad, bool virtualPad) {
    Release();
    padSlot = pad;
    padVirtual = virtualPad;
    splitSideSwitch = true;
}

void AutoDriver::Send(SteerKey steer) {
    if (steer == held) {
        return;
    }
    // A team match's steer ends both sides when either is let go, so a press in the frame that
    // lets go of the other side can be lost: there a switch lets go this frame and presses in the
    // next one, when the car's next steer is chosen.
    if (splitSideSwitch && held != SteerKey::None && steer != SteerKey::None) {
        steer = SteerKey::None;
    }
    if (padSlot >= 0 && padVirtual) {
        using engine::GamepadButton;
        if (held != SteerKey::None) {
            engine::InputSystem::SetVirtualPadButton(
                padSlot, held == SteerKey::Left ? GamepadButton::DpadLeft : GamepadButton::DpadRight, false);
        }
        if (steer != SteerKey::None) {
            engine::InputSystem::SetVirtualPadButton(
                padSlot, steer == SteerKey::Left ? GamepadButton::DpadLeft : GamepadButton::DpadRight, true);
        }
        held = steer;
        return;
    }
    engine::InputScript script;
    const auto up = [&](bool left) {
        if (padSlot >= 0) {
            script.PadButtonUp(0, padSlot,
                               left ? engine::GamepadButton::DpadLeft : engine::GamepadButton::DpadRight);
        } else {
            script.KeyUp(0, left ? leftKey : rightKey);
        }
    };
    const auto down = [&](bool left) {
        if (padSlot >= 0) {
            script.PadButtonDown(0, padSlot,
                                 left ? engine::GamepadButton::DpadLeft : engine::GamepadButton::DpadRight);
        } else {
            script.KeyDown(0, left ? leftKey : rightKey);
        }
    };
    if (held != SteerKey::None) {
        up(held == SteerKey::Left);
    }
    if (steer != SteerKey::None) {
        down(steer == SteerKey::Left);
    }
    Play(std::move(script));
    held = steer;
}

void AutoDriver::RefreshPickUps() {
    pickUps.clear();
    // The collectable manager's power-up list holds only its last batch; the power-up manager
    // knows every one still lying.
    if (const CollectableManager* collectables = CollectableManager::Instance()) {
        for (Collectable* c : collectables->AllCollectables()) {
            if (c->type != Collectables::powerUp) {
                pickUps.push_back({c->transform, c->type == Collectables::fuel, c->value});
            }
        }
    }
    if (const PowerUpManager* powerUps = PowerUpManager::Instance()) {
        for (const engine::Ref<PowerUp>& pu : powerUps->spawnedPowerUps) {
            if (const PowerUp* lying = pu.Get()) {
                pickUps.push_back({lying->transform, false, 0});
            }
        }
    }
}

bool AutoDriver::Wanted(const Car* car, float canValue) {
    const float room = car->fuelCapacity - car->CurrentFuel() - car->targetFuel;
    return car->fuelCapacity > 0 && canValue >= kCanWorth * car->fuelCapacity &&
           room >= kCanFits * std::min(canValue, car->fuelCapacity);
}

engine::Transform* AutoDriver::NearestFuel(Car* car, float& value) const {
    const engine::Vector3 at = car->transform->position();
    engine::Transform* nearest = nullptr;
    float nearestDistance = std::numeric_limits<float>::infinity();
    for (const PickUp& pickUp : pickUps) {
        engine::Transform* t = pickUp.at.Get();
        if (!pickUp.fuel || !t || !t->gameObject->activeInHierarchy() || !Wanted(car, pickUp.value)) {
            continue;
        }
        const float distance = Flat(at, t->position());
        if (distance < nearestDistance) {
            nearest = t;
            nearestDistance = distance;
            value = pickUp.value;
        }
    }
    return nearest;
}

void AutoDriver::WatchFuel(Car* car) {
    // Keep heading for the can chosen while it lies and still fits; a can that turns up while
    // there is none is seen at the next look round.
    const engine::Transform* held = fuelTarget.Get();
    if (held && held->gameObject->activeInHierarchy() && Wanted(car, fuelTargetValue)) {
        return;
    }
    engine::Transform* can = NearestFuel(car, fuelTargetValue);
    if (can != held) {
        fuelTarget = can;
        route.clear();
    }
}

engine::Vector3 AutoDriver::Heading(float yawDegrees) {
    const float r = yawDegrees * engine::Mathf::Deg2Rad;
    return {std::sin(r), 0, std::cos(r)};
}

float AutoDriver::FreeDistance(Car* car, float heading) {
    const engine::Vector3 dir = Heading(heading);
    const engine::Vector3 from = car->transform->position() + engine::Vector3(0, 0.6f, 0);
    float free = LOOK_AHEAD;
    for (const engine::RaycastHit& hit :
         engine::Physics::RaycastAll(from, dir, LOOK_AHEAD, engine::Physics::DefaultRaycastLayers,
                                     engine::QueryTriggerInteraction::Collide)) {
        engine::GameObject* other = hit.collider->gameObject;
        if (hit.collider->transform->IsChildOf(car->transform) || other->CompareTag("Ground")) {
            continue;
        }
        const bool building = hit.collider->GetComponentInParent<ColorizeObject>() != nullptr;
        if (hit.collider->isTrigger && !building) {
            continue;
        }
        free = std::min(free, hit.distance);
    }
    if (const MaskCamera* mask = MaskCamera::Instance(); mask && mask->Grid().Size() > 0) {
        const float edge = mask->Grid().CellSize() * static_cast<float>(mask->Grid().Size()) * 0.5f - 3;
        for (float s = 0; s < free; s += 1) {
            const engine::Vector3 at = from + dir * s;
            if (std::fabs(at.x) > edge || std::fabs(at.z) > edge) {
                free = s;
                break;
            }
        }
    }
    return free;
}

bool AutoDriver::Unpainted(const CoverageGrid& grid, float x, float z) {
    const float cell = grid.CellSize();
    const int i = engine::Mathf::RoundToInt(static_cast<float>(grid.GridHalfSize()) - x / cell);
    const int j = engine::Mathf::RoundToInt(static_cast<float>(grid.GridHalfSize()) - z / cell);
    return i >= 0 && j >= 0 && i < grid.Size() && j < grid.Size() && !grid.Cell(i, j);
}

float AutoDriver::Choose(Car* car, float yaw) const {
    const engine::Vector3 at = car->transform->position();
    const MaskCamera* mask = MaskCamera::Instance();
    float bestScore = -1e9f;
    float best = yaw;
    for (float turn = -150; turn <= 150; turn += 15) {
        const float heading = yaw + turn;
        const float free = FreeDistance(car, heading);
        const engine::Vector3 dir = Heading(heading);
        const engine::Vector3 side(dir.z, 0, -dir.x);
        float score = free < 6 ? -100.0f : 0.0f;
        if (mask && mask->Grid().Size() > 0) {
            for (float s = 3; s <= std::min(free, LOOK_AHEAD); s += 3) {
                const float weight = 1 / (1 + s / 15);
                for (float lane : {-3.0f, 0.0f, 3.0f}) {
                    const engine::Vector3 p = at + dir * s + side * lane;
                    if (Unpainted(mask->Grid(), p.x, p.z)) {
                        score += weight;
                    }
                }
            }
        } else {
            score += free / 6;
        }
        for (const PickUp& pickUp : pickUps) {
            const engine::Transform* t = pickUp.at.Get();
            if (!t || !t->gameObject->activeInHierarchy()) {
                continue;
            }
            engine::Vector3 to = t->position() - at;
            to.y = 0;
            const float distance = to.magnitude();
            if (distance < 1 || distance > free + 1) {
                continue;
            }
            if (engine::Vector3::Angle(dir, to) < 12) {
                score += (t == fuelTarget.Get() ? 100.0f : 10.0f) / (1 + distance / 10);
            }
        }
        // Going on straight is a little better than turning, so the car does not weave.
        score -= std::fabs(turn) * 0.01f;
        if (score > bestScore) {
            bestScore = score;
            best = heading;
        }
    }
    return best;
}

} // namespace quillory
