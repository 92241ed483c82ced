#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

namespace quillory {

// Every frame moves towards target's position by the fraction lerpSpeed (0..1, per frame).
class FollowTransform : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    float lerpSpeed = 0.75f;
    engine::Ref<engine::Transform> myTransform;

    static void Describe(engine::FieldList<FollowTransform>& f);
    void Awake() override { myTransform = transform; }
    void Update() override;
};

} // namespace quillory
