/*
 * Sets the local scale of the authored target, or of the component's own transform when none is
 * set, to the requested end value in one call.
 */
#include "game/fx/ScaleObject.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"

namespace quillory {

ENGINE_COMPONENT(ScaleObject);

void ScaleObject::Describe(engine::FieldList<ScaleObject>& f) {
    f.Field("target", &ScaleObject::target);
}

void ScaleObject::Awake() {
    if (!target) {
        target = transform;
    }
}

void ScaleObject::Scale(engine::Vector3 from, engine::Vector3 to, bool reverse) {
    (void)reverse;
    fromScale = from;
    toScale = to;
    // Falls back again here, as target can still be empty before Awake has run.
    if (engine::Transform* t = target.Get() ? target.Get() : transform) {
        t->SetLocalScale(to);
    }
}

} // namespace quillory
