#pragma once

#include "engine/core/Color.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

#include <compare>
#include <cstdint>
#include <vector>

namespace engine {

// How AddForce and its kin change a body's motion.
//   Force           a continuous force over the next step, in newtons (mass counts)
//   Acceleration    a continuous acceleration over the next step (mass ignored)
//   Impulse         an instant change of momentum (mass counts)
//   VelocityChange  an instant change of velocity (mass ignored)
enum class ForceMode { Force = 0, Acceleration = 5, Impulse = 1, VelocityChange = 2 };

// Axes a body may not move along or turn about, in world space; flags combine with |.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) != 0;
}

// Whether a query sees trigger colliders: as Physics::queriesHitTriggers says, always, or never.
enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

enum class PhysicsBodyKind { Static, Kinematic, Dynamic };

enum class PhysicsShapeKind { Box, Sphere, Capsule };

// One collision shape, in world units, placed relative to its body's origin.
struct PhysicsShapeDesc {
    PhysicsShapeKind kind = PhysicsShapeKind::Box;
    Vector3 halfExtents{0.5f, 0.5f, 0.5f};
    float radius = 0.5f;
    // Capsule: the whole length, caps included, along direction (0 x, 1 y, 2 z).
    float height = 2.0f;
    int direction = 1;
    Vector3 position;
    Quaternion rotation;
    bool isTrigger = false;
    int layer = 0;

    bool operator==(const PhysicsShapeDesc&) const = default;
};

struct PhysicsBodyDesc {
    PhysicsBodyKind kind = PhysicsBodyKind::Static;
    Vector3 position;
    Quaternion rotation;
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    // In the body's own frame, from its origin.
    Vector3 centerOfMass;
    bool useGravity = true;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
};

struct PhysicsContactPoint {
    Vector3 point;
    // From the second shape of the pair towards the first.
    Vector3 normal;
    // Negative while the shapes overlap.
    float separation = 0.0f;
};

// Ids of the world's bodies and shapes, apart as types so that one kind cannot stand for the
// other. 0 is no body (no shape); a live one is never 0 and is not given out again.
struct PhysicsBodyId {
    uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    auto operator<=>(const PhysicsBodyId&) const = default;
};

struct PhysicsShapeId {
    uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    auto operator<=>(const PhysicsShapeId&) const = default;
};

// Two shapes touching after a step, the lower shape id first. owner* are the links the shapes
// were added with.
struct PhysicsContact {
    PhysicsShapeId shapeA;
    PhysicsShapeId shapeB;
    void* ownerA = nullptr;
    void* ownerB = nullptr;
    // A pair with a trigger in it reports overlap only, with no points.
    bool trigger = false;
    std::vector<PhysicsContactPoint> points;
    // Velocity of B's body minus that of A's body, after the step.
    Vector3 relativeVelocity;
};

enum class PhysicsContactPhase { Enter, Stay, Exit };

struct PhysicsContactEvent {
    PhysicsContactPhase phase = PhysicsContactPhase::Enter;
    PhysicsContact contact;
};

struct PhysicsRayHit {
    PhysicsShapeId shape;
    void* owner = nullptr;
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
};

// Where the world's debug lines go (a renderer, a test); physics knows nothing of drawing.
class PhysicsDebugDraw {
public:
    virtual ~PhysicsDebugDraw() = default;
    virtual void DrawLine(Vector3 from, Vector3 to, Color color) = 0;
};

} // namespace engine
