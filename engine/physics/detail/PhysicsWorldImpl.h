#pragma once

// The Bullet side of PhysicsWorld, shared by its parts (PhysicsWorld.cpp: the world and its step;
// PhysicsWorldBodies.cpp: bodies and shapes; PhysicsWorldContacts.cpp: contact collection;
// PhysicsWorldQueries.cpp: rays, overlaps and debug drawing).

#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <algorithm>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine::bullet {

// A kinematic body that has not moved for this many seconds sleeps.
constexpr float kKinematicSleep = 2.0f;
// Points further apart than this do not count as touching (the usual contact offset).
constexpr float kContactOffset = 0.01f;
constexpr float kMinExtent = 1e-4f;
constexpr float kMinMass = 1e-4f;

inline btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

inline bool Finite(float f) {
    return std::isfinite(f);
}
inline bool Finite(Vector3 v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}
inline bool Finite(Quaternion q) {
    return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w);
}

inline float Extent(float f) {
    return Finite(f) ? std::max(std::abs(f), kMinExtent) : kMinExtent;
}

inline btQuaternion SafeRotation(Quaternion q) {
    if (!Finite(q)) {
        return btQuaternion::getIdentity();
    }
    btQuaternion b = ToBt(q);
    btScalar len = b.length();
    return len > btScalar(1e-6) ? b / len : btQuaternion::getIdentity();
}

struct BodyRec;
struct ShapeRec;

// What a Bullet collision object stands for: a body's solid compound, or one trigger shape.
struct ObjectInfo {
    BodyRec* body = nullptr;
    ShapeRec* trigger = nullptr;
    uint32_t layers = 0;
    uint32_t meets = 0;
    // The last contact collection that found the object awake (see PhysicsWorld::Impl::collects).
    uint64_t awakeAt = 0;
};

struct ShapeRec {
    PhysicsShapeId id;
    BodyRec* body = nullptr;
    PhysicsShapeDesc desc;
    void* owner = nullptr;
    const uint32_t* matrix = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> triggerObject;
    ObjectInfo triggerInfo;
};

struct BodyRec {
    PhysicsBodyId id;
    PhysicsBodyDesc desc;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    ObjectInfo info;
    // Every shape of the body, by id.
    std::vector<ShapeRec*> owned;
    // In compound child order.
    std::vector<ShapeRec*> solids;
    std::vector<ShapeRec*> triggers;
    // The single solid shape stands in for the compound.
    bool leaf = false;
    bool hasMoveTarget = false;
    // Seconds a kinematic body has stood where it is; past kKinematicSleep it sleeps (Step).
    float stillFor = 0.0f;
    btTransform moveTarget;
    // At the start of the last step: contacts report how fast things met, not what was left after.
    btVector3 startVelocity{0, 0, 0};
    // The contact collection before which the body was last placed or put into the world.
    uint64_t posedBefore = 0;
};

// The shape a contact or a hit on that object means; index is the compound child, if any.
inline ShapeRec* ShapeAt(const ObjectInfo* info, int index) {
    if (info->trigger) {
        return info->trigger;
    }
    const auto& solids = info->body->solids;
    if (info->body->leaf) {
        return solids.empty() ? nullptr : solids[0];
    }
    return index >= 0 && index < static_cast<int>(solids.size()) ? solids[static_cast<size_t>(index)]
                                                                 : nullptr;
}

inline bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    auto* ra = static_cast<const ShapeRec*>(a->getUserPointer());
    auto* rb = static_cast<const ShapeRec*>(b->getUserPointer());
    if (!ra || !rb) {
        return true;
    }
    return ((ra->matrix[ra->desc.layer] >> rb->desc.layer) & 1u) != 0;
}

inline const ObjectInfo* InfoOf(const btCollisionObject* o) {
    return static_cast<const ObjectInfo*>(o->getUserPointer());
}

inline bool PairAllowed(const ObjectInfo* a, const ObjectInfo* b) {
    if (!a || !b || a->body == b->body) {
        return false;
    }
    PhysicsBodyKind ka = a->body->desc.kind;
    PhysicsBodyKind kb = b->body->desc.kind;
    if (ka == PhysicsBodyKind::Static && kb == PhysicsBodyKind::Static) {
        return false;
    }
    if ((a->layers & b->meets) == 0) {
        return false;
    }
    if (a->trigger || b->trigger) {
        return true;
    }
    return ka == PhysicsBodyKind::Dynamic || kb == PhysicsBodyKind::Dynamic;
}

// A static body's box is tested against every box it overlaps when it enters the broadphase, so a
// heap of static colliders in one place asks this for every pair of them: two static bodies are
// turned away on their own flags, before their records are looked up.
inline bool BothStaticBodies(const btCollisionObject* a, const btCollisionObject* b) {
    const auto staticBody = [](const btCollisionObject* o) {
        return o->getInternalType() == btCollisionObject::CO_RIGID_BODY &&
               (o->getCollisionFlags() & btCollisionObject::CF_STATIC_OBJECT) != 0;
    };
    return staticBody(a) && staticBody(b);
}

struct LayerFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        return !BothStaticBodies(a, b) && PairAllowed(InfoOf(a), InfoOf(b));
    }
};

// Pairs made before a layer or kind change are checked again on every step.
struct LayerDispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        return btCollisionDispatcher::needsCollision(a, b) && PairAllowed(InfoOf(a), InfoOf(b));
    }
};

