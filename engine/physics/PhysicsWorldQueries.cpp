/*
 * Answers ray and sphere queries against the physics world and draws it for debugging. Each call
 * first refreshes stale bounding boxes, as bodies may have moved since Bullet last updated them.
 * The queries filter twice: needsCollision rejects whole objects by their joined layer mask, and
 * addSingleResult then checks the single shape that was hit. Hits are gathered in a callback and
 * copied out in a fixed order, so results do not depend on the order in which Bullet finds them.
 */
#include "engine/physics/detail/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

using namespace bullet;

namespace {

// Passes Bullet's lines on to a PhysicsDebugDraw, which must be set as target before drawing. Text
// and warnings are dropped, and the mode is fixed to wireframe and contact points.
struct DebugAdapter : btIDebugDraw {
    PhysicsDebugDraw* target = nullptr;
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override {
        target->DrawLine(FromBt(from), FromBt(to), Color(color.x(), color.y(), color.z()));
    }
    void drawContactPoint(const btVector3& point, const btVector3& normal, btScalar, int,
                          const btVector3& color) override {
        drawLine(point, point + normal * btScalar(0.2), color);
    }
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int) override {}
    int getDebugMode() const override { return DBG_DrawWireframe | DBG_DrawContactPoints; }
};

struct RayCallback : btCollisionWorld::RayResultCallback {
    uint32_t mask = 0;
    bool triggers = true;
    bool all = false;
    struct Hit {
        btScalar fraction;
        ShapeRec* shape;
        btVector3 normal;
    };
    std::vector<Hit> found;

    // Replaces Bullet's own group filter. A body passes if just one of its solids is on a wanted
    // layer, so the shape hit may still be on another.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ObjectInfo* info = InfoOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (!info || (info->trigger && !triggers)) {
            return false;
        }
        return (info->layers & mask) != 0;
    }
};

} // namespace

// Does the full update only when something has marked the boxes stale, so several queries in a row
// pay for it once.
void PhysicsWorld::Impl::RefreshAabbs() {
    if (aabbsStale) {
        world.updateAabbs();
        aabbsStale = false;
    }
}

// Fills hits from nearest to farthest, one per shape, or with the nearest alone if all is false.
// The list is cleared first, so bad input gives an empty result.
void PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                           bool hitTriggers, bool all, std::vector<PhysicsRayHit>& hits) const {
    hits.clear();
    if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || maxDistance <= 0.0f) {
        return;
    }
    Vector3 dir = direction.normalized();
    // A normalized direction has a squared length of 1; less than half of that means the input was
    // too short to have a direction.
    if (dir.sqrMagnitude() < 0.5f) {
        return;
    }
    // An endless ray stops at a distance far beyond any level.
    float length = std::min(maxDistance, 1e6f);
    impl->RefreshAabbs();

    struct Callback : RayCallback {
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const ObjectInfo* info = InfoOf(r.m_collisionObject);
            // For a compound, Bullet passes the child's index here; a shape used without one has
            // no such info and gets -1.
            int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            ShapeRec* s = info ? ShapeAt(info, index) : nullptr;
            if (!s || ((mask >> s->desc.layer) & 1u) == 0 || (s->desc.isTrigger && !triggers)) {
                // Returning the present limit drops this hit and lets the ray go on to what lies
                // behind it.
                return m_closestHitFraction;
            }
            btVector3 normal = normalInWorldSpace
                                   ? r.m_hitNormalLocal
                                   : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            found.push_back({r.m_hitFraction, s, normal});
            m_collisionObject = r.m_collisionObject;
            // Lowering the limit lets Bullet skip anything farther away. When every hit is wanted
            // it stays as it was, so the ray is not cut short.
            if (!all) {
                m_closestHitFraction = r.m_hitFraction;
            }
            return m_closestHitFraction;
        }
    } callback;
    callback.mask = layerMask;
    callback.triggers = hitTriggers;
    callback.all = all;
    btVector3 from = ToBt(origin);
    btVector3 to = ToBt(origin + dir * length);
    impl->world.rayTest(from, to, callback);

    // Bullet reports hits in no useful order. Equal distances fall back to the lower shape id,
    // which keeps the result the same from call to call.
    std::stable_sort(callback.found.begin(), callback.found.end(),
                     [](const RayCallback::Hit& a, const RayCallback::Hit& b) {
                         return a.fraction != b.fraction ? a.fraction < b.fraction
                                                         : a.shape->id < b.shape->id;
                     });
    for (const auto& h : callback.found) {
        // The list runs from near to far, so the hit kept for a shape is its closest.
        bool seen = std::any_of(hits.begin(), hits.end(),
                                [&](const PhysicsRayHit& x) { return x.shape == h.shape->id; });
        if (seen) {
            continue;
        }
        PhysicsRayHit hit;
        hit.shape = h.shape->id;
        hit.owner = h.shape->owner;
        // The fraction is a share of the shortened ray: 0.25 of a length of 40 is 10.
        hit.distance = h.fraction * length;
        hit.point = origin + dir * hit.distance;
        hit.normal = FromBt(h.normal.fuzzyZero() ? btVector3(0, 0, 0) : h.normal.normalized());
        hits.push_back(hit);
        if (!all) {
            break;
        }
    }
}

