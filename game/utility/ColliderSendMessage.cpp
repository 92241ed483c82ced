/*
 * Turns a tagged collider's entry into a method call sent up the object hierarchy. OnTriggerEnter
 * picks the method from two pairs of tag and name, the main pair first, and clears isActive to
 * record that it has fired. The team match setup fills the alternative pair and sets alwaysOn,
 * which makes isActive irrelevant.
 */
#include "game/utility/ColliderSendMessage.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"

#include <utility>

namespace quillory {

ENGINE_COMPONENT(ColliderSendMessage);

void ColliderSendMessage::Describe(engine::FieldList<ColliderSendMessage>& f) {
    f.Field("filterCollider", &ColliderSendMessage::filterCollider)
        .Field("alternativeFilterCollider", &ColliderSendMessage::alternativeFilterCollider)
        .Field("callMethodName", &ColliderSendMessage::callMethodName)
        .Field("alternativeCallMethodName", &ColliderSendMessage::alternativeCallMethodName)
        .Field("deactivateOnHit", &ColliderSendMessage::deactivateOnHit)
        .Field("alwaysOn", &ColliderSendMessage::alwaysOn)
        .Field("isActive", &ColliderSendMessage::isActive);
}

void ColliderSendMessage::SetAlternativeInfo(std::string methodName, std::string colliderTag) {
    alternativeCallMethodName = std::move(methodName);
    alternativeFilterCollider = std::move(colliderTag);
}

void ColliderSendMessage::SetUpForTeamMatch() {
    alwaysOn = true;
    SetAlternativeInfo(std::string(kTeamMatchMethodName), std::string(kTeamMatchColliderTag));
}

void ColliderSendMessage::SetUpAllForTeamMatch() {
    for (ColliderSendMessage* forwarder : FindObjectsOfType<ColliderSendMessage>(true)) {
        forwarder->SetUpForTeamMatch();
    }
}

void ColliderSendMessage::OnTriggerEnter(engine::Collider* other) {
    if (!enabled || !other || !other->gameObject || (!alwaysOn && !isActive)) {
        return;
    }
    const std::string* method = nullptr;
    if (!filterCollider.empty() && other->CompareTag(filterCollider)) {
        method = &callMethodName;
    } else if (!alternativeFilterCollider.empty() && other->CompareTag(alternativeFilterCollider)) {
        method = &alternativeCallMethodName;
    } else {
        // A collider that matches neither tag leaves before isActive is cleared, so it does not
        // use up the single shot.
        return;
    }
    // Cleared before sending, so a contact raised from within the message cannot fire again unless
    // alwaysOn is set.
    isActive = false;
    // A receiver may destroy either side; what is gone afterwards is left alone.
    const engine::Ref<engine::Collider> entering(other);
    const engine::Ref<ColliderSendMessage> self(this);
    // An empty name sends nothing, yet the contact still counts as the one shot and the collider
    // can still be switched off.
    if (!method->empty()) {
        (void)SendMessageUpwards(*method);
    }
    // self is tested first: if the message destroyed this component, its fields must not be read.
    if (self && deactivateOnHit && !alwaysOn) {
        if (engine::Collider* c = entering) {
            c->enabled = false;
        }
    }
}

} // namespace quillory
