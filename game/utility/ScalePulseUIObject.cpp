/*
 * Blends the local scale between two bounds each frame, with a weight that Functions::PingPong01
 * takes from the summed frame time. Start records the scale that OnDisable restores, and OnDisable
 * also rewinds the sum, so the next enable begins a new pulse.
 */
#include "game/utility/ScalePulseUIObject.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/utility/Functions.h"

namespace quillory {

ENGINE_COMPONENT(ScalePulseUIObject);

void ScalePulseUIObject::Describe(engine::FieldList<ScalePulseUIObject>& f) {
    f.Field("scaleMin", &ScalePulseUIObject::scaleMin)
        .Field("scaleMax", &ScalePulseUIObject::scaleMax)
        .Field("pulseDuration", &ScalePulseUIObject::pulseDuration)
        .Field("minScaleFactor", &ScalePulseUIObject::minScaleFactor)
        .Field("maxScaleFactor", &ScalePulseUIObject::maxScaleFactor);
}

void ScalePulseUIObject::Start() {
    startScale = transform->localScale();
    started = true;
}

void ScalePulseUIObject::OnEnable() {
    minScaleFactor = 1.0f;
    maxScaleFactor = 1.0f;
}

void ScalePulseUIObject::OnDisable() {
    // OnDisable may come before Start; startScale would then still be its default of one and would
    // overwrite the object's own scale.
    if (started) {
        transform->SetLocalScale(startScale);
    }
    p = 0.0f;
    t = 0.0f;
}

void ScalePulseUIObject::Update() {
    t = Functions::PingPong01(p, pulseDuration);
    p += engine::Time::deltaTime;
    // Each bound has its own factor: scaleMax 1.2 with maxScaleFactor 1.5 gives high 1.8, and from
    // a low of 1 a t of 0.5 sets 1.4.
    const engine::Vector3 low = scaleMin * minScaleFactor;
    const engine::Vector3 high = scaleMax * maxScaleFactor;
    transform->SetLocalScale(low + (high - low) * t);
}

} // namespace quillory
