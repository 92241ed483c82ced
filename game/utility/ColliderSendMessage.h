#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

#include <string>
#include <string_view>

namespace quillory {

// On a trigger volume: a collider of the main (or else the alternative) tag entering it sends a
// method name upwards, to every component of this object and its parents that has it; none need
// have it. Without alwaysOn it fires once in its life; with it, on every contact, and it never
// switches off the entering collider. A disabled forwarder sends nothing.
//
// Authored fields: filterCollider, alternativeFilterCollider (tags; empty matches nothing),
// callMethodName, alternativeCallMethodName, deactivateOnHit, alwaysOn, isActive.
class ColliderSendMessage : public engine::Component {
public:
    // What a team match sets on every forwarder of its level: a car of the grey team greys again
    // what it touches.
    static constexpr std::string_view kTeamMatchMethodName = "Decolorize";
    static constexpr std::string_view kTeamMatchColliderTag = "EnemyTeamObjectCollider";

    std::string filterCollider;
    std::string alternativeFilterCollider;
    std::string callMethodName;
    std::string alternativeCallMethodName;
    bool deactivateOnHit = false;
    bool alwaysOn = false;
    bool isActive = true;

    void SetAlwaysOn(bool on) { alwaysOn = on; }
    void SetAlternativeInfo(std::string methodName, std::string colliderTag);
    // alwaysOn, and the team match's alternative message.
    void SetUpForTeamMatch();
    // Every forwarder of the open scenes, inactive ones included, set up for a team match.
    static void SetUpAllForTeamMatch();

    static void Describe(engine::FieldList<ColliderSendMessage>& f);
    void OnTriggerEnter(engine::Collider* other) override;
};

} // namespace quillory
