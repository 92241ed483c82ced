#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

#include <string>
#include <vector>

namespace quillory {

// On a trigger volume: a collider entering or leaving it sends the enter or exit method name
// upwards (to every component of this object and its parents that has it) once for every entry of
// validCollisionTags that the collider's object carries, so a tag listed twice sends twice. With
// sendObjectReference the collider is the message's argument. An empty name switches its direction
// off at creation. A disabled forwarder sends nothing.
//
// Authored fields: validCollisionTags, onTriggerEnterMethodName, onTriggerExitMethodName,
// sendObjectReference, onEnterActive, onExitActive.
class OnTriggerUpsender : public engine::Component {
public:
    std::vector<std::string> validCollisionTags;
    std::string onTriggerEnterMethodName;
    std::string onTriggerExitMethodName;
    bool sendObjectReference = false;
    bool onEnterActive = true;
    bool onExitActive = true;

    static void Describe(engine::FieldList<OnTriggerUpsender>& f);
    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

private:
    void Forward(engine::Collider* other, const std::string& methodName);
};

} // namespace quillory
