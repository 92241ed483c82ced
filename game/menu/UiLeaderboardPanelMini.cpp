/*
 * Registers the mini board panel and lists the fields that UiLeaderboardControllerMini works on.
 */
#include "game/menu/UiLeaderboardPanelMini.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/menu/UiLeaderboardLineMini.h"

namespace quillory {

ENGINE_COMPONENT(UiLeaderboardPanelMini);

void UiLeaderboardPanelMini::Describe(engine::FieldList<UiLeaderboardPanelMini>& f) {
    // The order of leaderboardLines matters: list entry 0 goes to row 0, and FillPanel writes no
    // row past the third.
    f.Field("leaderboardLines", &UiLeaderboardPanelMini::leaderboardLines)
        .Field("leaderboardLineMyPosition", &UiLeaderboardPanelMini::leaderboardLineMyPosition)
        .Field("loading", &UiLeaderboardPanelMini::loading)
        .Field("timeText", &UiLeaderboardPanelMini::timeText);
}

} // namespace quillory
