/*
 * Registers the label component and exposes its _text reference as a field, with no per-frame
 * work.
 */
#include "game/utility/VersionText.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Text.h"

namespace quillory {

ENGINE_COMPONENT(VersionText);

void VersionText::Describe(engine::FieldList<VersionText>& f) {
    f.Field("_text", &VersionText::_text);
}

} // namespace quillory
