#pragma once

#include "engine/physics/PhysicsTypes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine {

// A Bullet world of bodies and shapes, with no knowledge of scenes. A body is static, kinematic or
// dynamic; its solid shapes move with it as one compound, its trigger shapes follow it and only
// report overlaps. Shapes carry a layer (0..31); a 32 × 32 matrix says which layers meet. Step
// advances the world and then lists the contacts that began, went on or ended in it; removing a
// shape ends its contacts at once (the caller gets them). Only pairs with a dynamic body touch as
// solids; a trigger reports any overlap in which one side is not static. A kinematic body that has
// not been moved for 2 seconds sleeps until it is moved again, as a resting dynamic one does: its
// pairs with what sleeps too (the static city) then cost nothing and report nothing new.
class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void SetGravity(Vector3 gravity);
    Vector3 Gravity() const;
    // Takes effect at once: pairs that may no longer meet end at the next step.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool LayersCollide(int layerA, int layerB) const;

    PhysicsBodyId CreateBody(const PhysicsBodyDesc& desc);
    // Removes the body with its shapes; contacts that end are appended to ended when given.
    void DestroyBody(PhysicsBodyId body, std::vector<PhysicsContact>* ended = nullptr);
    bool HasBody(PhysicsBodyId body) const;

    PhysicsShapeId AddShape(PhysicsBodyId body, const PhysicsShapeDesc& desc, void* owner);
    // Turning a trigger solid or back ends its contacts (appended to ended when given).
    void UpdateShape(PhysicsShapeId shape, const PhysicsShapeDesc& desc,
                     std::vector<PhysicsContact>* ended = nullptr);
    void RemoveShape(PhysicsShapeId shape, std::vector<PhysicsContact>* ended = nullptr);
    PhysicsBodyId BodyOf(PhysicsShapeId shape) const;

    void SetKind(PhysicsBodyId body, PhysicsBodyKind kind);
    PhysicsBodyKind Kind(PhysicsBodyId body) const;
    void SetMass(PhysicsBodyId body, float mass);
    void SetDrag(PhysicsBodyId body, float drag, float angularDrag);
    void SetCenterOfMass(PhysicsBodyId body, Vector3 local);
    void SetUseGravity(PhysicsBodyId body, bool useGravity);
    void SetConstraints(PhysicsBodyId body, RigidbodyConstraints constraints);

    // The pose of the body's origin. SetPose moves it there at once (a teleport);
    // MoveKinematic moves a kinematic body there during the next step, with the velocity that takes.
    void SetPose(PhysicsBodyId body, Vector3 position, Quaternion rotation);
    void MoveKinematic(PhysicsBodyId body, Vector3 position, Quaternion rotation);
    Vector3 Position(PhysicsBodyId body) const;
    Quaternion Rotation(PhysicsBodyId body) const;
    // The centre of mass in world space.
    Vector3 WorldCenterOfMass(PhysicsBodyId body) const;

    Vector3 Velocity(PhysicsBodyId body) const;
    Vector3 AngularVelocity(PhysicsBodyId body) const;
    void SetVelocity(PhysicsBodyId body, Vector3 velocity);
    void SetAngularVelocity(PhysicsBodyId body, Vector3 angularVelocity);
    // Forces and torques last over the next step; impulses change the motion at once.
    // Dynamic bodies only.
    void AddForce(PhysicsBodyId body, Vector3 force);
    void AddTorque(PhysicsBodyId body, Vector3 torque);
    void AddImpulse(PhysicsBodyId body, Vector3 impulse);
    void AddAngularImpulse(PhysicsBodyId body, Vector3 impulse);
    // Turning that ignores the body's inertia: over the next step, or at once.
    void AddAngularAcceleration(PhysicsBodyId body, Vector3 acceleration);
    void AddAngularVelocityChange(PhysicsBodyId body, Vector3 change);

    void Sleep(PhysicsBodyId body);
    void WakeUp(PhysicsBodyId body);
    bool IsSleeping(PhysicsBodyId body) const;

    void Step(float seconds);
    // What the last Step found, ordered by the pair's shape ids.
    std::span<const PhysicsContactEvent> Events() const;

    // Hits along the ray up to maxDistance on the layers of layerMask, nearest first; with all
    // false, at most the nearest one. One hit per shape.
    void Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask, bool hitTriggers,
                 bool all, std::vector<PhysicsRayHit>& hits) const;
    // Shapes on the layers of layerMask that overlap the sphere, in shape id order.
    void OverlapSphere(Vector3 center, float radius, uint32_t layerMask, bool hitTriggers,
                       std::vector<PhysicsRayHit>& shapes) const;

    void DebugDraw(PhysicsDebugDraw& draw) const;

    size_t BodyCount() const;
    size_t ShapeCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace engine