struct ShapeIdHash {
    size_t operator()(PhysicsShapeId id) const { return std::hash<uint32_t>{}(id.value); }
};

} // namespace engine::bullet

namespace engine {

struct PhysicsWorld::Impl {
    using BodyRec = bullet::BodyRec;
    using ShapeRec = bullet::ShapeRec;
    using ObjectInfo = bullet::ObjectInfo;

    // Bullet's default pools hold 4096 contact manifolds and 4096 pair algorithms (4.4 MB, every
    // page written at start). A busy city round peaks near 300 manifolds and 420 algorithms; past
    // the pools, Bullet takes more from the heap.
    static btDefaultCollisionConstructionInfo PoolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 1024;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
        return info;
    }
    btDefaultCollisionConfiguration configuration{PoolSizes()};
    bullet::LayerDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    bullet::LayerFilter filter;
    uint32_t matrix[32];
    std::map<PhysicsBodyId, std::unique_ptr<BodyRec>> bodies;
    std::unordered_map<PhysicsShapeId, std::unique_ptr<ShapeRec>, bullet::ShapeIdHash> shapes;
    // Straight from an id to its record (ids only grow; a gone one reads null).
    std::vector<BodyRec*> bodyById{nullptr};
    std::vector<ShapeRec*> shapeById{nullptr};
    // The kinematic and dynamic bodies: what a step moves, a few among thousands of static ones.
    std::vector<BodyRec*> moving;
    uint32_t nextBody = 1;
    uint32_t nextShape = 1;
    float dampingStep = 0.0f;
    bool aabbsStale = false;
    using ContactKey = std::pair<PhysicsShapeId, PhysicsShapeId>;
    // The pairs touching after the last step, sorted by key.
    std::vector<std::pair<ContactKey, PhysicsContact>> touching;
    // This step's events are the first eventCount; the slots past them keep their points' room.
    std::vector<PhysicsContactEvent> events;
    // Reused by every step, so a steady set of contacts costs no heap: the touching points found,
    // and the pairs they make up (last step's list, whose points keep their room).
    struct FoundPoint {
        ContactKey key;
        ShapeRec* a = nullptr;
        ShapeRec* b = nullptr;
        bool asleep = false;
        PhysicsContactPoint point;
    };
    std::vector<FoundPoint> found;
    // A found point's pair and its place in found: sorted, it groups the points by pair in order.
    struct PointOrder {
        PhysicsShapeId a;
        PhysicsShapeId b;
        uint32_t index = 0;
        bool operator<(const PointOrder& o) const {
            return a != o.a ? a < o.a : (b != o.b ? b < o.b : index < o.index);
        }
    };
    std::vector<PointOrder> byPair;
    // Resting props lie on the ground by the hundred, and their pairs can only change once something
    // wakes or moves them: a pair of objects that slept through the last collection and were neither
    // moved nor put into the world since keeps last step's contacts as they were, unmeasured.
    std::vector<size_t> carried;
    // Contact collections so far, counted from 1.
    uint64_t collects = 1;
    std::vector<std::pair<ContactKey, PhysicsContact>> collected;
    std::vector<bool> collectedAsleep;
    // The points' room of the slots collected dropped, for the slots it adds later.
    std::vector<std::vector<PhysicsContactPoint>> sparePoints;
    // The points a slot has room for from the start: a manifold holds four, a pair rarely has two.
    static constexpr size_t kPointRoom = 8;
    size_t eventCount = 0;

    Impl();
    ~Impl();

    BodyRec* Body(PhysicsBodyId id) const {
        return id.value < bodyById.size() ? bodyById[id.value] : nullptr;
    }
    ShapeRec* Shape(PhysicsShapeId id) const {
        return id.value < shapeById.size() ? shapeById[id.value] : nullptr;
    }

    btTransform OriginPose(const BodyRec& b) const {
        return b.body->getWorldTransform() *
               btTransform(btQuaternion::getIdentity(), -bullet::ToBt(b.desc.centerOfMass));
    }

    // Bodies and shapes (PhysicsWorldBodies.cpp).
    void RemoveFromWorld(BodyRec& b);
    void AddToWorld(BodyRec& b);
    void PlaceTrigger(const BodyRec& b, ShapeRec& t);
    // A kinematic body left where it is falls asleep after a while, as a resting dynamic one does:
    // its pairs with what sleeps too (the static city) then cost nothing and report nothing until it
    // moves again. Moving it wakes it.
    void Wake(BodyRec& b);
    void SetKinematicSleep(BodyRec& b, bool asleep);
    void CountStill(BodyRec& b, float seconds);
    void MoveTriggers(BodyRec& b);
    void TrackMoving(BodyRec& b);
    void ApplyMassAndKind(BodyRec& b);
    void ApplyGravity(BodyRec& b);
    void ApplyDamping(BodyRec& b);
    void ApplyConstraints(BodyRec& b);
    // Rebuilds the body's solid shape from its shapes and puts it back into the world.
    void Rebuild(BodyRec& b);

    // Contacts (PhysicsWorldContacts.cpp).
    void EndContactsOf(PhysicsShapeId id, std::vector<PhysicsContact>* ended);
    // The touching points of manifold m, as found points.
    void FindPoints(const btPersistentManifold* m, const ObjectInfo* ia, const ObjectInfo* ib, bool asleep);
    void CollectContacts();

    // Queries (PhysicsWorldQueries.cpp).
    void RefreshAabbs();
};

} // namespace engine