// Finds the shapes touching a sphere, in id order. A radius of 0 is allowed and raised to
// kMinExtent. Only shape and owner are filled in; the other fields of a hit keep their defaults.
void PhysicsWorld::OverlapSphere(Vector3 center, float radius, uint32_t layerMask, bool hitTriggers,
                                 std::vector<PhysicsRayHit>& found) const {
    found.clear();
    if (!Finite(center) || !Finite(radius) || radius < 0.0f) {
        return;
    }
    impl->RefreshAabbs();
    btSphereShape sphere(std::max(radius, kMinExtent));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));

    struct Callback : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* probe = nullptr;
        uint32_t mask = 0;
        bool triggers = true;
        // Bullet may report several points for one shape; the map keeps one entry for each and
        // sorts them by id.
        std::map<PhysicsShapeId, ShapeRec*> shapes;

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const ObjectInfo* info = InfoOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
            if (!info || (info->trigger && !triggers)) {
                return false;
            }
            return (info->layers & mask) != 0;
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            // Bullet also reports points that are close but still apart, and those are not
            // overlaps.
            if (cp.getDistance() > 1e-4f) {
                return 0;
            }
            // The probe can arrive on either side, so the other object and its child index are
            // picked to match.
            bool firstIsProbe = w0->getCollisionObject() == probe;
            const btCollisionObject* other =
                firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
            int index = firstIsProbe ? index1 : index0;
            const ObjectInfo* info = InfoOf(other);
            ShapeRec* s = info ? ShapeAt(info, index) : nullptr;
            if (s && ((mask >> s->desc.layer) & 1u) != 0 && (triggers || !s->desc.isTrigger)) {
                shapes.emplace(s->id, s);
            }
            return 0;
        }
    } callback;
    callback.probe = &probe;
    callback.mask = layerMask;
    callback.triggers = hitTriggers;
    impl->world.contactTest(&probe, callback);
    for (auto& [id, s] : callback.shapes) {
        PhysicsRayHit hit;
        hit.shape = id;
        hit.owner = s->owner;
        found.push_back(hit);
    }
}

void PhysicsWorld::DebugDraw(PhysicsDebugDraw& draw) const {
    impl->RefreshAabbs();
    DebugAdapter adapter;
    adapter.target = &draw;
    impl->world.setDebugDrawer(&adapter);
    impl->world.debugDrawWorld();
    // The adapter lives on the stack, so the world must not keep a pointer to it after this call.
    impl->world.setDebugDrawer(nullptr);
}

} // namespace engine
