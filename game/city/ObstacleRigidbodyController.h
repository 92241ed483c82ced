#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Rect.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/TemplateRef.h"
#include "engine/core/Vector3.h"
#include "engine/physics/PhysicsTypes.h"

#include <string_view>
#include <vector>

namespace engine {
class BoxCollider;
class Rigidbody;
} // namespace engine

namespace quillory {

// A loose street prop (cone, bin, barrier, bench): held still until a car's object collider comes
// near, then physical so cars knock it over. The player car's hit plays a crash sound, pushes it and
// may release an effect object once. After a car leaves it, it is checked every second; once it is
// out of the level (beyond the square in x or z, or fallen more than the level's half-size below
// the ground) it shrinks away and is removed.
//
// Authored fields: hitForce (world-space push, zero: none), hitMode (ForceMode, Impulse),
// effectGO (path, optional), detachFromParent (true: the effect stays where it was released).
class ObstacleRigidbodyController : public engine::Component {
public:
    static constexpr float kCheckInterval = 1.0f;
    static constexpr float kShrinkSeconds = 0.5f;

    engine::Vector3 hitForce;
    engine::ForceMode hitMode = engine::ForceMode::Impulse;
    engine::Ref<engine::GameObject> effectGO;
    bool detachFromParent = true;
    engine::Rigidbody* myRigidbody = nullptr;
    engine::Transform* myTransform = nullptr;
    // The level's square on x and z: (-L, -L) with width and height 2L.
    engine::Rect levelBounds;
    bool shouldDie = false;
    bool checkIsRunning = false;

    // The prop is inside the level: x and z in [-L, L) and not fallen more than L below the ground.
    bool InsideLevel() const;

    static void Describe(engine::FieldList<ObstacleRigidbodyController>& f);
    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void OnCollisionEnter(engine::Collision& collision) override;

private:
    static bool IsReleasingTag(std::string_view tag);
    static bool IsCheckingTag(std::string_view tag);
    void Release();
    engine::Routine CheckBounds();
    engine::Routine RemoveProp();
};

// Drops copies of its templates one unit above itself whenever the player car passes through its
// trigger volume. Authored fields: templates (template names), triggerVolume (path to its box).
class InstantiateObject : public engine::Component {
public:
    std::vector<engine::TemplateRef> templates;
    engine::Ref<engine::BoxCollider> triggerVolume;

    static void Describe(engine::FieldList<InstantiateObject>& f);
    void OnTriggerEnter(engine::Collider* other) override;
};

} // namespace quillory
