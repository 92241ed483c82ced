#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <algorithm>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace engine {

namespace {

// A kinematic body that has not moved for this many seconds sleeps.
constexpr float kKinematicSleep = 2.0f;
// Points further apart than this do not count as touching (the usual contact offset).
constexpr float kContactOffset = 0.01f;
constexpr float kMinExtent = 1e-4f;
constexpr float kMinMass = 1e-4f;

btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

bool Finite(float f) {
    return std::isfinite(f);
}
bool Finite(Vector3 v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}
bool Finite(Quaternion q) {
    return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w);
}

float Extent(float f) {
    return Finite(f) ? std::max(std::abs(f), kMinExtent) : kMinExtent;
}

btQuaternion SafeRotation(Quaternion q) {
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
    PhysicsShapeId id = 0;
    BodyRec* body = nullptr;
    PhysicsShapeDesc desc;
    void* owner = nullptr;
    const uint32_t* matrix = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> triggerObject;
    ObjectInfo triggerInfo;
};

struct BodyRec {
    PhysicsBodyId id = 0;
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
ShapeRec* ShapeAt(const ObjectInfo* info, int index) {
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

bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    auto* ra = static_cast<const ShapeRec*>(a->getUserPointer());
    auto* rb = static_cast<const ShapeRec*>(b->getUserPointer());
    if (!ra || !rb) {
        return true;
    }
    return ((ra->matrix[ra->desc.layer] >> rb->desc.layer) & 1u) != 0;
}

const ObjectInfo* InfoOf(const btCollisionObject* o) {
    return static_cast<const ObjectInfo*>(o->getUserPointer());
}

bool PairAllowed(const ObjectInfo* a, const ObjectInfo* b) {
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

struct LayerFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return PairAllowed(InfoOf(static_cast<btCollisionObject*>(p0->m_clientObject)),
                           InfoOf(static_cast<btCollisionObject*>(p1->m_clientObject)));
    }
};

// Pairs made before a layer or kind change are checked again on every step.
struct LayerDispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        return btCollisionDispatcher::needsCollision(a, b) && PairAllowed(InfoOf(a), InfoOf(b));
    }
};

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

std::unique_ptr<btCollisionShape> MakeShape(const PhysicsShapeDesc& d) {
    switch (d.kind) {
    case PhysicsShapeKind::Sphere:
        return std::make_unique<btSphereShape>(Extent(d.radius));
    case PhysicsShapeKind::Capsule: {
        float radius = Extent(d.radius);
        float cylinder = std::max(0.0f, Extent(d.height) - 2.0f * radius);
        switch (d.direction) {
        case 0:
            return std::make_unique<btCapsuleShapeX>(radius, cylinder);
        case 2:
            return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
        default:
            return std::make_unique<btCapsuleShape>(radius, cylinder);
        }
    }
    case PhysicsShapeKind::Box:
    default: {
        btVector3 half(Extent(d.halfExtents.x), Extent(d.halfExtents.y), Extent(d.halfExtents.z));
        auto box = std::make_unique<btBoxShape>(half);
        // Bullet's margin sits inside the box; a box thinner than it would turn inside out.
        btScalar thinnest = half.minAxis() == 0 ? half.x() : (half.minAxis() == 1 ? half.y() : half.z());
        if (thinnest < box->getMargin()) {
            box->setMargin(thinnest);
        }
        return box;
    }
    }
}

