/*
 * Registers the local-play hub component and describes nothing beyond its base screen's fields.
 */
#include "game/menu/UiScreenMpLocal.h"

#include "engine/core/ComponentRegistry.h"

namespace quillory {

ENGINE_COMPONENT(UiScreenMpLocal);

void UiScreenMpLocal::Describe(engine::FieldList<UiScreenMpLocal>& f) {
    f.Base<UiScreenMpMain>();
}

} // namespace quillory
