/*
 * Forwards the static query and settings calls to the world of the current PhysicsSystem. A query
 * goes through Synced, reduces its trigger option to a bool, lets the world fill a list of
 * PhysicsRayHit and converts that to colliders or RaycastHit values. The gravity and layer calls
 * reach the world without a sync. With no current system, setters do nothing and getters return a
 * fallback.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// The running world, with every change that queries see brought to it.
PhysicsWorld* Synced() {
    PhysicsSystem* system = PhysicsSystem::Current();
    if (!system) {
        return nullptr;
    }
    system->SyncForQueries();
    return &system->World();
}

bool HitTriggers(QueryTriggerInteraction q) {
    // UseGlobal reads the flag at the time of the call, so changing queriesHitTriggers affects the
    // very next query.
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}

RaycastHit ToHit(const PhysicsRayHit& h) {
    RaycastHit hit;
    // The cast holds only while every shape's owner is a Collider, which is what PhysicsSystem
    // passes to AddShape.
    hit.collider = static_cast<Collider*>(h.owner);
    hit.point = h.point;
    hit.normal = h.normal;
    hit.distance = h.distance;
    return hit;
}

} // namespace

Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
    // The body's object comes first, so a hit on a child collider of a compound body gives the
    // body's transform, not the child's.
    if (Rigidbody* rb = rigidbody()) {
        return rb->transform;
    }
    return collider ? collider->transform : nullptr;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    // Cleared before the early returns, so a miss leaves no collider from an earlier call in a
    // reused hit.
    hit = RaycastHit();
    PhysicsWorld* s = Synced();
    if (!s) {
        return false;
    }
    std::vector<PhysicsRayHit> hits;
    // The conversion to unsigned keeps the mask's bits: the default ~(1 << 2) is -5 and arrives as
    // 0xFFFFFFFB, every layer but 2.
    s->Raycast(origin, direction, maxDistance, static_cast<uint32_t>(layerMask), HitTriggers(triggers), false,
               hits);
    if (hits.empty()) {
        return false;
    }
    hit = ToHit(hits.front());
    return true;
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> out;
    PhysicsWorld* s = Synced();
    if (!s) {
        return out;
    }
    std::vector<PhysicsRayHit> hits;
    s->Raycast(origin, direction, maxDistance, static_cast<uint32_t>(layerMask), HitTriggers(triggers), true,
               hits);
    for (const PhysicsRayHit& h : hits) {
        out.push_back(ToHit(h));
    }
    return out;
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    PhysicsWorld* s = Synced();
    if (!s) {
        return out;
    }
    std::vector<PhysicsRayHit> found;
    s->OverlapSphere(center, radius, static_cast<uint32_t>(layerMask), HitTriggers(triggers), found);
    for (const PhysicsRayHit& h : found) {
        out.push_back(static_cast<Collider*>(h.owner));
    }
    return out;
}

Vector3 Physics::gravity() {
    PhysicsSystem* system = PhysicsSystem::Current();
    return system ? system->World().Gravity() : Vector3(0.0f, -9.81f, 0.0f);
}

void Physics::SetGravity(Vector3 value) {
    if (PhysicsSystem* system = PhysicsSystem::Current()) {
        system->World().SetGravity(value);
    }
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (PhysicsSystem* system = PhysicsSystem::Current()) {
        // The world's calls speak of colliding, the opposite of ignoring, hence the negation here
        // and in GetIgnoreLayerCollision.
        system->World().SetLayerCollision(layerA, layerB, !ignore);
    }
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    PhysicsSystem* system = PhysicsSystem::Current();
    return system && !system->World().LayersCollide(layerA, layerB);
}

void Physics::SyncTransforms() {
    if (PhysicsSystem* system = PhysicsSystem::Current()) {
        // Unlike the sync for queries, this one visits every listed body and hands over its
        // changed fields; added forces still wait for the step.
        system->Sync();
    }
}

void Physics::DebugDraw(PhysicsDebugDraw& draw) {
    if (PhysicsWorld* s = Synced()) {
        s->DebugDraw(draw);
    }
}

} // namespace engine