btTransform LocalTransform(const PhysicsShapeDesc& d) {
    return btTransform(SafeRotation(d.rotation), Finite(d.position) ? ToBt(d.position) : btVector3(0, 0, 0));
}

} // namespace

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration configuration;
    LayerDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    LayerFilter filter;
    uint32_t matrix[32];
    std::map<PhysicsBodyId, std::unique_ptr<BodyRec>> bodies;
    std::unordered_map<PhysicsShapeId, std::unique_ptr<ShapeRec>> shapes;
    // Straight from an id to its record (ids only grow; a gone one reads null).
    std::vector<BodyRec*> bodyById{nullptr};
    std::vector<ShapeRec*> shapeById{nullptr};
    // The kinematic and dynamic bodies: what a step moves, a few among thousands of static ones.
    std::vector<BodyRec*> moving;
    PhysicsBodyId nextBody = 1;
    PhysicsShapeId nextShape = 1;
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
        PhysicsShapeId a = 0;
        PhysicsShapeId b = 0;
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
    size_t eventCount = 0;

    Impl() {
        std::fill(std::begin(matrix), std::end(matrix), 0xFFFFFFFFu);
        world.getPairCache()->setOverlapFilterCallback(&filter);
        world.setGravity(btVector3(0, -9.81f, 0));
        // Static bodies keep their bounds until moved (SetPose and rebuilds update them); only awake
        // bodies need new ones each step.
        world.setForceUpdateAllAabbs(false);
        // A moved proxy finds its new pairs as it moves, against the two trees, and only once it has
        // left its bounds' margin: far cheaper in a city than pairing every recently moved proxy
        // with the whole static tree on each step.
        broadphase.m_deferedcollide = false;
        gCompoundChildShapePairCallback = &ChildPairAllowed;
        gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
    }

    ~Impl() {
        for (auto& [id, b] : bodies) {
            RemoveFromWorld(*b);
        }
        shapes.clear();
        bodies.clear();
    }

    BodyRec* Body(PhysicsBodyId id) const { return id < bodyById.size() ? bodyById[id] : nullptr; }
    ShapeRec* Shape(PhysicsShapeId id) const { return id < shapeById.size() ? shapeById[id] : nullptr; }

    btTransform OriginPose(const BodyRec& b) const {
        return b.body->getWorldTransform() *
               btTransform(btQuaternion::getIdentity(), -ToBt(b.desc.centerOfMass));
    }

    void RemoveFromWorld(BodyRec& b) {
        if (b.body->isInWorld()) {
            world.removeRigidBody(b.body.get());
        }
        for (ShapeRec* t : b.triggers) {
            if (t->triggerObject && t->triggerObject->getBroadphaseHandle()) {
                world.removeCollisionObject(t->triggerObject.get());
            }
        }
    }

    void AddToWorld(BodyRec& b) {
        b.posedBefore = collects;
        world.addRigidBody(b.body.get());
        if (b.desc.kind != PhysicsBodyKind::Static && !b.desc.useGravity) {
            b.body->setGravity(btVector3(0, 0, 0));
        }
        for (ShapeRec* t : b.triggers) {
            PlaceTrigger(b, *t);
            world.addCollisionObject(t->triggerObject.get());
        }
    }

    void PlaceTrigger(const BodyRec& b, ShapeRec& t) {
        t.triggerObject->setWorldTransform(OriginPose(b) * LocalTransform(t.desc));
        int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE |
                    (b.desc.kind == PhysicsBodyKind::Static ? btCollisionObject::CF_STATIC_OBJECT
                                                            : btCollisionObject::CF_KINEMATIC_OBJECT);
        t.triggerObject->setCollisionFlags(flags);
        // A kinematic body's triggers sleep and wake with it (Step).
        const bool asleep = b.desc.kind == PhysicsBodyKind::Static ||
                            (b.desc.kind == PhysicsBodyKind::Kinematic && b.stillFor >= kKinematicSleep);
        t.triggerObject->forceActivationState(asleep ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    }

    // A kinematic body left where it is falls asleep after a while, as a resting dynamic one does:
    // its pairs with what sleeps too (the static city) then cost nothing and report nothing until it
    // moves again. Moving it wakes it.
    void Wake(BodyRec& b) {
        if (b.desc.kind != PhysicsBodyKind::Kinematic) {
            b.body->activate(true);
            return;
        }
        const bool wasAsleep = b.stillFor >= kKinematicSleep;
        b.stillFor = 0.0f;
        if (wasAsleep) {
            SetKinematicSleep(b, false);
        }
    }

    void SetKinematicSleep(BodyRec& b, bool asleep) {
        const int state = asleep ? ISLAND_SLEEPING : DISABLE_DEACTIVATION;
        b.body->forceActivationState(state);
        for (ShapeRec* t : b.triggers) {
            t->triggerObject->forceActivationState(state);
        }
    }

    void CountStill(BodyRec& b, float seconds) {
        if (b.desc.kind != PhysicsBodyKind::Kinematic || b.stillFor >= kKinematicSleep) {
            return;
        }
        b.stillFor += seconds;
        if (b.stillFor >= kKinematicSleep) {
            SetKinematicSleep(b, true);
        }
    }

    void MoveTriggers(BodyRec& b) {
        for (ShapeRec* t : b.triggers) {
            t->triggerObject->setWorldTransform(OriginPose(b) * LocalTransform(t->desc));
            if (t->triggerObject->getBroadphaseHandle()) {
                world.updateSingleAabb(t->triggerObject.get());
            }
        }
    }

    void TrackMoving(BodyRec& b) {
        auto it = std::find(moving.begin(), moving.end(), &b);
        bool moves = b.desc.kind != PhysicsBodyKind::Static;
        if (moves && it == moving.end()) {
            moving.push_back(&b);
        } else if (!moves && it != moving.end()) {
            moving.erase(it);
        }
    }

    void ApplyMassAndKind(BodyRec& b) {
        btRigidBody& body = *b.body;
        int flags = body.getCollisionFlags() &
                    ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
        btScalar mass = 0;
        btVector3 inertia(0, 0, 0);
        switch (b.desc.kind) {
        case PhysicsBodyKind::Static:
            flags |= btCollisionObject::CF_STATIC_OBJECT;
            break;
        case PhysicsBodyKind::Kinematic:
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            break;
        case PhysicsBodyKind::Dynamic:
            mass = std::max(kMinMass, Finite(b.desc.mass) ? b.desc.mass : 1.0f);
            if (b.solids.empty()) {
                // A body with nothing solid still turns like a small ball.
                inertia = btVector3(1, 1, 1) * (0.1f * mass);
            } else {
                body.getCollisionShape()->calculateLocalInertia(mass, inertia);
            }
            break;
        }
        body.setCollisionFlags(flags);
        body.setMassProps(mass, inertia);
        body.updateInertiaTensor();
        if (b.desc.kind == PhysicsBodyKind::Kinematic) {
            b.stillFor = 0.0f;
            SetKinematicSleep(b, false);
        } else if (b.desc.kind == PhysicsBodyKind::Dynamic) {
            body.forceActivationState(ACTIVE_TAG);
            body.activate(true);
        } else {
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        }
        if (b.desc.kind != PhysicsBodyKind::Dynamic) {
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        }
        ApplyGravity(b);
    }

    void ApplyGravity(BodyRec& b) {
        btRigidBody& body = *b.body;
        if (b.desc.useGravity) {
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(b.desc.kind == PhysicsBodyKind::Dynamic ? world.getGravity()
                                                                    : btVector3(0, 0, 0));
        } else {
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(btVector3(0, 0, 0));
        }
    }

    void ApplyDamping(BodyRec& b) {
        float dt = dampingStep > 0.0f ? dampingStep : 0.02f;
        auto damping = [dt](float drag) {
            if (!Finite(drag) || drag <= 0.0f) {
                return 0.0f;
            }
            // Bullet scales by (1 - d)^dt; this keeps the usual 1 / (1 + dt * drag) per step.
            double d = 1.0 - std::pow(1.0 / (1.0 + static_cast<double>(dt) * drag), 1.0 / dt);
            return static_cast<float>(std::clamp(d, 0.0, 1.0));
        };
        b.body->setDamping(damping(b.desc.drag), damping(b.desc.angularDrag));
    }

    void ApplyConstraints(BodyRec& b) {
        auto c = b.desc.constraints;
        auto f = [c](RigidbodyConstraints flag) { return HasFlag(c, flag) ? btScalar(0) : btScalar(1); };
        btVector3 linear(f(RigidbodyConstraints::FreezePositionX), f(RigidbodyConstraints::FreezePositionY),
                         f(RigidbodyConstraints::FreezePositionZ));
        btVector3 angular(f(RigidbodyConstraints::FreezeRotationX), f(RigidbodyConstraints::FreezeRotationY),
                          f(RigidbodyConstraints::FreezeRotationZ));
        b.body->setLinearFactor(linear);
        b.body->setAngularFactor(angular);
        b.body->setLinearVelocity(b.body->getLinearVelocity() * linear);
        b.body->setAngularVelocity(b.body->getAngularVelocity() * angular);
    }

    // Rebuilds the body's solid shape from its shapes and puts it back into the world.
    void Rebuild(BodyRec& b) {
        btTransform origin = OriginPose(b);
        RemoveFromWorld(b);
        b.solids.clear();
        b.triggers.clear();
        const std::vector<ShapeRec*>& mine = b.owned;
        b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(mine.size()));
        b.info.layers = 0;
        b.info.meets = 0;
        btVector3 com = Finite(b.desc.centerOfMass) ? ToBt(b.desc.centerOfMass) : btVector3(0, 0, 0);
        for (ShapeRec* s : mine) {
            if (s->desc.isTrigger) {
                b.triggers.push_back(s);
                if (!s->triggerObject) {
                    s->triggerObject = std::make_unique<btCollisionObject>();
                }
                s->triggerObject->setCollisionShape(s->shape.get());
                s->triggerInfo.body = &b;
                s->triggerInfo.trigger = s;
                s->triggerInfo.layers = 1u << s->desc.layer;
                s->triggerInfo.meets = matrix[s->desc.layer];
                s->triggerObject->setUserPointer(&s->triggerInfo);
                continue;
            }
            s->triggerObject.reset();
            b.solids.push_back(s);
            b.info.layers |= 1u << s->desc.layer;
            b.info.meets |= matrix[s->desc.layer];
            btTransform local = LocalTransform(s->desc);
            local.setOrigin(local.getOrigin() - com);
            b.compound->addChildShape(local, s->shape.get());
        }
        btTransform single =
            b.solids.size() == 1 ? LocalTransform(b.solids[0]->desc) : btTransform::getIdentity();
        single.setOrigin(single.getOrigin() - com);
        b.leaf = b.solids.size() == 1 && single.getOrigin().fuzzyZero() &&
                 single.getRotation().dot(btQuaternion::getIdentity()) > btScalar(0.999999);
        b.body->setCollisionShape(b.leaf ? b.solids[0]->shape.get()
                                         : static_cast<btCollisionShape*>(b.compound.get()));
        b.body->setWorldTransform(origin * btTransform(btQuaternion::getIdentity(), com));
        b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
        ApplyMassAndKind(b);
        AddToWorld(b);
    }

    void EndContactsOf(PhysicsShapeId id, std::vector<PhysicsContact>* ended) {
        std::erase_if(touching, [&](const std::pair<ContactKey, PhysicsContact>& t) {
            if (t.first.first != id && t.first.second != id) {
                return false;
            }
            if (ended) {
                ended->push_back(t.second);
            }
            return true;
        });
    }

    void RefreshAabbs() {
        if (aabbsStale) {
            world.updateAabbs();
            aabbsStale = false;
        }
    }

    // Asleep now, asleep at the last collection, and not placed since.
    static bool Quiet(const btCollisionObject* o, const ObjectInfo* info, uint64_t collect) {
        return !o->isActive() && info->awakeAt + 1 < collect && info->body->posedBefore != collect;
    }
    static bool Quiet(const ShapeRec& s, uint64_t collect) {
        return s.desc.isTrigger ? Quiet(s.triggerObject.get(), &s.triggerInfo, collect)
                                : Quiet(s.body->body.get(), &s.body->info, collect);
    }

    // The touching points of manifold m, as found points.
    void FindPoints(const btPersistentManifold* m, const ObjectInfo* ia, const ObjectInfo* ib, bool asleep) {
        // Bullet measured the points before it moved the bodies; touching means touching now.
        const btTransform& t0 = m->getBody0()->getWorldTransform();
        const btTransform& t1 = m->getBody1()->getWorldTransform();
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            btVector3 onA = t0(pt.m_localPointA);
            btVector3 onB = t1(pt.m_localPointB);
            btScalar distance = (onA - onB).dot(pt.m_normalWorldOnB);
            if (distance > kContactOffset) {
                continue;
            }
            ShapeRec* sa = ShapeAt(ia, pt.m_index0);
            ShapeRec* sb = ShapeAt(ib, pt.m_index1);
            if (!sa || !sb || !ChildPairAllowed(sa->shape.get(), sb->shape.get())) {
                continue;
            }
            bool swapped = sa->id > sb->id;
            if (swapped) {
                std::swap(sa, sb);
            }
            btVector3 normal = swapped ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
            found.push_back({{sa->id, sb->id},
                             sa,
                             sb,
                             asleep,
                             {FromBt((onA + onB) * btScalar(0.5)), FromBt(normal), distance}});
        }
    }

    void CollectContacts() {
        const uint64_t collect = collects++;
        for (BodyRec* b : moving) {
            if (b->body->isActive()) {
                b->info.awakeAt = collect;
            }
            for (ShapeRec* t : b->triggers) {
                if (t->triggerObject->isActive()) {
                    t->triggerInfo.awakeAt = collect;
                }
            }
        }
        found.clear();
        int count = dispatcher.getNumManifolds();
        for (int i = 0; i < count; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const ObjectInfo* ia = InfoOf(m->getBody0());
            const ObjectInfo* ib = InfoOf(m->getBody1());
            if (!PairAllowed(ia, ib)) {
                continue;
            }
            if (Quiet(m->getBody0(), ia, collect) && Quiet(m->getBody1(), ib, collect)) {
                continue;
            }
            FindPoints(m, ia, ib, !m->getBody0()->isActive() && !m->getBody1()->isActive());
        }
        // Last step's pairs between quiet objects, in key order as touching keeps them.
        carried.clear();
        for (size_t k = 0; k < touching.size(); ++k) {
            const ShapeRec* sa = Shape(touching[k].first.first);
            const ShapeRec* sb = Shape(touching[k].first.second);
            if (sa && sb && Quiet(*sa, collect) && Quiet(*sb, collect)) {
                carried.push_back(k);
            }
        }
        // By pair, and within a pair in the order Bullet gave the points; the points stay put.
        byPair.resize(found.size());
        for (size_t k = 0; k < found.size(); ++k) {
            byPair[k] = {found[k].key.first, found[k].key.second, static_cast<uint32_t>(k)};
        }
        std::sort(byPair.begin(), byPair.end());
        size_t pairs = 0;
        auto nextSlot = [&]() -> std::pair<ContactKey, PhysicsContact>& {
            if (pairs == collected.size()) {
                collected.emplace_back();
                collectedAsleep.push_back(false);
            }
            collectedAsleep[pairs] = false;
            return collected[pairs++];
        };
        size_t q = 0;
        for (size_t k = 0; k < byPair.size() || q < carried.size();) {
            const bool measured =
                q == carried.size() ||
                (k < byPair.size() && !(touching[carried[q]].first < found[byPair[k].index].key));
            if (!measured) {
                // Its pair stays asleep and sends no event, so last step's entry is not read again.
                auto& [key, c] = nextSlot();
                collectedAsleep[pairs - 1] = true;
                key = touching[carried[q]].first;
                std::swap(c, touching[carried[q]].second);
                ++q;
                continue;
            }
            const FoundPoint& first = found[byPair[k].index];
            if (q < carried.size() && touching[carried[q]].first == first.key) {
                ++q;
            }
            auto& [key, c] = nextSlot();
            key = first.key;
            c.shapeA = first.a->id;
            c.shapeB = first.b->id;
            c.ownerA = first.a->owner;
            c.ownerB = first.b->owner;
            c.trigger = first.a->desc.isTrigger || first.b->desc.isTrigger;
            c.relativeVelocity = FromBt(first.b->body->startVelocity - first.a->body->startVelocity);
            c.points.clear();
            for (; k < byPair.size() && found[byPair[k].index].key == key; ++k) {
                const FoundPoint& f = found[byPair[k].index];
                if (f.asleep) {
                    collectedAsleep[pairs - 1] = true;
                }
                if (!c.trigger) {
                    c.points.push_back(f.point);
                }
            }
        }
        collected.resize(pairs);
        eventCount = 0;
        auto emit = [&](PhysicsContactPhase phase, const PhysicsContact& contact) {
            if (eventCount == events.size()) {
                events.emplace_back();
            }
            events[eventCount].phase = phase;
            events[eventCount].contact = contact;
            ++eventCount;
        };
        auto was = touching.begin();
        for (size_t k = 0; k < collected.size(); ++k) {
            const auto& [key, contact] = collected[k];
            while (was != touching.end() && was->first < key) {
                emit(PhysicsContactPhase::Exit, was->second);
                ++was;
            }
            bool stays = was != touching.end() && was->first == key;
            // Bodies at rest go on touching without a word until something wakes them.
            if (!stays || !collectedAsleep[k]) {
                emit(stays ? PhysicsContactPhase::Stay : PhysicsContactPhase::Enter, contact);
            }
            if (stays) {
                ++was;
            }
        }
        for (; was != touching.end(); ++was) {
            emit(PhysicsContactPhase::Exit, was->second);
        }
        // This step's pairs are the touching ones now; last step's list keeps its room for the next.
        std::swap(touching, collected);
    }
};

