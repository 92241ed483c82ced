#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

namespace quillory {

// Spins about its local forward axis at rotateSpeed degrees per second.
class RotateZ : public engine::Component {
public:
    float rotateSpeed = 15;
    engine::Ref<engine::Transform> myTransform;

    static void Describe(engine::FieldList<RotateZ>& f);
    void Awake() override { myTransform = transform; }
    void Update() override;
};

} // namespace quillory
