#include "engine/physics/PhysicsSystem.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TransformChanges.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/PhysicsLive.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

namespace engine {

namespace {

bool Same(Vector3 a, Vector3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool Same(Quaternion a, Quaternion b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

Vector3 Abs(Vector3 v) {
    return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}

std::string NameOf(const Component* c) {
    return c && c->gameObject ? c->gameObject->name : std::string();
}

// A contact waiting to be told to the components.
struct PendingContact {
    PhysicsContactPhase phase = PhysicsContactPhase::Enter;
    bool trigger = false;
    Collider* a = nullptr;
    Collider* b = nullptr;
    Ref<Collider> refA;
    Ref<Collider> refB;
    // The colliders' memory is known to be valid (reported within the phase that ended them).
    bool rawSafe = false;
    std::vector<PhysicsContactPoint> points;
    Vector3 relativeVelocity;
};

template <typename F> void Guarded(Component* c, const char* hook, F&& call) {
    FrameProfile::ComponentCall timed(c, hook);
    try {
        call();
    } catch (const std::exception& e) {
        Log::Error("{} of \"{}\" threw: {}", hook, NameOf(c), e.what());
    } catch (...) {
        Log::Error("{} of \"{}\" threw", hook, NameOf(c));
    }
}

} // namespace

struct PhysicsSystem::State {
    PhysicsSystem* owner = nullptr;
    Engine* engine = nullptr;
    uint64_t generation = 0;
    int stepHook = 0;
    int contactsHook = 0;
    bool running = false;
    PhysicsWorld world;
    PhysicsSettings settings;
    long long steps = 0;
    // The contacts waiting for dispatch are queue's first `queued`; the slots past them keep their
    // room, so a steady set of contacts costs no heap.
    std::vector<PendingContact> queue;
    size_t queued = 0;
    PendingContact& NextInQueue() {
        if (queued == queue.size()) {
            queue.emplace_back();
            // Copying points in grows a vector to the exact count: room from the start spares
            // most steps the growth.
            queue.back().points.reserve(8);
        }
        PendingContact& p = queue[queued++];
        p.rawSafe = false;
        p.points.clear();
        return p;
    }
    // The contact being delivered, and per depth of delivery (a handler may end contacts, whose
    // exits are delivered at once) the receivers' components and a collision's points.
    PendingContact current;
    struct DeliveryScratch {
        std::vector<Ref<Component>> components;
        std::vector<ContactPoint> contacts;
    };
    std::vector<std::unique_ptr<DeliveryScratch>> scratch;
    size_t deliveryDepth = 0;
    bool dispatching = false;
    // The engine's changed transforms; the first sync takes in everything instead.
    TransformChanges* changes = nullptr;
    bool syncAll = true;
    std::vector<Transform*> changedTransforms;
    std::vector<Transform*> sortedChanges;
    std::vector<Collider*> changedColliders;
    PhysicsSystem::SyncStatistics stats;

    // The engine this system started with is still the one running.
    bool EngineAlive() const;
    // Everything before a step (with the forces) or on request; for a query, only what it sees.
    enum class SyncFor { Step, Request, Query };
    void Sync(SyncFor purpose);
    // Marks the bodies and colliders on t and below it as changed.
    void Touch(Transform* t);
    void TouchColliders(Transform* t);
    // Brings the world's body up to the component: its pose, fields, velocities and pending moves.
    void SyncBody(Rigidbody* rb);
    // The pose the body takes this sync: the object's when it moved (or the body is new), else pos and rot.
    void BodyPose(Rigidbody* rb, Vector3& pos, Quaternion& rot);
    void CreateBody(Rigidbody* rb, Vector3 pos, Quaternion rot);
    // Hands the fields that changed since the last sync to the body.
    void UpdateBody(Rigidbody* rb, Vector3 pos, Quaternion rot);
    void SyncVelocities(Rigidbody* rb);
    void ApplyMoveAndSleep(Rigidbody* rb);
    // Hands the forces added since the last step to the world; after the shapes, which set the inertia.
    void ApplyPending(Rigidbody* rb);
    void SyncCollider(Collider* c);
    void Step();
    void Dispatch();
    void Deliver(const PendingContact& p);
    void Ended(std::vector<PhysicsContact>& ended, bool now);
    void DropBody(Rigidbody* rb, bool report, bool now);
    void DropCollider(Collider* c, bool report, bool now);
    void Unlink();
};

namespace {

PhysicsSystem::State* active = nullptr;

} // namespace

namespace physics_detail {

std::vector<Rigidbody*>& LiveBodies() {
    static std::vector<Rigidbody*> list;
    return list;
}

std::vector<Collider*>& LiveColliders() {
    static std::vector<Collider*> list;
    return list;
}

std::vector<Collider*>& ChangedColliders() {
    static std::vector<Collider*> list;
    return list;
}

void BodyGone(Rigidbody* body, bool quiet) {
    if (active && body->link.body) {
        active->DropBody(body, !quiet, true);
    }
}

void ColliderGone(Collider* collider, bool quiet) {
    if (active && (collider->link.shape || collider->link.ownBody)) {
        active->DropCollider(collider, !quiet, true);
    }
}

} // namespace physics_detail

void PhysicsSystem::State::Ended(std::vector<PhysicsContact>& ended, bool now) {
    if (ended.empty()) {
        return;
    }
    std::vector<PendingContact> exits;
    for (PhysicsContact& c : ended) {
        PendingContact p;
        p.phase = PhysicsContactPhase::Exit;
        p.trigger = c.trigger;
        p.a = static_cast<Collider*>(c.ownerA);
        p.b = static_cast<Collider*>(c.ownerB);
        p.refA = p.a;
        p.refB = p.b;
        p.rawSafe = now || dispatching;
        p.relativeVelocity = c.relativeVelocity;
        exits.push_back(std::move(p));
    }
    ended.clear();
    if (dispatching || !now) {
        for (const PendingContact& exit : exits) {
            PendingContact& p = NextInQueue();
            p = exit;
        }
        return;
    }
    for (const PendingContact& p : exits) {
        Deliver(p);
    }
}

void PhysicsSystem::State::DropBody(Rigidbody* rb, bool report, bool now) {
    PhysicsBodyId id = rb->link.body;
    if (!id) {
        return;
    }
    std::vector<PhysicsContact> ended;
    world.DestroyBody(id, &ended);
    rb->link.body = {};
    for (Collider* c : physics_detail::LiveColliders()) {
        if (c->link.body == id) {
            c->link.body = {};
            c->link.shape = {};
            c->link.rigidbody = nullptr;
            // It becomes static or joins a body further up.
            c->MarkChanged();
        }
    }
    if (report) {
        Ended(ended, now);
    }
}

void PhysicsSystem::State::DropCollider(Collider* c, bool report, bool now) {
    std::vector<PhysicsContact> ended;
    if (c->link.shape) {
        world.RemoveShape(c->link.shape, &ended);
    }
    if (c->link.ownBody) {
        world.DestroyBody(c->link.ownBody, &ended);
    }
    c->link.shape = {};
    c->link.body = {};
    c->link.ownBody = {};
    c->link.rigidbody = nullptr;
    if (report) {
        Ended(ended, now);
    }
}

namespace {

// Says once per body that a value was left out, so a bad value each frame does not flood the log.
void WarnOnce(Rigidbody* rb, const char* what) {
    if (!rb->link.warned) {
        rb->link.warned = true;
        Log::Warning("Rigidbody of \"{}\": {}; the value is ignored", NameOf(rb), what);
    }
}

// Puts back the last usable mass and centre of mass when game code set ones the world cannot take.
void CheckMassFields(Rigidbody* rb) {
    auto& L = rb->link;
    if (!std::isfinite(rb->mass) || rb->mass <= 0.0f) {
        WarnOnce(rb, "mass must be a positive number");
        rb->mass = L.body ? L.mass : 1.0f;
    }
    if (!Finite(rb->centerOfMass)) {
        WarnOnce(rb, "centerOfMass is not a finite vector");
        rb->centerOfMass = L.centerOfMass;
    }
}

} // namespace

void PhysicsSystem::State::SyncBody(Rigidbody* rb) {
    auto& L = rb->link;
    if (!L.live) {
        if (L.body) {
            DropBody(rb, true, false);
        }
        return;
    }
    CheckMassFields(rb);
    Vector3 pos = L.position;
    Quaternion rot = L.rotation;
    BodyPose(rb, pos, rot);
    if (!L.body) {
        CreateBody(rb, pos, rot);
    } else {
        UpdateBody(rb, pos, rot);
    }
    SyncVelocities(rb);
    ApplyMoveAndSleep(rb);
}

void PhysicsSystem::State::BodyPose(Rigidbody* rb, Vector3& pos, Quaternion& rot) {
    auto& L = rb->link;
    if (!L.body || L.poseChanged) {
        ++stats.bodyPoses;
        Transform* t = rb->transform;
        pos = t->position();
        rot = t->rotation();
        if (!Finite(pos) || !Finite(rot)) {
            WarnOnce(rb, "the object's position or rotation is not finite");
            pos = L.position;
            rot = L.rotation;
        }
    }
    L.poseChanged = false;
}

void PhysicsSystem::State::CreateBody(Rigidbody* rb, Vector3 pos, Quaternion rot) {
    auto& L = rb->link;
    PhysicsBodyDesc d;
    d.kind = rb->isKinematic ? PhysicsBodyKind::Kinematic : PhysicsBodyKind::Dynamic;
    d.position = pos;
    d.rotation = rot;
    d.mass = rb->mass;
    d.drag = rb->drag;
    d.angularDrag = rb->angularDrag;
    d.centerOfMass = rb->centerOfMass;
    d.useGravity = rb->useGravity;
    d.constraints = rb->constraints;
    L.body = world.CreateBody(d);
    L.position = pos;
    L.rotation = rot;
    L.mass = rb->mass;
    L.drag = rb->drag;
    L.angularDrag = rb->angularDrag;
    L.centerOfMass = rb->centerOfMass;
    L.useGravity = rb->useGravity;
    L.isKinematic = rb->isKinematic;
    L.constraints = rb->constraints;
    L.velocity = Vector3();
    L.angularVelocity = Vector3();
    // Colliders below that were static or on a body further up now belong to this one.
    TouchColliders(rb->transform);
}

void PhysicsSystem::State::UpdateBody(Rigidbody* rb, Vector3 pos, Quaternion rot) {
    auto& L = rb->link;
    if (rb->isKinematic != L.isKinematic) {
        world.SetKind(L.body, rb->isKinematic ? PhysicsBodyKind::Kinematic : PhysicsBodyKind::Dynamic);
        L.isKinematic = rb->isKinematic;
        // A velocity that game code set with the switch still reaches the body below.
        L.velocity = world.Velocity(L.body);
        L.angularVelocity = world.AngularVelocity(L.body);
    }
    if (rb->mass != L.mass) {
        world.SetMass(L.body, rb->mass);
        L.mass = rb->mass;
    }
    if (rb->drag != L.drag || rb->angularDrag != L.angularDrag) {
        world.SetDrag(L.body, rb->drag, rb->angularDrag);
        L.drag = rb->drag;
        L.angularDrag = rb->angularDrag;
    }
    if (!Same(rb->centerOfMass, L.centerOfMass)) {
        world.SetCenterOfMass(L.body, rb->centerOfMass);
        L.centerOfMass = rb->centerOfMass;
    }
    if (rb->useGravity != L.useGravity) {
        world.SetUseGravity(L.body, rb->useGravity);
        L.useGravity = rb->useGravity;
    }
    if (rb->constraints != L.constraints) {
        // Frozen axes lose their speed, unless game code sets a new velocity with the change.
        bool keepsVelocity = Same(rb->velocity, L.velocity);
        bool keepsSpin = Same(rb->angularVelocity, L.angularVelocity);
        world.SetConstraints(L.body, rb->constraints);
        L.constraints = rb->constraints;
        L.velocity = world.Velocity(L.body);
        L.angularVelocity = world.AngularVelocity(L.body);
        if (keepsVelocity) {
            rb->velocity = L.velocity;
        }
        if (keepsSpin) {
            rb->angularVelocity = L.angularVelocity;
        }
    }
    if (!Same(pos, L.position) || !Same(rot, L.rotation)) {
        world.SetPose(L.body, pos, rot);
        L.position = pos;
        L.rotation = rot;
    }
}

void PhysicsSystem::State::SyncVelocities(Rigidbody* rb) {
    auto& L = rb->link;
    if (!Same(rb->velocity, L.velocity)) {
        if (Finite(rb->velocity)) {
            world.SetVelocity(L.body, rb->velocity);
        } else {
            WarnOnce(rb, "velocity is not a finite vector");
        }
        rb->velocity = L.velocity = world.Velocity(L.body);
    }
    if (!Same(rb->angularVelocity, L.angularVelocity)) {
        if (Finite(rb->angularVelocity)) {
            world.SetAngularVelocity(L.body, rb->angularVelocity);
        } else {
            WarnOnce(rb, "angularVelocity is not a finite vector");
        }
        rb->angularVelocity = L.angularVelocity = world.AngularVelocity(L.body);
    }
}

void PhysicsSystem::State::ApplyMoveAndSleep(Rigidbody* rb) {
    auto& L = rb->link;
    auto& P = rb->pending;
    if (P.move) {
        if (Finite(P.movePosition) && Finite(P.moveRotation)) {
            world.MoveKinematic(L.body, P.movePosition, P.moveRotation);
            L.moved = true;
        } else {
            WarnOnce(rb, "MovePosition or MoveRotation was given a value that is not finite");
        }
        P.move = false;
    }
    if (P.sleep == 1) {
        world.Sleep(L.body);
        rb->velocity = L.velocity = Vector3();
        rb->angularVelocity = L.angularVelocity = Vector3();
    } else if (P.sleep == 2) {
        world.WakeUp(L.body);
    }
    P.sleep = 0;
}

void PhysicsSystem::State::ApplyPending(Rigidbody* rb) {
    auto& L = rb->link;
    auto& P = rb->pending;
    if (!L.body) {
        P = Rigidbody::Pending{};
        return;
    }
    if (!rb->isKinematic) {
        if (!Finite(P.force) || !Finite(P.torque) || !Finite(P.impulse) || !Finite(P.angularImpulse) ||
            !Finite(P.angularAcceleration) || !Finite(P.angularVelocityChange)) {
            WarnOnce(rb, "a force or torque is not finite");
        } else {
            if (!Same(P.force, Vector3())) {
                world.AddForce(L.body, P.force);
            }
            if (!Same(P.torque, Vector3())) {
                world.AddTorque(L.body, P.torque);
            }
            if (!Same(P.impulse, Vector3())) {
                world.AddImpulse(L.body, P.impulse);
            }
            if (!Same(P.angularImpulse, Vector3())) {
                world.AddAngularImpulse(L.body, P.angularImpulse);
            }
            if (!Same(P.angularAcceleration, Vector3())) {
                world.AddAngularAcceleration(L.body, P.angularAcceleration);
            }
            if (!Same(P.angularVelocityChange, Vector3())) {
                world.AddAngularVelocityChange(L.body, P.angularVelocityChange);
            }
        }
    }
    P = Rigidbody::Pending{};
}

namespace {

// The nearest enabled body on the collider's object or its parents that is in the world.
Rigidbody* BoundBody(const Collider* c) {
    for (Transform* t = c->transform; t; t = t->parent()) {
        if (Rigidbody* rb = t->gameObject->GetComponent<Rigidbody>()) {
            if (rb->link.live) {
                return rb->link.body ? rb : nullptr;
            }
        }
    }
    return nullptr;
}

} // namespace

void PhysicsSystem::State::SyncCollider(Collider* c) {
    auto& L = c->link;
    if (!L.live) {
        if (L.shape || L.ownBody) {
            DropCollider(c, true, false);
        }
        return;
    }
    ++stats.colliders;
    Transform* t = c->transform;
    Vector3 scale = Abs(t->lossyScale());
    Vector3 origin = t->position();
    Quaternion rotation = t->rotation();
    bool fine = Finite(scale) && Finite(origin) && Finite(rotation);
    PhysicsShapeDesc desc;
    if (!c->Shape(fine ? scale : Vector3::one, desc) && fine) {
        // A scale shrinking to nothing is how objects vanish; only the authored sizes are errors.
        PhysicsShapeDesc authored;
        fine = c->Shape(Vector3::one, authored);
    }
    if (!fine && !L.warned) {
        L.warned = true;
        const ComponentType* type = ComponentRegistry::Find(*c);
        Log::Warning("{} of \"{}\": a size is zero or not finite, or the scale or position is not finite; "
                     "it is clamped",
                     type ? type->name : "Collider", NameOf(c));
    }
    if (!Finite(origin) || !Finite(rotation)) {
        if (L.shape) {
            return;
        }
        origin = Vector3();
        rotation = Quaternion();
    }
    desc.isTrigger = c->isTrigger;
    desc.layer = std::clamp(static_cast<int>(c->gameObject->layer), 0, 31);

    Rigidbody* rb = BoundBody(c);
    std::vector<PhysicsContact> ended;
    Vector3 framePos = origin;
    Quaternion frameRot = rotation;
    if (rb) {
        framePos = rb->link.position;
        frameRot = rb->link.rotation;
        if (L.ownBody) {
            world.DestroyBody(L.ownBody, &ended);
            L.ownBody = {};
            L.shape = {};
        }
    } else if (!L.ownBody) {
        if (L.shape) {
            world.RemoveShape(L.shape, &ended);
            L.shape = {};
        }
        PhysicsBodyDesc d;
        d.kind = PhysicsBodyKind::Static;
        d.position = origin;
        d.rotation = rotation;
        L.ownBody = world.CreateBody(d);
        L.ownPosition = origin;
        L.ownRotation = rotation;
    } else if (!Same(origin, L.ownPosition) || !Same(rotation, L.ownRotation)) {
        world.SetPose(L.ownBody, origin, rotation);
        L.ownPosition = origin;
        L.ownRotation = rotation;
    }
    // The shape in its body's frame: rotation and translation only, the scale is in the sizes.
    Quaternion inverse = Quaternion::Inverse(frameRot);
    Vector3 centerWorld = origin + rotation * desc.position;
    desc.position = inverse * (centerWorld - framePos);
    desc.rotation = (inverse * rotation).normalized();

    PhysicsBodyId body = rb ? rb->link.body : L.ownBody;
    if (L.shape && L.body != body) {
        world.RemoveShape(L.shape, &ended);
        L.shape = {};
    }
    L.rigidbody = rb;
    if (!L.shape) {
        L.shape = world.AddShape(body, desc, c);
        L.body = body;
        L.desc = desc;
    } else if (!(desc == L.desc)) {
        world.UpdateShape(L.shape, desc, &ended);
        L.desc = desc;
    }
    Ended(ended, false);
}

bool PhysicsSystem::State::EngineAlive() const {
    return Engine::Current() == engine && Engine::Generation() == generation;
}

void PhysicsSystem::State::TouchColliders(Transform* t) {
    GameObject* go = t->gameObject;
    if (go->HasLayerKind(physics_detail::kColliderKind)) {
        for (size_t i = 0; i < go->ComponentCount(); ++i) {
            Component* component = go->GetComponentAtIndex(i);
            if (component->LayerKind() == physics_detail::kColliderKind) {
                static_cast<Collider*>(component)->MarkChanged();
            }
        }
    }
    for (Transform* child : *t) {
        TouchColliders(child);
    }
}

void PhysicsSystem::State::Touch(Transform* t) {
    GameObject* go = t->gameObject;
    // Most of a moving car is meshes and lights: only objects with a body or a collider are read.
    if (go->HasLayerKind(physics_detail::kColliderKind) || go->HasLayerKind(physics_detail::kRigidbodyKind)) {
        for (size_t i = 0; i < go->ComponentCount(); ++i) {
            Component* component = go->GetComponentAtIndex(i);
            if (component->LayerKind() == physics_detail::kColliderKind) {
                static_cast<Collider*>(component)->MarkChanged();
            } else if (component->LayerKind() == physics_detail::kRigidbodyKind) {
                static_cast<Rigidbody*>(component)->link.poseChanged = true;
            }
        }
    }
    // An inactive object's colliders and bodies are out of the world and are synced afresh when it
    // comes back, so its subtree (a car's spare bodies) needs no walk; nor does a branch without any.
    for (Transform* child : *t) {
        if (child->LayerKindedBelow() != 0 && child->gameObject->activeSelf()) {
            Touch(child);
        }
    }
}

void PhysicsSystem::State::Sync(SyncFor purpose) {
    // No game code runs during a sync, so the component lists hold still while it walks them.
    const std::vector<Rigidbody*>& bodies = physics_detail::LiveBodies();
    if (changes && EngineAlive()) {
        changes->Take(changedTransforms);
    }
    if (syncAll) {
        syncAll = false;
        changedTransforms.clear();
        for (Rigidbody* rb : bodies) {
            rb->link.poseChanged = true;
        }
        for (Collider* c : physics_detail::LiveColliders()) {
            c->MarkChanged();
        }
    }
    stats.transforms += static_cast<long long>(changedTransforms.size());
    // A transform under another changed one is walked with it: a moving car and its turning wheels
    // cost one walk of the car.
    sortedChanges.assign(changedTransforms.begin(), changedTransforms.end());
    std::sort(sortedChanges.begin(), sortedChanges.end());
    for (Transform* t : changedTransforms) {
        bool covered = false;
        for (Transform* up = t->parent(); up && !covered; up = up->parent()) {
            covered = std::binary_search(sortedChanges.begin(), sortedChanges.end(), up);
        }
        if (!covered) {
            Touch(t);
        }
    }
    for (size_t i = 0; i < bodies.size(); ++i) {
        // A query needs only where bodies are and which exist; their other fields wait for the step.
        const Rigidbody::Link& L = bodies[i]->link;
        if (purpose != SyncFor::Query || L.poseChanged || L.live != static_cast<bool>(L.body)) {
            SyncBody(bodies[i]);
        }
    }
    // Bodies that came or went above have listed their colliders by now.
    changedColliders.clear();
    changedColliders.swap(physics_detail::ChangedColliders());
    for (Collider* c : changedColliders) {
        c->link.queued = false;
    }
    for (Collider* c : changedColliders) {
        SyncCollider(c);
    }
    changedColliders.clear();
    if (purpose == SyncFor::Step) {
        for (size_t i = 0; i < bodies.size(); ++i) {
            ApplyPending(bodies[i]);
        }
    }
}

void PhysicsSystem::State::Step() {
    if (!running) {
        return;
    }
    Sync(SyncFor::Step);
    float dt = std::max(0.0001f, std::isfinite(Time::fixedDeltaTime) ? Time::fixedDeltaTime : 0.02f);
    world.Step(dt);
    ++steps;
    for (Rigidbody* rb : physics_detail::LiveBodies()) {
        auto& L = rb->link;
        if (!L.body) {
            continue;
        }
        bool writePose = L.isKinematic ? L.moved : !world.IsSleeping(L.body);
        L.moved = false;
        Vector3 position = world.Position(L.body);
        Quaternion rotation = world.Rotation(L.body);
        if (!Finite(position) || !Finite(rotation) || !Finite(world.Velocity(L.body)) ||
            !Finite(world.AngularVelocity(L.body))) {
            // Values far beyond any level overflowed; the body goes back to where it last was.
            if (!L.warned) {
                L.warned = true;
                Log::Warning("Rigidbody of \"{}\": its motion overflowed; it is stopped where it was",
                             NameOf(rb));
            }
            world.SetPose(L.body, L.position, L.rotation);
            world.SetVelocity(L.body, Vector3());
            world.SetAngularVelocity(L.body, Vector3());
            writePose = false;
        }
        if (writePose) {
            rb->transform->SetPositionAndRotation(position, rotation);
            L.position = rb->transform->position();
            L.rotation = rb->transform->rotation();
        }
        rb->velocity = L.velocity = world.Velocity(L.body);
        rb->angularVelocity = L.angularVelocity = world.AngularVelocity(L.body);
    }
    // The poses just written are the world's own: only what game code changes next needs a sync.
    // No game code ran since the sync before the step, so the list holds nothing else.
    if (changes && EngineAlive()) {
        changes->Take(changedTransforms);
        changedTransforms.clear();
    }
    for (const PhysicsContactEvent& e : world.Events()) {
        PendingContact& p = NextInQueue();
        p.phase = e.phase;
        p.trigger = e.contact.trigger;
        p.a = static_cast<Collider*>(e.contact.ownerA);
        p.b = static_cast<Collider*>(e.contact.ownerB);
        p.refA = p.a;
        p.refB = p.b;
        if (e.phase != PhysicsContactPhase::Exit) {
            p.points.assign(e.contact.points.begin(), e.contact.points.end());
        }
        p.relativeVelocity = e.contact.relativeVelocity;
    }
}

void PhysicsSystem::State::Dispatch() {
    if (!running || dispatching) {
        return;
    }
    dispatching = true;
    // Handlers may end contacts (disabling, destroying); those exits join the end of the queue.
    for (size_t i = 0; i < queued; ++i) {
        current = queue[i];
        Deliver(current);
    }
    queued = 0;
    dispatching = false;
}

void PhysicsSystem::State::Deliver(const PendingContact& p) {
    Collider* a = p.refA.Get();
    Collider* b = p.refB.Get();
    if (p.phase != PhysicsContactPhase::Exit) {
        // A contact that a handler ended meanwhile has already had its exit.
        if (!a || !b || !a->link.shape || !b->link.shape) {
            return;
        }
    } else if (p.rawSafe) {
        a = p.a;
        b = p.b;
    } else if (!a || !b) {
        return;
    }
    if (deliveryDepth == scratch.size()) {
        scratch.push_back(std::make_unique<DeliveryScratch>());
    }
    DeliveryScratch& mine = *scratch[deliveryDepth];
    ++deliveryDepth;
    struct Leave {
        size_t& depth;
        ~Leave() { --depth; }
    } leave{deliveryDepth};
    for (int side = 0; side < 2; ++side) {
        Collider* self = side == 0 ? a : b;
        Collider* other = side == 0 ? b : a;
        const Ref<Collider>& selfRef = side == 0 ? p.refA : p.refB;
        if (!selfRef.Get() || !self->gameObject) {
            continue;
        }
        // The side whose collider went away (disabled, destroyed, body removed) is not told.
        if (p.phase == PhysicsContactPhase::Exit && p.rawSafe && !self->link.shape) {
            continue;
        }
        GameObject* receivers[2] = {self->gameObject, nullptr};
        if (Rigidbody* rb = self->link.rigidbody; rb && rb->gameObject != self->gameObject) {
            receivers[1] = rb->gameObject;
        }
        Collision collision;
        // The collision borrows this depth's point list and hands it back, room and all.
        mine.contacts.clear();
        collision.contacts.swap(mine.contacts);
        struct GiveBack {
            Collision& collision;
            DeliveryScratch& mine;
            ~GiveBack() { collision.contacts.swap(mine.contacts); }
        } giveBack{collision, mine};
        if (!p.trigger) {
            collision.collider = other;
            collision.rigidbody = other->link.shape ? other->link.rigidbody : other->attachedRigidbody();
            collision.gameObject = collision.rigidbody ? collision.rigidbody->gameObject : other->gameObject;
            collision.transform = collision.gameObject ? collision.gameObject->transform : nullptr;
            collision.relativeVelocity = side == 0 ? p.relativeVelocity : -p.relativeVelocity;
            for (const PhysicsContactPoint& pt : p.points) {
                collision.contacts.push_back(
                    {pt.point, side == 0 ? pt.normal : -pt.normal, self, other, pt.separation});
            }
        }
        for (GameObject* go : receivers) {
            if (!go || !go->activeInHierarchy()) {
                continue;
            }
            std::vector<Ref<Component>>& components = mine.components;
            components.clear();
            for (size_t i = 0; i < go->ComponentCount(); ++i) {
                if (Component* c = go->GetComponentAtIndex(i); c->HasContactHooks(p.trigger)) {
                    components.emplace_back(c);
                }
            }
            for (const Ref<Component>& ref : components) {
                Component* c = ref.Get();
                if (!c || !go->activeInHierarchy()) {
                    continue;
                }
                if (p.trigger) {
                    switch (p.phase) {
                    case PhysicsContactPhase::Enter:
                        Guarded(c, "OnTriggerEnter", [&] { c->OnTriggerEnter(other); });
                        break;
                    case PhysicsContactPhase::Stay:
                        Guarded(c, "OnTriggerStay", [&] { c->OnTriggerStay(other); });
                        break;
                    case PhysicsContactPhase::Exit:
                        Guarded(c, "OnTriggerExit", [&] { c->OnTriggerExit(other); });
                        break;
                    }
                } else {
                    switch (p.phase) {
                    case PhysicsContactPhase::Enter:
                        Guarded(c, "OnCollisionEnter", [&] { c->OnCollisionEnter(collision); });
                        break;
                    case PhysicsContactPhase::Stay:
                        Guarded(c, "OnCollisionStay", [&] { c->OnCollisionStay(collision); });
                        break;
                    case PhysicsContactPhase::Exit:
                        Guarded(c, "OnCollisionExit", [&] { c->OnCollisionExit(collision); });
                        break;
                    }
                }
            }
        }
    }
}

void PhysicsSystem::State::Unlink() {
    for (Rigidbody* rb : physics_detail::LiveBodies()) {
        bool live = rb->link.live;
        rb->link = {};
        rb->link.live = live;
    }
    for (Collider* c : physics_detail::LiveColliders()) {
        bool live = c->link.live;
        bool queued = c->link.queued;
        c->link = {};
        c->link.live = live;
        c->link.queued = queued;
    }
}

PhysicsSystem::PhysicsSystem(Engine& engine, PhysicsSystemOptions options)
    : state(std::make_shared<State>()) {
    if (active) {
        Log::Error("PhysicsSystem: one is running already; the new one stays idle");
        return;
    }
    if (options.settings) {
        state->settings = *options.settings;
    } else {
        auto loaded =
            PhysicsSettings::Load(Paths::AssetsDir() / "config" / "physics.json", "config/physics.json");
        if (loaded) {
            state->settings = loaded.value();
        } else {
            Log::Error("{}; using the default physics settings", loaded.error());
        }
    }
    const PhysicsSettings& s = state->settings;
    state->world.SetGravity(s.gravity);
    for (int a = 0; a < 32; ++a) {
        for (int b = a; b < 32; ++b) {
            if (((s.collisionMatrix[a] >> b) & 1u) == 0) {
                state->world.SetLayerCollision(a, b, false);
            }
        }
    }
    LayerMask::SetNames(s.layerNames);
    state->owner = this;
    state->engine = &engine;
    state->generation = Engine::Generation();
    state->changes = &TransformChanges::Of(engine);
    state->changes->SetReading(true);
    state->running = true;
    active = state.get();
    // The hooks hold the state, not this object, so they stay harmless if they outlive the system.
    state->stepHook = engine.AddHook(EnginePhase::PhysicsStep, [s = state] { s->Step(); });
    state->contactsHook = engine.AddHook(EnginePhase::Contacts, [s = state] { s->Dispatch(); });
}

PhysicsSystem::~PhysicsSystem() {
    Shutdown();
}

void PhysicsSystem::Shutdown() {
    if (!state->running) {
        return;
    }
    state->running = false;
    if (state->EngineAlive()) {
        state->engine->RemoveHook(state->stepHook);
        state->engine->RemoveHook(state->contactsHook);
        state->changes->SetReading(false);
    }
    state->changes = nullptr;
    state->queue.clear();
    state->queued = 0;
    state->Unlink();
    if (active == state.get()) {
        active = nullptr;
    }
    LayerMask::ResetNames();
}

bool PhysicsSystem::IsRunning() const {
    return state->running;
}

PhysicsSystem* PhysicsSystem::Current() {
    return active ? active->owner : nullptr;
}

void PhysicsSystem::Sync() {
    if (state->running) {
        state->Sync(State::SyncFor::Request);
    }
}

void PhysicsSystem::SyncForQueries() {
    if (state->running) {
        state->Sync(State::SyncFor::Query);
    }
}

PhysicsWorld& PhysicsSystem::World() {
    return state->world;
}

const PhysicsSettings& PhysicsSystem::Settings() const {
    return state->settings;
}

long long PhysicsSystem::StepCount() const {
    return state->steps;
}

PhysicsSystem::SyncStatistics PhysicsSystem::SyncStats() const {
    return state->stats;
}

} // namespace engine