PhysicsWorld::PhysicsWorld() : impl(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(Vector3 gravity) {
    if (!Finite(gravity)) {
        return;
    }
    impl->world.setGravity(ToBt(gravity));
    for (auto& [id, b] : impl->bodies) {
        impl->ApplyGravity(*b);
    }
}

Vector3 PhysicsWorld::Gravity() const {
    return FromBt(impl->world.getGravity());
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31 || LayersCollide(a, b) == collide) {
        return;
    }
    auto set = [this, collide](int row, int bit) {
        if (collide) {
            impl->matrix[row] |= 1u << bit;
        } else {
            impl->matrix[row] &= ~(1u << bit);
        }
    };
    set(a, b);
    set(b, a);
    // New pairs follow the matrix through the filter; existing ones are dropped and found again.
    for (auto& [id, body] : impl->bodies) {
        impl->Rebuild(*body);
    }
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        return false;
    }
    return ((impl->matrix[a] >> b) & 1u) != 0;
}

PhysicsBodyId PhysicsWorld::CreateBody(const PhysicsBodyDesc& desc) {
    auto rec = std::make_unique<BodyRec>();
    rec->id = impl->nextBody++;
    rec->desc = desc;
    if (!Finite(rec->desc.centerOfMass)) {
        rec->desc.centerOfMass = Vector3();
    }
    rec->compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, rec->compound.get());
    rec->body = std::make_unique<btRigidBody>(info);
    rec->info.body = rec.get();
    rec->body->setUserPointer(&rec->info);
    rec->body->setSleepingThresholds(0.05f, 0.05f);
    btTransform origin(SafeRotation(desc.rotation),
                       Finite(desc.position) ? ToBt(desc.position) : btVector3(0, 0, 0));
    rec->body->setWorldTransform(origin *
                                 btTransform(btQuaternion::getIdentity(), ToBt(rec->desc.centerOfMass)));
    rec->body->setInterpolationWorldTransform(rec->body->getWorldTransform());
    impl->ApplyDamping(*rec);
    impl->ApplyConstraints(*rec);
    BodyRec& ref = *rec;
    impl->bodyById.resize(std::max<size_t>(impl->bodyById.size(), rec->id + 1), nullptr);
    impl->bodyById[rec->id] = rec.get();
    impl->bodies.emplace(rec->id, std::move(rec));
    impl->ApplyMassAndKind(ref);
    impl->AddToWorld(ref);
    impl->TrackMoving(ref);
    return ref.id;
}

