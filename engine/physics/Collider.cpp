/*
 * Keeps each collider in the live list from construction to destruction and queues it for building
 * when it is enabled or changed. Disabling and destruction both report to the physics side through
 * ColliderGone.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/PhysicsLive.h"

namespace engine {

Collider::Collider() {
    layerKind = physics_detail::kColliderKind;
    physics_detail::LiveColliders().push_back(this);
}

Collider::~Collider() {
    physics_detail::ColliderGone(this, true);
    std::erase(physics_detail::LiveColliders(), this);
    // The list holds raw pointers, so a queued collider must leave it before its memory goes.
    if (link.queued) {
        std::erase(physics_detail::ChangedColliders(), this);
    }
}

void Collider::MarkChanged() {
    // The flag keeps one entry per collider, however many fields change before the next sync.
    if (!link.queued) {
        link.queued = true;
        physics_detail::ChangedColliders().push_back(this);
    }
}

void Collider::Describe(FieldList<Collider>& f) {
    f.Field("isTrigger", &Collider::isTrigger);
}

Rigidbody* Collider::attachedRigidbody() const {
    for (Transform* t = transform; t; t = t->parent()) {
        if (Rigidbody* rb = t->gameObject->GetComponent<Rigidbody>()) {
            if (rb->link.live) {
                return rb;
            }
            return nullptr;
        }
    }
    return nullptr;
}

void Collider::OnEnable() {
    link.live = true;
    MarkChanged();
}

void Collider::OnDisable() {
    link.live = false;
    physics_detail::ColliderGone(this, false);
}

} // namespace engine
