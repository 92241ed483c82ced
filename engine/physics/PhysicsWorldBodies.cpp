/*
 * Creates, changes and destroys the physics bodies and their shapes, keeping each record in step
 * with its Bullet objects. Callers speak in ids and in poses of a body's origin, while Bullet
 * holds the same pose shifted to the centre of mass, so setters and getters convert between the
 * two. Changes to shapes, kind or centre of mass go through Rebuild, which takes the body out of
 * the world, rebuilds its collision shape and trigger objects, sets mass and flags and adds it
 * back. Other setters change the live body directly. Unknown ids do nothing or return a default.
 */
#include "engine/physics/detail/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>

namespace engine {

using namespace bullet;

namespace {

std::unique_ptr<btCollisionShape> MakeShape(const PhysicsShapeDesc& d) {
    switch (d.kind) {
    case PhysicsShapeKind::Sphere:
        return std::make_unique<btSphereShape>(Extent(d.radius));
    case PhysicsShapeKind::Capsule: {
        float radius = Extent(d.radius);
        // Bullet's capsule height leaves out the two round caps. Extents of 2 for the height and
        // 0.5 for the radius leave a cylinder of 1; a height below twice the radius gives 0, which
        // is a plain sphere.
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
        // Half extents of 0.5, 0.01 and 0.5 cap the margin at 0.01. Bullet's setMargin shrinks or
        // grows the inner box to match, so the outer size stays the same.
        if (thinnest < box->getMargin()) {
            box->setMargin(thinnest);
        }
        return box;
    }
    }
}

// Pose of a shape relative to the body's origin, not to its centre of mass. A position that is not
// finite puts the shape at the origin.
btTransform LocalTransform(const PhysicsShapeDesc& d) {
    return btTransform(SafeRotation(d.rotation), Finite(d.position) ? ToBt(d.position) : btVector3(0, 0, 0));
}

} // namespace

// Can be called again on a body that is already out: UpdateShape and RemoveShape take the body out
// first, and Rebuild then does so once more. The checks on the broadphase handles make the second
// call a no-op.
void PhysicsWorld::Impl::RemoveFromWorld(BodyRec& b) {
    if (b.body->isInWorld()) {
        world.removeRigidBody(b.body.get());
    }
    for (ShapeRec* t : b.triggers) {
        if (t->triggerObject && t->triggerObject->getBroadphaseHandle()) {
            world.removeCollisionObject(t->triggerObject.get());
        }
    }
}

void PhysicsWorld::Impl::AddToWorld(BodyRec& b) {
    // The next CollectContacts will carry this number, so the body counts as placed since the last
    // one and its contacts are measured anew even if it sleeps.
    b.posedBefore = collects;
    world.addRigidBody(b.body.get());
    // Done after the add, because addRigidBody can itself give a body the world's gravity.
    if (b.desc.kind != PhysicsBodyKind::Static && !b.desc.useGravity) {
        b.body->setGravity(btVector3(0, 0, 0));
    }
    // Triggers are placed just before they are added, so the broadphase gets their boxes at the
    // body's current pose.
    for (ShapeRec* t : b.triggers) {
        PlaceTrigger(b, *t);
        world.addCollisionObject(t->triggerObject.get());
    }
}

void PhysicsWorld::Impl::PlaceTrigger(const BodyRec& b, ShapeRec& t) {
    t.triggerObject->setWorldTransform(OriginPose(b) * LocalTransform(t.desc));
    // A trigger reports overlaps but never pushes anything. It is static or kinematic to Bullet,
    // even on a dynamic body, so it only moves when MoveTriggers or PlaceTrigger puts it
    // somewhere.
    int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE |
                (b.desc.kind == PhysicsBodyKind::Static ? btCollisionObject::CF_STATIC_OBJECT
                                                        : btCollisionObject::CF_KINEMATIC_OBJECT);
    t.triggerObject->setCollisionFlags(flags);
    // A kinematic body's triggers sleep and wake with it (Step).
    const bool asleep = b.desc.kind == PhysicsBodyKind::Static ||
                        (b.desc.kind == PhysicsBodyKind::Kinematic && b.stillFor >= kKinematicSleep);
    t.triggerObject->forceActivationState(asleep ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
}

// A kinematic body's sleep is tracked by stillFor rather than by Bullet, so waking it restarts
// that clock. The activation states are only touched if the body had really fallen asleep.
void PhysicsWorld::Impl::Wake(BodyRec& b) {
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

void PhysicsWorld::Impl::SetKinematicSleep(BodyRec& b, bool asleep) {
    const int state = asleep ? ISLAND_SLEEPING : DISABLE_DEACTIVATION;
    // The forced call is needed because Bullet's plain setActivationState ignores a change away
    // from DISABLE_DEACTIVATION, and a kinematic body would then never fall asleep.
    b.body->forceActivationState(state);
    for (ShapeRec* t : b.triggers) {
        t->triggerObject->forceActivationState(state);
    }
}

// Adds up the time a kinematic body has been still. The early return stops the count once the
// limit is reached, so the switch to sleep happens once until Wake resets stillFor.
void PhysicsWorld::Impl::CountStill(BodyRec& b, float seconds) {
    if (b.desc.kind != PhysicsBodyKind::Kinematic || b.stillFor >= kKinematicSleep) {
        return;
    }
    b.stillFor += seconds;
    if (b.stillFor >= kKinematicSleep) {
        SetKinematicSleep(b, true);
    }
}

void PhysicsWorld::Impl::MoveTriggers(BodyRec& b) {
    for (ShapeRec* t : b.triggers) {
        t->triggerObject->setWorldTransform(OriginPose(b) * LocalTransform(t->desc));
        // A trigger outside the world has no broadphase proxy to update; AddToWorld places it when
        // it goes in.
        if (t->triggerObject->getBroadphaseHandle()) {
            world.updateSingleAabb(t->triggerObject.get());
        }
    }
}

// Keeps a body in the moving list exactly once while it is not static. Call it after desc.kind has
// its new value, since the list is what CollectContacts walks to find awake bodies.
void PhysicsWorld::Impl::TrackMoving(BodyRec& b) {
    auto it = std::find(moving.begin(), moving.end(), &b);
    bool moves = b.desc.kind != PhysicsBodyKind::Static;
    if (moves && it == moving.end()) {
        moving.push_back(&b);
    } else if (!moves && it != moving.end()) {
        moving.erase(it);
    }
}

// Needs the body's collision shape, solids and world pose to be up to date, since the inertia is
// computed from them. Rebuild sets these first.
void PhysicsWorld::Impl::ApplyMassAndKind(BodyRec& b) {
    btRigidBody& body = *b.body;
    // Both kind bits are cleared first so that a body changing kind does not keep its old one;
    // other flags survive.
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
        // Bullet takes a mass of 0 for an immovable body, so zero and negative masses are raised
        // to kMinMass. A mass that is not finite becomes 1.
        mass = std::max(kMinMass, Finite(b.desc.mass) ? b.desc.mass : 1.0f);
        // The factor 0.1 is a solid ball's 0.4 * m * r * r at a radius of 0.5: a mass of 2 gives
        // an inertia of 0.2 about each axis.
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
        // A body that was kinematic may still be in DISABLE_DEACTIVATION, which activate alone
        // cannot leave. Without the forced state it would never sleep as a dynamic body.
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
    // Comes after setMassProps because Bullet stores gravity as a force, worked out from the mass
    // the body has at that moment.
    ApplyGravity(b);
}

// The flag keeps Bullet from handing the world's gravity to this body later, when the body is
// added or the world's gravity is set; the explicit value takes effect at once.
void PhysicsWorld::Impl::ApplyGravity(BodyRec& b) {
    btRigidBody& body = *b.body;
    if (b.desc.useGravity) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(b.desc.kind == PhysicsBodyKind::Dynamic ? world.getGravity() : btVector3(0, 0, 0));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
}

// The result fits one step length only, so a new dampingStep means the damping has to be worked
// out again. Before a step length is known, 0.02 is used. Drag that is zero, negative or not
// finite means no damping.
void PhysicsWorld::Impl::ApplyDamping(BodyRec& b) {
    float dt = dampingStep > 0.0f ? dampingStep : 0.02f;
    auto damping = [dt](float drag) {
        if (!Finite(drag) || drag <= 0.0f) {
            return 0.0f;
        }
        // Bullet scales by (1 - d)^dt; this keeps the usual 1 / (1 + dt * drag) per step.
        double d = 1.0 - std::pow(1.0 / (1.0 + static_cast<double>(dt) * drag), 1.0 / dt);
        // With a step of 0.02 and a drag of 1, the speed should shrink by 1 / 1.02 = 0.9804 per
        // step; raised to the 50 steps in a second that is 0.3715, so d is about 0.6285.
        return static_cast<float>(std::clamp(d, 0.0, 1.0));
    };
    b.body->setDamping(damping(b.desc.drag), damping(b.desc.angularDrag));
}

// Turns each frozen axis into a factor of 0 and each free one into 1. Bullet applies these to
// later forces and impulses, but not to speed the body already has.
void PhysicsWorld::Impl::ApplyConstraints(BodyRec& b) {
    auto c = b.desc.constraints;
    auto f = [c](RigidbodyConstraints flag) { return HasFlag(c, flag) ? btScalar(0) : btScalar(1); };
    btVector3 linear(f(RigidbodyConstraints::FreezePositionX), f(RigidbodyConstraints::FreezePositionY),
                     f(RigidbodyConstraints::FreezePositionZ));
    btVector3 angular(f(RigidbodyConstraints::FreezeRotationX), f(RigidbodyConstraints::FreezeRotationY),
                      f(RigidbodyConstraints::FreezeRotationZ));
    b.body->setLinearFactor(linear);
    b.body->setAngularFactor(angular);
    // Stops motion already under way on a frozen axis: with X frozen, a velocity of (3, 4, 0)
    // becomes (0, 4, 0).
    b.body->setLinearVelocity(b.body->getLinearVelocity() * linear);
    b.body->setAngularVelocity(b.body->getAngularVelocity() * angular);
}

// Builds the Bullet side again from desc and the owned list. The order matters: leave the world,
// replace shapes, set the pose, set mass and flags, then add, because Bullet sorts a body into its
// lists by its flags at the moment it is added.
void PhysicsWorld::Impl::Rebuild(BodyRec& b) {
    btTransform origin = OriginPose(b);
    RemoveFromWorld(b);
    b.solids.clear();
    b.triggers.clear();
    const std::vector<ShapeRec*>& mine = b.owned;
    // This frees the old compound while the body still points to it, so nothing may use the body's
    // shape until setCollisionShape below.
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(mine.size()));
    b.info.layers = 0;
    b.info.meets = 0;
    btVector3 com = Finite(b.desc.centerOfMass) ? ToBt(b.desc.centerOfMass) : btVector3(0, 0, 0);
    for (ShapeRec* s : mine) {
        if (s->desc.isTrigger) {
            b.triggers.push_back(s);
            // A shape that was a trigger before keeps its Bullet object; just the pointers and
            // masks are refreshed.
            if (!s->triggerObject) {
                s->triggerObject = std::make_unique<btCollisionObject>();
            }
            s->triggerObject->setCollisionShape(s->shape.get());
            s->triggerInfo.body = &b;
            s->triggerInfo.trigger = s;
            // The shift needs a layer from 0 to 31, which AddShape and UpdateShape ensure by
            // clamping.
            s->triggerInfo.layers = 1u << s->desc.layer;
            s->triggerInfo.meets = matrix[s->desc.layer];
            s->triggerObject->setUserPointer(&s->triggerInfo);
            continue;
        }
        // The shape is solid now, so a trigger object left from before goes. RemoveFromWorld has
        // already taken it out of the world.
        s->triggerObject.reset();
        b.solids.push_back(s);
        // The body's masks join those of its solids: solids on layers 0 and 3 give 9. They can
        // only rule out whole bodies, so single shapes need a check of their own later.
        b.info.layers |= 1u << s->desc.layer;
        b.info.meets |= matrix[s->desc.layer];
        btTransform local = LocalTransform(s->desc);
        // Bullet's body sits at the centre of mass, so children shift the other way: a shape at
        // height 1 on a body whose centre is at 0.5 becomes a child at 0.5.
        local.setOrigin(local.getOrigin() - com);
        b.compound->addChildShape(local, s->shape.get());
    }
    btTransform single =
        b.solids.size() == 1 ? LocalTransform(b.solids[0]->desc) : btTransform::getIdentity();
    single.setOrigin(single.getOrigin() - com);
    // A lone solid that sits on the centre of mass unrotated can be used without the compound
    // around it. The dot product is the cosine of half the angle, so 0.999999 lets through a turn
    // of about 0.16 degrees.
    b.leaf = b.solids.size() == 1 && single.getOrigin().fuzzyZero() &&
             single.getRotation().dot(btQuaternion::getIdentity()) > btScalar(0.999999);
    b.body->setCollisionShape(b.leaf ? b.solids[0]->shape.get()
                                     : static_cast<btCollisionShape*>(b.compound.get()));
    // Worked out from the origin saved at the start, so the body does not shift in the world when
    // its shapes change.
    b.body->setWorldTransform(origin * btTransform(btQuaternion::getIdentity(), com));
    b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
    ApplyMassAndKind(b);
    AddToWorld(b);
}

// Starts with an empty compound, as Bullet wants a shape from the beginning; AddShape fills the
// body later. There is no motion state, so the pose is read straight from the Bullet body.
PhysicsBodyId PhysicsWorld::CreateBody(const PhysicsBodyDesc& desc) {
    auto rec = std::make_unique<BodyRec>();
    rec->id = PhysicsBodyId{impl->nextBody++};
    rec->desc = desc;
    // Cleaned once in desc because later code, such as SetPose, uses the stored centre without
    // checking it.
    if (!Finite(rec->desc.centerOfMass)) {
        rec->desc.centerOfMass = Vector3();
    }
    rec->compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, rec->compound.get());
    rec->body = std::make_unique<btRigidBody>(info);
    rec->info.body = rec.get();
    rec->body->setUserPointer(&rec->info);
    // Well below Bullet's defaults of 0.8 and 1.0, so slowly moving bodies stay awake for longer.
    rec->body->setSleepingThresholds(0.05f, 0.05f);
    btTransform origin(SafeRotation(desc.rotation),
                       Finite(desc.position) ? ToBt(desc.position) : btVector3(0, 0, 0));
    rec->body->setWorldTransform(origin *
                                 btTransform(btQuaternion::getIdentity(), ToBt(rec->desc.centerOfMass)));
    rec->body->setInterpolationWorldTransform(rec->body->getWorldTransform());
    impl->ApplyDamping(*rec);
    impl->ApplyConstraints(*rec);
    // Ownership of rec moves into the map below, so the remaining calls go through this reference.
    BodyRec& ref = *rec;
    // Ids index this table directly, so it grows to hold the new one; slots without a body are
    // null.
    impl->bodyById.resize(std::max<size_t>(impl->bodyById.size(), rec->id.value + 1), nullptr);
    impl->bodyById[rec->id.value] = rec.get();
    impl->bodies.emplace(rec->id, std::move(rec));
    // Flags and mass must be set before the body is added, for the same reason as in Rebuild.
    impl->ApplyMassAndKind(ref);
    impl->AddToWorld(ref);
    impl->TrackMoving(ref);
    return ref.id;
}

// Contacts that were still touching are appended to ended, if given, since no later collection
// will find these shapes to report an exit. A contact between two shapes is reported once, as the
// first call removes it.
void PhysicsWorld::DestroyBody(PhysicsBodyId id, std::vector<PhysicsContact>* ended) {
    BodyRec* b = impl->Body(id);
    if (!b) {
        return;
    }
    impl->RemoveFromWorld(*b);
    // The moving list holds raw pointers, so this must happen before the record is freed.
    std::erase(impl->moving, b);
    std::vector<PhysicsShapeId> owned;
    for (ShapeRec* s : b->owned) {
        owned.push_back(s->id);
    }
    for (PhysicsShapeId sid : owned) {
        impl->EndContactsOf(sid, ended);
        impl->shapeById[sid.value] = nullptr;
        impl->shapes.erase(sid);
    }
    impl->bodyById[id.value] = nullptr;
    impl->bodies.erase(id);
}

bool PhysicsWorld::HasBody(PhysicsBodyId id) const {
    return impl->Body(id) != nullptr;
}

// Returns an empty id if the body is unknown. Adding a shape rebuilds the whole body, which also
// wakes a dynamic one.
PhysicsShapeId PhysicsWorld::AddShape(PhysicsBodyId body, const PhysicsShapeDesc& desc, void* owner) {
    BodyRec* b = impl->Body(body);
    if (!b) {
        return {};
    }
    auto rec = std::make_unique<ShapeRec>();
    rec->id = PhysicsShapeId{impl->nextShape++};
    rec->body = b;
    rec->desc = desc;
    // Layers are bits in a 32-bit mask: 40 becomes 31 and -1 becomes 0.
    rec->desc.layer = std::clamp(desc.layer, 0, 31);
    rec->owner = owner;
    rec->matrix = impl->matrix;
    rec->shape = MakeShape(rec->desc);
    rec->shape->setUserPointer(rec.get());
    PhysicsShapeId id = rec->id;
    // Ids only grow, so appending keeps the list in id order.
    b->owned.push_back(rec.get());
    impl->shapeById.resize(std::max<size_t>(impl->shapeById.size(), id.value + 1), nullptr);
    impl->shapeById[id.value] = rec.get();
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
    // Compared after clamping, so asking for layer 40 on a shape already on 31 changes nothing and
    // keeps its contacts.
    if (clamped == s->desc) {
        return;
    }
    if (clamped.isTrigger != s->desc.isTrigger) {
        // A trigger's overlaps and a solid's collisions are different contacts.
        impl->EndContactsOf(id, ended);
    }
    BodyRec& b = *s->body;
    // The body must be out of the world before its shape is swapped, while its trigger list still
    // names the objects to take out.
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
    // An empty shape stands in so that the body no longer refers to the one about to be freed. The
    // trigger list is cleared for the same reason, as Rebuild walks it before filling it again.
    b.compound = std::make_unique<btCompoundShape>();
    b.body->setCollisionShape(b.compound.get());
    b.triggers.clear();
    impl->EndContactsOf(id, ended);
    std::erase(b.owned, s);
    impl->shapeById[id.value] = nullptr;
    impl->shapes.erase(id);
    impl->Rebuild(b);
}

PhysicsBodyId PhysicsWorld::BodyOf(PhysicsShapeId id) const {
    ShapeRec* s = impl->Shape(id);
    return s ? s->body->id : PhysicsBodyId{};
}

void PhysicsWorld::SetKind(PhysicsBodyId id, PhysicsBodyKind kind) {
    BodyRec* b = impl->Body(id);
    if (!b || b->desc.kind == kind) {
        return;
    }
    b->desc.kind = kind;
    b->hasMoveTarget = false;
    // Setting new flags alone would not do: Bullet has to take the body out and add it back under
    // its new kind, and the triggers take their flags from the kind too.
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
    // Other kinds just store the mass; ApplyMassAndKind uses it if the body turns dynamic later.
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
    // The origin is read while desc still has the old centre. The Bullet pose is then set for the
    // new centre before Rebuild reads the origin again, so the body stays where it was.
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
    // A body asleep in mid-air would otherwise hang there after gravity is switched on.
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

// Moves the body at once, dropping a pending MoveKinematic target. A dynamic body keeps its
// velocity. If either value is not finite, the call changes nothing.
void PhysicsWorld::SetPose(PhysicsBodyId id, Vector3 position, Quaternion rotation) {
    BodyRec* b = impl->Body(id);
    if (!b || !Finite(position) || !Finite(rotation)) {
        return;
    }
    btTransform origin(SafeRotation(rotation), ToBt(position));
    btTransform t = origin * btTransform(btQuaternion::getIdentity(), ToBt(b->desc.centerOfMass));
    b->body->setWorldTransform(t);
    // Bullet derives a kinematic body's velocity from the gap between these two transforms, so
    // setting both keeps the jump from turning into speed.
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

// Only records where a kinematic body should go, leaving its present pose alone; a second call
// replaces the first target. Bodies of other kinds are placed right away.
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
    // The shift to the centre of mass has no rotation, so the Bullet body's rotation is also that
    // of the origin.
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
    // The factor zeroes frozen axes, which setLinearVelocity does not do by itself.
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

// Forces add up in Bullet and act during the next step, while AddImpulse changes the velocity at
// once: an impulse of 6 on a mass of 2 adds 3. Both wake the body, as a sleeping one is not moved.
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
        // Bullet keeps the inverse of the world inertia, so it is inverted back to get a torque:
        // an inertia of 2 and an acceleration of 3 need 6.
        btMatrix3x3 inertia = b->body->getInvInertiaTensorWorld().inverse();
        b->body->applyTorque(inertia * ToBt(acceleration));
        b->body->activate(true);
    }
}

void PhysicsWorld::AddAngularVelocityChange(PhysicsBodyId id, Vector3 change) {
    BodyRec* b = impl->Body(id);
    if (b && Finite(change) && b->desc.kind == PhysicsBodyKind::Dynamic) {
        // Ignores mass and inertia. The factor is applied to the change alone, so frozen axes gain
        // nothing.
        b->body->setAngularVelocity(b->body->getAngularVelocity() +
                                    ToBt(change) * b->body->getAngularFactor());
        b->body->activate(true);
    }
}

// Velocities are cleared so that the body does not carry on with its old speed when it wakes.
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

// False for a kinematic body even while its internal sleep state is on, and for an unknown id.
bool PhysicsWorld::IsSleeping(PhysicsBodyId id) const {
    BodyRec* b = impl->Body(id);
    return b && b->desc.kind == PhysicsBodyKind::Dynamic && b->body->getActivationState() == ISLAND_SLEEPING;
}

} // namespace engine
