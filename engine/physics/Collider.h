#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class Rigidbody;

// A collision volume on a game object. It belongs to the nearest enabled Rigidbody on its object or
// its parents (one compound body), or, with none, it is static. Its layer and tag are those of its
// own object; a trigger only reports overlaps (OnTriggerEnter/Stay/Exit) and never pushes.
// Authored fields: isTrigger (bool), and the shape's own fields in the subclasses. Field changes,
// transform changes and layer changes reach the physics world before the next step or query.
class Collider : public Component {
public:
    bool isTrigger = false;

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
        PhysicsShapeId shape = 0;
        PhysicsBodyId body = 0;
        // The Rigidbody whose body holds the shape, or nullptr.
        Rigidbody* rigidbody = nullptr;
        // The static body it has when no Rigidbody takes it.
        PhysicsBodyId ownBody = 0;
        PhysicsShapeDesc desc;
        Vector3 ownPosition;
        Quaternion ownRotation;
        bool warned = false;
    } link;

    Collider();
    ~Collider() override;
};

} // namespace engine
