#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

// Makes its object (with the colliders on it and on its children) a moving body. Dynamic bodies
// fall, collide and are pushed; kinematic ones (isKinematic) move only where game code puts them
// and push dynamic ones. The fields are plain and may be set at any time: they reach the physics
// world before the next step or query, and after each step velocity, angularVelocity and the
// object's transform hold what the step made of them. Bodies are few, so every step compares their
// fields; their transforms are read only when they or a parent changed (queries read those too).
// Authored fields: mass, drag, angularDrag (float), useGravity, isKinematic (bool),
// constraints (RigidbodyConstraints by name or number), centerOfMass (Vector3, from the origin).
class Rigidbody : public Component {
public:
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    Vector3 centerOfMass;
    Vector3 velocity;
    // Radians per second about each world axis.
    Vector3 angularVelocity;

    static void Describe(FieldList<Rigidbody>& f);

    // Added up until the next physics step, which applies them (a force over that step, an
    // impulse at its start). Ignored on kinematic bodies.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

    // A kinematic body travels there during the next step (pushing what is in the way); a dynamic
    // one is put there.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 worldCenterOfMass() const;

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;

    // What waits for the next step, and the physics system's bookkeeping.
    struct Pending {
        Vector3 force;
        Vector3 torque;
        Vector3 impulse;
        Vector3 angularImpulse;
        // AddTorque's mass-free modes, which the body's inertia turns into torques.
        Vector3 angularAcceleration;
        Vector3 angularVelocityChange;
        bool move = false;
        Vector3 movePosition;
        Quaternion moveRotation;
        int sleep = 0; // 1 sleep, 2 wake up
    } pending;
    struct Link {
        // Between OnEnable and OnDisable: the component takes part.
        bool live = false;
        PhysicsBodyId body;
        Vector3 position;
        Quaternion rotation;
        float mass = 0.0f;
        float drag = 0.0f;
        float angularDrag = 0.0f;
        bool useGravity = true;
        bool isKinematic = false;
        RigidbodyConstraints constraints = RigidbodyConstraints::None;
        Vector3 centerOfMass;
        Vector3 velocity;
        Vector3 angularVelocity;
        bool moved = false;
        bool warned = false;
        // Its transform or a parent's changed since the pose was last read.
        bool poseChanged = true;
    } link;

    Rigidbody();
    ~Rigidbody() override;
};

} // namespace engine
