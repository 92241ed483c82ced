#pragma once

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"

namespace quillory {

class ScalePulseUIObject;

// An idle wobble: after startDelay the object's local position (and with useRotation its
// rotation) drifts smoothly towards its original pose plus per-axis curves over idleShakeTime
// seconds, looping; an axis with amplitude 0 is left alone. Disabling it puts the pose back.
class SmoothShake : public engine::Component {
public:
    float startDelay = 0;
    engine::Vector3 idleShake;
    engine::Vector3 idleShakeRot;
    float idleShakeTime = 2;
    bool useRotation = false;
    bool disableAtEnd = false;
    engine::AnimationCurve idleShakeX;
    engine::AnimationCurve idleShakeY;
    engine::AnimationCurve idleShakeZ;
    engine::AnimationCurve idleShakeRotX;
    engine::AnimationCurve idleShakeRotY;
    engine::AnimationCurve idleShakeRotZ;
    engine::Ref<ScalePulseUIObject> scalePulse;
    float minScaleFactor = 1;
    float maxScaleFactor = 1;
    engine::Ref<engine::Transform> myTransform;
    engine::Vector3 originalPosition;
    engine::Vector3 originalRotation;
    engine::Vector3 idleShakeCurrent;
    engine::Vector3 idleRotationCurrent;
    float idleShakeTimeCurrent = 0;
    float currentDelay = 0;
    bool insta = false;
    bool isActive = false;

    static void Describe(engine::FieldList<SmoothShake>& f);
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Shakes at once, without the start delay (for scene bindings).
    void InstantActive();

private:
    engine::Routine IE_Begin();
    void GivePulseFactors();
};

} // namespace quillory
