#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/physics/PhysicsTypes.h"

#include <cstdint>
#include <type_traits>

namespace engine {

class Collider;
class Rigidbody;

namespace physics_detail {

// Component::LayerKind of the physics components.
inline constexpr uint8_t kColliderKind = 1;
inline constexpr uint8_t kRigidbodyKind = 2;

// What a field lets game code read as members: a vector's components, read-only, so that
// collider.size.x reads as usual while a change goes through assigning the whole value.
template <typename T> struct FieldParts {
    explicit FieldParts(const T&) {}
};
template <> struct FieldParts<Vector3> {
    explicit FieldParts(const Vector3& v) : x(v.x), y(v.y), z(v.z) {}
    const float& x;
    const float& y;
    const float& z;
};

} // namespace physics_detail

// A collider's authored value. It reads like a T (a vector's components as members too, read-only)
// and assigns like one; assigning a different value is what tells the physics that the collider needs
// building again, so thousands of colliders that nobody touches cost nothing per step or query.
template <typename T> class ColliderField : public physics_detail::FieldParts<T> {
public:
    using AuthoredType = T;

    ColliderField(Collider* owner, T initial)
        : physics_detail::FieldParts<T>(value), owner(owner), value(initial) {}
    // A copy is a plain value that belongs to no collider.
    ColliderField(const ColliderField& other)
        : physics_detail::FieldParts<T>(value), owner(nullptr), value(other.value) {}
    ColliderField& operator=(const T& newValue);
    ColliderField& operator=(const ColliderField& other) { return *this = other.value; }
    operator const T&() const { return value; }
    // The stored value, for the scene loader (the component is not in the world yet).
    T& AuthoredValue() { return value; }

private:
    Collider* owner;
    T value;
};

// A collision volume on a game object. It belongs to the nearest enabled Rigidbody on its object or
// its parents (one compound body), or, with none, it is static. Its layer and tag are those of its
// own object; a trigger only reports overlaps (OnTriggerEnter/Stay/Exit) and never pushes.
// Authored fields: isTrigger (bool), and the shape's own fields in the subclasses. Field changes,
// transform changes (its own object's or a parent's) and layer changes reach the physics world
// before the next step or query.
class Collider : public Component {
public:
    ColliderField<bool> isTrigger{this, false};

    static void Describe(FieldList<Collider>& f);

    // The body this collider moves with, or nullptr when it is static.
    Rigidbody* attachedRigidbody() const;

    // The shape in world units for an object of that (positive) world scale, placed relative to
    // the collider's own object; false when a size had to be clamped.
    virtual bool Shape(Vector3 scale, PhysicsShapeDesc& out) const = 0;

    void OnEnable() override;
    void OnDisable() override;

    // The physics system's bookkeeping for this collider.
    struct Link {
        // Between OnEnable and OnDisable: the component takes part.
        bool live = false;
        PhysicsShapeId shape;
        PhysicsBodyId body;
        // The Rigidbody whose body holds the shape, or nullptr.
        Rigidbody* rigidbody = nullptr;
        // The static body it has when no Rigidbody takes it.
        PhysicsBodyId ownBody;
        PhysicsShapeDesc desc;
        Vector3 ownPosition;
        Quaternion ownRotation;
        bool warned = false;
        // Waiting in the list of colliders the next sync builds again.
        bool queued = false;
    } link;

    // Lists the collider for the next sync to build again.
    void MarkChanged();

    Collider();
    ~Collider() override;
};

namespace physics_detail {

// Exact, where Vector3's own == allows a tolerance: the smallest change must reach the world.
template <typename T> bool SameValue(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, Vector3>) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    } else {
        return a == b;
    }
}

} // namespace physics_detail

template <typename T> ColliderField<T>& ColliderField<T>::operator=(const T& newValue) {
    if (!physics_detail::SameValue(value, newValue)) {
        value = newValue;
        if (owner) {
            owner->MarkChanged();
        }
    }
    return *this;
}

} // namespace engine
