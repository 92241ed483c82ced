#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Toggle.h"

#include <vector>

namespace quillory {

// The HUDs' screen fade: every group starts at `from`; `immediate` switches the objects to `active`
// at once, else at the end; the alpha reaches `to` over `duration` seconds (at once when 0); then,
// with `deactivateAtEnd`, the objects are switched off.
engine::Routine FadeCanvasGroups(std::vector<engine::Ref<engine::ui::CanvasGroup>> groups, float from,
                                 float to, float duration, bool active, bool immediate, bool deactivateAtEnd);

enum class AudioOption { Sound, Music };

// A pause screen's sound or music toggle: the record takes the toggle's state and the options apply.
void ApplyAudioToggle(AudioOption option, const engine::ui::Toggle* toggle);

} // namespace quillory