void PhysicsWorld::DestroyBody(PhysicsBodyId id, std::vector<PhysicsContact>* ended) {
    BodyRec* b = impl->Body(id);
    if (!b) {
        return;
    }
    impl->RemoveFromWorld(*b);
    std::erase(impl->moving, b);
    std::vector<PhysicsShapeId> owned;
    for (ShapeRec* s : b->owned) {
        owned.push_back(s->id);
    }
    for (PhysicsShapeId sid : owned) {
        impl->EndContactsOf(sid, ended);
        impl->shapeById[sid] = nullptr;
        impl->shapes.erase(sid);
    }
    impl->bodyById[id] = nullptr;
    impl->bodies.erase(id);
}

bool PhysicsWorld::HasBody(PhysicsBodyId id) const {
    return impl->Body(id) != nullptr;
}

PhysicsShapeId PhysicsWorld::AddShape(PhysicsBodyId body, const PhysicsShapeDesc& desc, void* owner) {
    BodyRec* b = impl->Body(body);
    if (!b) {
        return 0;
    }
    auto rec = std::make_unique<ShapeRec>();
    rec->id = impl->nextShape++;
    rec->body = b;
    rec->desc = desc;
    rec->desc.layer = std::clamp(desc.layer, 0, 31);
    rec->owner = owner;
    rec->matrix = impl->matrix;
    rec->shape = MakeShape(rec->desc);
    rec->shape->setUserPointer(rec.get());
    PhysicsShapeId id = rec->id;
    // Ids only grow, so appending keeps the list in id order.
    b->owned.push_back(rec.get());
    impl->shapeById.resize(std::max<size_t>(impl->shapeById.size(), id + 1), nullptr);
    impl->shapeById[id] = rec.get();
    impl->shapes.emplace(id, std::move(rec));
    impl->Rebuild(*b);
    return id;
}

