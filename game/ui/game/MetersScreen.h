#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/CanvasGroup.h"

namespace quillory {

class GUIGame;

// The first screen after a round, over the backdrop: the round's photo is kept, the round cleans
// up, and the panel's UiScreenMeters takes over until its OK leads on to the after screen.
class MetersScreen {
public:
    explicit MetersScreen(GUIGame& host) : host(host) {}

    engine::Ref<engine::ui::CanvasGroup> metersScreen;

    static void Describe(engine::FieldList<MetersScreen>& f);

    // The second half of a switch to the meters screen.
    engine::Routine Show(float fadeOutTime, float fadeInTime);
    // The last switch found no UiScreenMeters on the panel, so the after screen follows at once.
    bool skipped() const { return mSkipped; }

private:
    GUIGame& host;
    bool mSkipped = false;
};

} // namespace quillory
