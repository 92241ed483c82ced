#pragma once

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"

namespace quillory {

// Scales target from fromScale to toScale along scaleCurve over duration seconds. A curve that
// rises above 1 overshoots past the far end in proportion (past toScale forward, past fromScale in
// reverse); below 0 it holds at fromScale. After a run the ends become nothing to the original
// scale, so a plain Scale(false) grows the target from nothing.
class ScaleObject : public engine::Component {
public:
    bool scaleOnEnable = false;
    float duration = 1;
    engine::AnimationCurve scaleCurve;
    engine::Ref<engine::Transform> target;
    engine::Vector3 originalScale;
    bool autoStart = false;
    engine::Vector3 fromScale;
    engine::Vector3 toScale = engine::Vector3::one;

    static void Describe(engine::FieldList<ScaleObject>& f);
    void Awake() override;
    void OnEnable() override;
    void Update() override;

    // Stops any run of this component and starts a new one.
    void Scale(bool reverse);
    void Scale(engine::Vector3 from, engine::Vector3 to, bool reverse);

    // The scale at curve value c of a run between from and to.
    static engine::Vector3 ScaleAt(engine::Vector3 from, engine::Vector3 to, float c, bool reverse);

private:
    engine::Routine IE_Scale(bool reverse);
};

} // namespace quillory