void PhysicsWorld::UpdateShape(PhysicsShapeId id, const PhysicsShapeDesc& desc,
                               std::vector<PhysicsContact>* ended) {
    ShapeRec* s = impl->Shape(id);
    if (!s) {
        return;
    }
    PhysicsShapeDesc clamped = desc;
    clamped.layer = std::clamp(desc.layer, 0, 31);
    if (clamped == s->desc) {
        return;
    }
    if (clamped.isTrigger != s->desc.isTrigger) {
        // A trigger's overlaps and a solid's collisions are different contacts.
        impl->EndContactsOf(id, ended);
    }
    BodyRec& b = *s->body;
    impl->RemoveFromWorld(b);
    // The old Bullet shape goes only once the rebuilt compound no longer refers to it.
    auto old = std::move(s->shape);
    s->desc = clamped;
    s->shape = MakeShape(clamped);
    s->shape->setUserPointer(s);
    impl->Rebuild(b);
    old.reset();
}

void PhysicsWorld::RemoveShape(PhysicsShapeId id, std::vector<PhysicsContact>* ended) {
    ShapeRec* s = impl->Shape(id);
    if (!s) {
        return;
    }
    BodyRec& b = *s->body;
    impl->RemoveFromWorld(b);
    b.compound = std::make_unique<btCompoundShape>();
    b.body->setCollisionShape(b.compound.get());
    b.triggers.clear();
    impl->EndContactsOf(id, ended);
    std::erase(b.owned, s);
    impl->shapeById[id] = nullptr;
    impl->shapes.erase(id);
    impl->Rebuild(b);
}

