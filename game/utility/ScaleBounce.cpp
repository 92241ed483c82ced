/*
 * Moves a factor up and down between 1 and scaleMultiplier and applies it to a remembered base
 * scale. Update does nothing until StartUpdate has been called. With a multiplier of 2 and a speed
 * of 1, a full pulse takes about two seconds.
 */
#include "game/utility/ScaleBounce.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace quillory {

ENGINE_COMPONENT(ScaleBounce);

void ScaleBounce::Describe(engine::FieldList<ScaleBounce>& f) {
    f.Field("rectTransform", &ScaleBounce::rectTransform)
        .Field("scaleMultiplier", &ScaleBounce::scaleMultiplier)
        .Field("scaleSpeed", &ScaleBounce::scaleSpeed);
    f.Method("StartUpdate", &ScaleBounce::StartUpdate);
}

void ScaleBounce::Awake() {
    if (!rectTransform) {
        rectTransform = transform;
    }
    origScale = rectTransform->localScale();
}

void ScaleBounce::StartUpdate() {
    if (!rectTransform) {
        rectTransform = transform;
    }
    // Read again so that a scale changed since Awake becomes the base.
    origScale = rectTransform->localScale();
    shouldUpdate = true;
}

void ScaleBounce::Update() {
    engine::Transform* target = rectTransform.Get();
    if (!shouldUpdate || !target) {
        return;
    }
    // Applied before the step, so the first frame shows the base scale unchanged.
    target->SetLocalScale(origScale * actualScaleMultiplier);
    actualScaleMultiplier += engine::Time::deltaTime * scaleSpeed * direction;
    if (actualScaleMultiplier >= scaleMultiplier) {
        // Set exactly to the limit before turning, so the next step leads back inside instead of
        // turning again beyond it.
        actualScaleMultiplier = scaleMultiplier;
        direction = -direction;
    } else if (actualScaleMultiplier < 1) {
        actualScaleMultiplier = 1;
        direction = -direction;
    }
}

} // namespace quillory
