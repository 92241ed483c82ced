/*
 * Collects what game code asks of a body and leaves carrying it out to the physics step. Pushes,
 * moves and sleep requests gather in pending, while the pose getters read the physics world once
 * the body exists there and the transform until then. Construction and destruction keep the shared
 * list of bodies, enabling and disabling switch link.live, and BodyGone reports a body that stops
 * taking part.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/PhysicsLive.h"

namespace engine {

ENGINE_COMPONENT(Rigidbody);

// A body joins the list when it is made, not when it is enabled, so the list also holds bodies
// whose link.live is false.
Rigidbody::Rigidbody() {
    layerKind = physics_detail::kRigidbodyKind;
    physics_detail::LiveBodies().push_back(this);
}

Rigidbody::~Rigidbody() {
    // Quiet here, unlike in OnDisable: the contacts end without being reported.
    physics_detail::BodyGone(this, true);
    // Erasing keeps the order of the remaining bodies, which the list promises to be creation
    // order.
    std::erase(physics_detail::LiveBodies(), this);
}

void Rigidbody::Describe(FieldList<Rigidbody>& f) {
    f.EnumNames<RigidbodyConstraints>({{"None", RigidbodyConstraints::None},
                                       {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
                                       {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
                                       {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
                                       {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
                                       {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
                                       {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
                                       {"FreezePosition", RigidbodyConstraints::FreezePosition},
                                       {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
                                       {"FreezeAll", RigidbodyConstraints::FreezeAll}});
    // Components that author a push name its mode the same way.
    f.EnumNames<ForceMode>({{"Force", ForceMode::Force},
                            {"Acceleration", ForceMode::Acceleration},
                            {"Impulse", ForceMode::Impulse},
                            {"VelocityChange", ForceMode::VelocityChange}});
    f.Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("constraints", &Rigidbody::constraints)
        .Field("centerOfMass", &Rigidbody::centerOfMass);
}

namespace {

// Sorts a push into one of two sums: continuous acts over the step, instant at its start. The
// mass-free modes are multiplied by scale first, so both sums hold plain forces and impulses. With
// scale 2, an Acceleration of (0, 3, 0) adds (0, 6, 0) to continuous.
void Accumulate(Vector3 amount, ForceMode mode, Vector3& continuous, Vector3& instant, float scale) {
    switch (mode) {
    case ForceMode::Force:
        continuous += amount;
        break;
    case ForceMode::Acceleration:
        continuous += amount * scale;
        break;
    case ForceMode::Impulse:
        instant += amount;
        break;
    case ForceMode::VelocityChange:
        instant += amount * scale;
        break;
    }
}

} // namespace

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    // The mass is read now, so changing it before the step does not rescale pushes already added.
    Accumulate(force, mode, pending.force, pending.impulse, mass);
}

void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) {
    // Without a transform the local direction is taken as a world direction.
    AddForce(transform ? transform->TransformDirection(force) : force, mode);
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) {
    AddForce(force, mode);
    Vector3 arm = position - worldCenterOfMass();
    // The lever arm runs from the centre of mass, so a push straight through it adds no torque. An
    // arm of (1, 0, 0) and a force of (0, 2, 0) give (0, 0, 2).
    Vector3 torque = Vector3::Cross(arm, force);
    // The turning part of a mass-free push is that of the push times the mass.
    Accumulate(torque, mode, pending.torque, pending.angularImpulse, mass);
}

// Does not share Accumulate, because turning depends on inertia rather than mass: the mass-free
// modes keep sums of their own, unscaled.
void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    switch (mode) {
    case ForceMode::Force:
        pending.torque += torque;
        break;
    case ForceMode::Impulse:
        pending.angularImpulse += torque;
        break;
    case ForceMode::Acceleration:
        pending.angularAcceleration += torque;
        break;
    case ForceMode::VelocityChange:
        pending.angularVelocityChange += torque;
        break;
    }
}

void Rigidbody::AddRelativeTorque(Vector3 torque, ForceMode mode) {
    AddTorque(transform ? transform->TransformDirection(torque) : torque, mode);
}

void Rigidbody::MovePosition(Vector3 target) {
    // The step gets a whole pose, so the first move request fills in the half it was not given
    // from the transform. A later call skips this, or it would overwrite a rotation already asked
    // for through MoveRotation.
    if (!pending.move) {
        pending.moveRotation = transform ? transform->rotation() : Quaternion();
    }
    pending.move = true;
    pending.movePosition = target;
}

void Rigidbody::MoveRotation(Quaternion target) {
    if (!pending.move) {
        pending.movePosition = transform ? transform->position() : Vector3();
    }
    pending.move = true;
    pending.moveRotation = target;
}

Vector3 Rigidbody::position() const {
    PhysicsSystem* system = PhysicsSystem::Current();
    // Before the body is built, or with no system running, the transform is the one source of the
    // pose.
    if (system && link.body) {
        return system->World().Position(link.body);
    }
    return transform ? transform->position() : Vector3();
}

Quaternion Rigidbody::rotation() const {
    PhysicsSystem* system = PhysicsSystem::Current();
    if (system && link.body) {
        return system->World().Rotation(link.body);
    }
    return transform ? transform->rotation() : Quaternion();
}

Vector3 Rigidbody::worldCenterOfMass() const {
    // Built from the transform, not from the physics world's pose that position() prefers. The
    // offset is rotated but not scaled.
    return transform ? transform->position() + transform->rotation() * centerOfMass : centerOfMass;
}

void Rigidbody::Sleep() {
    pending.sleep = 1;
}

void Rigidbody::WakeUp() {
    pending.sleep = 2;
}

bool Rigidbody::IsSleeping() const {
    // A waiting request answers ahead of the physics world, so Sleep() shows at once. Sleep and
    // WakeUp share one slot, and the later call wins.
    if (pending.sleep != 0) {
        return pending.sleep == 1;
    }
    PhysicsSystem* system = PhysicsSystem::Current();
    return system && link.body && system->World().IsSleeping(link.body);
}

void Rigidbody::OnEnable() {
    link.live = true;
}

void Rigidbody::OnDisable() {
    link.live = false;
    physics_detail::BodyGone(this, false);
}

} // namespace engine