PhysicsBodyId PhysicsWorld::BodyOf(PhysicsShapeId id) const {
    ShapeRec* s = impl->Shape(id);
    return s ? s->body->id : 0;
}

void PhysicsWorld::SetKind(PhysicsBodyId id, PhysicsBodyKind kind) {
    BodyRec* b = impl->Body(id);
    if (!b || b->desc.kind == kind) {
        return;
    }
    b->desc.kind = kind;
    b->hasMoveTarget = false;
    impl->Rebuild(*b);
    impl->TrackMoving(*b);
}

PhysicsBodyKind PhysicsWorld::Kind(PhysicsBodyId id) const {
    BodyRec* b = impl->Body(id);
    return b ? b->desc.kind : PhysicsBodyKind::Static;
}

void PhysicsWorld::SetMass(PhysicsBodyId id, float mass) {
    BodyRec* b = impl->Body(id);
    if (!b || !Finite(mass) || b->desc.mass == mass) {
        return;
    }
    b->desc.mass = std::max(kMinMass, mass);
    if (b->desc.kind == PhysicsBodyKind::Dynamic) {
        btVector3 v = b->body->getLinearVelocity();
        btVector3 w = b->body->getAngularVelocity();
        impl->ApplyMassAndKind(*b);
        b->body->setLinearVelocity(v);
        b->body->setAngularVelocity(w);
    }
}

void PhysicsWorld::SetDrag(PhysicsBodyId id, float drag, float angularDrag) {
    BodyRec* b = impl->Body(id);
    if (!b) {
        return;
    }
    b->desc.drag = drag;
    b->desc.angularDrag = angularDrag;
    impl->ApplyDamping(*b);
}

void PhysicsWorld::SetCenterOfMass(PhysicsBodyId id, Vector3 local) {
    BodyRec* b = impl->Body(id);
    if (!b || !Finite(local)) {
        return;
    }
    btTransform origin = impl->OriginPose(*b);
    btVector3 v = b->body->getLinearVelocity();
    btVector3 w = b->body->getAngularVelocity();
    b->desc.centerOfMass = local;
    b->body->setWorldTransform(origin * btTransform(btQuaternion::getIdentity(), ToBt(local)));
    impl->Rebuild(*b);
    b->body->setLinearVelocity(v);
    b->body->setAngularVelocity(w);
}

void PhysicsWorld::SetUseGravity(PhysicsBodyId id, bool useGravity) {
    BodyRec* b = impl->Body(id);
    if (!b || b->desc.useGravity == useGravity) {
        return;
    }
    b->desc.useGravity = useGravity;
    impl->ApplyGravity(*b);
    if (b->desc.kind == PhysicsBodyKind::Dynamic) {
        b->body->activate(true);
    }
}

void PhysicsWorld::SetConstraints(PhysicsBodyId id, RigidbodyConstraints constraints) {
    BodyRec* b = impl->Body(id);
    if (!b) {
        return;
    }
    b->desc.constraints = constraints;
    impl->ApplyConstraints(*b);
}

