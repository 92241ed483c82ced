/*
 * Registers the component and exposes its two scale factors under their member names; no pulsing
 * happens here.
 */
#include "game/ui/ScalePulseUIObject.h"

#include "engine/core/ComponentRegistry.h"

namespace quillory {

ENGINE_COMPONENT(ScalePulseUIObject);

void ScalePulseUIObject::Describe(engine::FieldList<ScalePulseUIObject>& f) {
    f.Field("minScaleFactor", &ScalePulseUIObject::minScaleFactor)
        .Field("maxScaleFactor", &ScalePulseUIObject::maxScaleFactor);
}

} // namespace quillory
