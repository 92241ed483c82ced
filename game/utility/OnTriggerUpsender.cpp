/*
 * Relays trigger events to the object's ancestors as messages named in the scene data. Awake
 * settles which directions are live, the two trigger callbacks test that and pick a method name,
 * and Forward filters by tag and sends. Since a receiver can run any code, Forward works on copies
 * and weak references while it sends.
 */
#include "game/utility/OnTriggerUpsender.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Message.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"

namespace quillory {

ENGINE_COMPONENT(OnTriggerUpsender);

void OnTriggerUpsender::Describe(engine::FieldList<OnTriggerUpsender>& f) {
    f.Field("validCollisionTags", &OnTriggerUpsender::validCollisionTags)
        .Field("onTriggerEnterMethodName", &OnTriggerUpsender::onTriggerEnterMethodName)
        .Field("onTriggerExitMethodName", &OnTriggerUpsender::onTriggerExitMethodName)
        .Field("sendObjectReference", &OnTriggerUpsender::sendObjectReference)
        .Field("onEnterActive", &OnTriggerUpsender::onEnterActive)
        .Field("onExitActive", &OnTriggerUpsender::onExitActive);
}

// The names are tested here once: one filled in later does not switch its direction back on, while
// one emptied later is still stopped in Forward.
void OnTriggerUpsender::Awake() {
    if (onTriggerEnterMethodName.empty()) {
        onEnterActive = false;
    }
    if (onTriggerExitMethodName.empty()) {
        onExitActive = false;
    }
}

void OnTriggerUpsender::OnTriggerEnter(engine::Collider* other) {
    if (onEnterActive) {
        Forward(other, onTriggerEnterMethodName);
    }
}

void OnTriggerUpsender::OnTriggerExit(engine::Collider* other) {
    if (onExitActive) {
        Forward(other, onTriggerExitMethodName);
    }
}

void OnTriggerUpsender::Forward(engine::Collider* other, const std::string& methodName) {
    // The enabled flag is read once per event, so a receiver that disables this component does not
    // stop the sends for the remaining tags.
    if (!enabled || !other || methodName.empty()) {
        return;
    }
    // Receivers may destroy the collider or this forwarder; the remaining tags are then dropped.
    const engine::Ref<engine::Collider> collider(other);
    const engine::Ref<OnTriggerUpsender> self(this);
    // The loop and the sends must not read members, as this object may be gone after the first
    // send; methodName itself refers to one. Changes a receiver makes to the tags count from the
    // next event.
    const std::vector<std::string> tags = validCollisionTags;
    const std::string method = methodName;
    for (const std::string& tag : tags) {
        engine::Collider* c = collider;
        // Tested again for each tag because the send before it may have destroyed either side.
        if (!self || !c || !c->gameObject) {
            return;
        }
        if (!c->CompareTag(tag)) {
            continue;
        }
        (void)SendMessageUpwards(method, sendObjectReference ? engine::MessageArg(c) : engine::MessageArg());
    }
}

} // namespace quillory