void PhysicsWorld::SetPose(PhysicsBodyId id, Vector3 position, Quaternion rotation) {
    BodyRec* b = impl->Body(id);
    if (!b || !Finite(position) || !Finite(rotation)) {
        return;
    }
    btTransform origin(SafeRotation(rotation), ToBt(position));
    btTransform t = origin * btTransform(btQuaternion::getIdentity(), ToBt(b->desc.centerOfMass));
    b->body->setWorldTransform(t);
    b->body->setInterpolationWorldTransform(t);
    b->hasMoveTarget = false;
    b->posedBefore = impl->collects;
    if (b->body->getBroadphaseHandle()) {
        impl->world.updateSingleAabb(b->body.get());
    }
    impl->MoveTriggers(*b);
    if (b->desc.kind != PhysicsBodyKind::Static) {
        impl->Wake(*b);
    }
}

void PhysicsWorld::MoveKinematic(PhysicsBodyId id, Vector3 position, Quaternion rotation) {
    BodyRec* b = impl->Body(id);
    if (!b || !Finite(position) || !Finite(rotation)) {
        return;
    }
    if (b->desc.kind != PhysicsBodyKind::Kinematic) {
        SetPose(id, position, rotation);
        return;
    }
    btTransform origin(SafeRotation(rotation), ToBt(position));
    b->moveTarget = origin * btTransform(btQuaternion::getIdentity(), ToBt(b->desc.centerOfMass));
    b->hasMoveTarget = true;
}

Vector3 PhysicsWorld::Position(PhysicsBodyId id) const {
    BodyRec* b = impl->Body(id);
    return b ? FromBt(impl->OriginPose(*b).getOrigin()) : Vector3();
}

Quaternion PhysicsWorld::Rotation(PhysicsBodyId id) const {
    BodyRec* b = impl->Body(id);
    return b ? FromBt(b->body->getWorldTransform().getRotation()) : Quaternion();
}

Vector3 PhysicsWorld::WorldCenterOfMass(PhysicsBodyId id) const {
    BodyRec* b = impl->Body(id);
    return b ? FromBt(b->body->getWorldTransform().getOrigin()) : Vector3();
}

Vector3 PhysicsWorld::Velocity(PhysicsBodyId id) const {
    BodyRec* b = impl->Body(id);
    return b ? FromBt(b->body->getLinearVelocity()) : Vector3();
}

Vector3 PhysicsWorld::AngularVelocity(PhysicsBodyId id) const {
    BodyRec* b = impl->Body(id);
    return b ? FromBt(b->body->getAngularVelocity()) : Vector3();
}

void PhysicsWorld::SetVelocity(PhysicsBodyId id, Vector3 velocity) {
    BodyRec* b = impl->Body(id);
    if (!b || !Finite(velocity) || b->desc.kind != PhysicsBodyKind::Dynamic) {
        return;
    }
    b->body->setLinearVelocity(ToBt(velocity) * b->body->getLinearFactor());
    b->body->activate(true);
}

void PhysicsWorld::SetAngularVelocity(PhysicsBodyId id, Vector3 angularVelocity) {
    BodyRec* b = impl->Body(id);
    if (!b || !Finite(angularVelocity) || b->desc.kind != PhysicsBodyKind::Dynamic) {
        return;
    }
    b->body->setAngularVelocity(ToBt(angularVelocity) * b->body->getAngularFactor());
    b->body->activate(true);
}

void PhysicsWorld::AddForce(PhysicsBodyId id, Vector3 force) {
    BodyRec* b = impl->Body(id);
    if (b && Finite(force) && b->desc.kind == PhysicsBodyKind::Dynamic) {
        b->body->applyCentralForce(ToBt(force));
        b->body->activate(true);
    }
}

void PhysicsWorld::AddTorque(PhysicsBodyId id, Vector3 torque) {
    BodyRec* b = impl->Body(id);
    if (b && Finite(torque) && b->desc.kind == PhysicsBodyKind::Dynamic) {
        b->body->applyTorque(ToBt(torque));
        b->body->activate(true);
    }
}

void PhysicsWorld::AddImpulse(PhysicsBodyId id, Vector3 impulse) {
    BodyRec* b = impl->Body(id);
    if (b && Finite(impulse) && b->desc.kind == PhysicsBodyKind::Dynamic) {
        b->body->applyCentralImpulse(ToBt(impulse));
        b->body->activate(true);
    }
}

void PhysicsWorld::AddAngularImpulse(PhysicsBodyId id, Vector3 impulse) {
    BodyRec* b = impl->Body(id);
    if (b && Finite(impulse) && b->desc.kind == PhysicsBodyKind::Dynamic) {
        b->body->applyTorqueImpulse(ToBt(impulse));
        b->body->activate(true);
    }
}

void PhysicsWorld::AddAngularAcceleration(PhysicsBodyId id, Vector3 acceleration) {
    BodyRec* b = impl->Body(id);
    if (b && Finite(acceleration) && b->desc.kind == PhysicsBodyKind::Dynamic) {
        btMatrix3x3 inertia = b->body->getInvInertiaTensorWorld().inverse();
        b->body->applyTorque(inertia * ToBt(acceleration));
        b->body->activate(true);
    }
}

