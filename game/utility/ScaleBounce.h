#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"

namespace quillory {

// Once started, pulses its element's scale between 1 and scaleMultiplier times the scale it had,
// for ever.
class ScaleBounce : public engine::Component {
public:
    engine::Ref<engine::Transform> rectTransform;
    float scaleMultiplier = 2;
    float scaleSpeed = 1;
    engine::Vector3 origScale;
    float actualScaleMultiplier = 1;
    float direction = 1;
    bool shouldUpdate = false;

    static void Describe(engine::FieldList<ScaleBounce>& f);
    void Awake() override;
    void Update() override;
    void StartUpdate();
};

} // namespace quillory
