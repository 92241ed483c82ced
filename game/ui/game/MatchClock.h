#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

#include <string>

namespace quillory {

class HudNumberTexts;

// The match clock of a team HUD ("m:ss") and the shared countdown text, which shows the last five
// seconds in red. Shared by the local and the online team HUD.
class MatchClock {
public:
    engine::Ref<engine::ui::Text> gameTimerText;
    engine::Ref<engine::ui::Text> countdownText;
    // Drawn under the countdown, a little down and to the right, so its words read over any
    // colour of the city (the red last seconds over the colour team's pink); optional.
    engine::Ref<engine::ui::Text> countdownShadow;

    MatchClock() { clockText.reserve(16); }

    static void Describe(engine::FieldList<MatchClock>& f);

    // Whole seconds left; a negative time shows as 0:00.
    void Show(int time, const HudNumberTexts& texts);
    // The shadow takes the countdown's words, size and visibility; after every writer's frame.
    void MirrorShadow();

private:
    // Composed in place: a running frame builds no new text.
    std::string clockText;
};

} // namespace quillory
