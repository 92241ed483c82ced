#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Vector3.h"

namespace quillory {

// Pulses the local scale between scaleMin × minScaleFactor and scaleMax × maxScaleFactor, ping-pong
// over pulseDuration; disabling it puts the scale back.
class ScalePulseUIObject : public engine::Component {
public:
    engine::Vector3 scaleMin{1, 1, 1};
    engine::Vector3 scaleMax{1, 1, 1};
    float pulseDuration = 1.0f;
    float minScaleFactor = 1.0f;
    float maxScaleFactor = 1.0f;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    static void Describe(engine::FieldList<ScalePulseUIObject>& f);

private:
    engine::Vector3 startScale{1, 1, 1};
    bool started = false;
    float p = 0.0f;
    float t = 0.0f;
};

} // namespace quillory
