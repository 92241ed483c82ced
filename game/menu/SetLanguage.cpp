/*
 * Applies the authored language when the button's bound method runs, and logs a warning with the
 * language's name if the localization table refuses it, leaving a trace of a mistyped value.
 */
#include "game/menu/SetLanguage.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/text/Localization.h"

namespace quillory {

ENGINE_COMPONENT(SetLanguage);

void SetLanguage::Describe(engine::FieldList<SetLanguage>& f) {
    f.Field("Language", &SetLanguage::Language);
    f.Method("ApplyLanguage", &SetLanguage::ApplyLanguage);
}

void SetLanguage::ApplyLanguage() {
    if (!engine::Localization::SetCurrentLanguage(Language)) {
        engine::Log::Warning("SetLanguage: the terms table has no language \"{}\"", Language);
    }
}

} // namespace quillory