void PhysicsWorld::AddAngularVelocityChange(PhysicsBodyId id, Vector3 change) {
    BodyRec* b = impl->Body(id);
    if (b && Finite(change) && b->desc.kind == PhysicsBodyKind::Dynamic) {
        b->body->setAngularVelocity(b->body->getAngularVelocity() +
                                    ToBt(change) * b->body->getAngularFactor());
        b->body->activate(true);
    }
}

void PhysicsWorld::Sleep(PhysicsBodyId id) {
    BodyRec* b = impl->Body(id);
    if (b && b->desc.kind == PhysicsBodyKind::Dynamic) {
        b->body->setLinearVelocity(btVector3(0, 0, 0));
        b->body->setAngularVelocity(btVector3(0, 0, 0));
        b->body->setActivationState(ISLAND_SLEEPING);
    }
}

void PhysicsWorld::WakeUp(PhysicsBodyId id) {
    BodyRec* b = impl->Body(id);
    if (b && b->desc.kind == PhysicsBodyKind::Dynamic) {
        b->body->activate(true);
    }
}

bool PhysicsWorld::IsSleeping(PhysicsBodyId id) const {
    BodyRec* b = impl->Body(id);
    return b && b->desc.kind == PhysicsBodyKind::Dynamic && b->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::Step(float seconds) {
    if (!Finite(seconds) || seconds <= 0.0f) {
        return;
    }
    if (seconds != impl->dampingStep) {
        impl->dampingStep = seconds;
        for (auto& [id, b] : impl->bodies) {
            impl->ApplyDamping(*b);
        }
    }
    for (BodyRec* b : impl->moving) {
        if (b->hasMoveTarget) {
            // Bullet reads the kinematic velocity from the pose change over the step.
            b->body->setWorldTransform(b->moveTarget);
            b->hasMoveTarget = false;
            impl->Wake(*b);
        }
    }
    for (BodyRec* b : impl->moving) {
        b->startVelocity = b->body->getLinearVelocity();
    }
    impl->world.stepSimulation(seconds, 0, seconds);
    for (BodyRec* b : impl->moving) {
        if (!b->triggers.empty()) {
            impl->MoveTriggers(*b);
        }
        impl->CountStill(*b, seconds);
    }
    impl->aabbsStale = true;
    impl->CollectContacts();
}

std::span<const PhysicsContactEvent> PhysicsWorld::Events() const {
    return {impl->events.data(), impl->eventCount};
}

namespace {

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

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ObjectInfo* info = InfoOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (!info || (info->trigger && !triggers)) {
            return false;
        }
        return (info->layers & mask) != 0;
    }
};

} // namespace

void PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                           bool hitTriggers, bool all, std::vector<PhysicsRayHit>& hits) const {
    hits.clear();
    if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || maxDistance <= 0.0f) {
        return;
    }
    Vector3 dir = direction.normalized();
    if (dir.sqrMagnitude() < 0.5f) {
        return;
    }
    // An endless ray stops at a distance far beyond any level.
    float length = std::min(maxDistance, 1e6f);
    impl->RefreshAabbs();

    struct Callback : RayCallback {
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const ObjectInfo* info = InfoOf(r.m_collisionObject);
            int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            ShapeRec* s = info ? ShapeAt(info, index) : nullptr;
            if (!s || ((mask >> s->desc.layer) & 1u) == 0 || (s->desc.isTrigger && !triggers)) {
                return m_closestHitFraction;
            }
            btVector3 normal = normalInWorldSpace
                                   ? r.m_hitNormalLocal
                                   : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            found.push_back({r.m_hitFraction, s, normal});
            m_collisionObject = r.m_collisionObject;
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

    std::stable_sort(callback.found.begin(), callback.found.end(),
                     [](const RayCallback::Hit& a, const RayCallback::Hit& b) {
                         return a.fraction != b.fraction ? a.fraction < b.fraction
                                                         : a.shape->id < b.shape->id;
                     });
    for (const auto& h : callback.found) {
        bool seen = std::any_of(hits.begin(), hits.end(),
                                [&](const PhysicsRayHit& x) { return x.shape == h.shape->id; });
        if (seen) {
            continue;
        }
        PhysicsRayHit hit;
        hit.shape = h.shape->id;
        hit.owner = h.shape->owner;
        hit.distance = h.fraction * length;
        hit.point = origin + dir * hit.distance;
        hit.normal = FromBt(h.normal.fuzzyZero() ? btVector3(0, 0, 0) : h.normal.normalized());
        hits.push_back(hit);
        if (!all) {
            break;
        }
    }
}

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
            if (cp.getDistance() > 1e-4f) {
                return 0;
            }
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
    impl->world.setDebugDrawer(nullptr);
}

size_t PhysicsWorld::BodyCount() const {
    return impl->bodies.size();
}

size_t PhysicsWorld::ShapeCount() const {
    return impl->shapes.size();
}

} // namespace engine
