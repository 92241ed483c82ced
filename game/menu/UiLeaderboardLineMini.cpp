/*
 * Registers the mini board line and lists its authored fields; UiLeaderboardControllerMini writes
 * the contents from outside.
 */
#include "game/menu/UiLeaderboardLineMini.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace quillory {

ENGINE_COMPONENT(UiLeaderboardLineMini);

void UiLeaderboardLineMini::Describe(engine::FieldList<UiLeaderboardLineMini>& f) {
    // The order inside crownSprites matters: SetCrown takes index 0 for crown type 1 and index 2
    // for type 3.
    f.Field("position", &UiLeaderboardLineMini::position)
        .Field("icon", &UiLeaderboardLineMini::icon)
        .Field("name", &UiLeaderboardLineMini::name)
        .Field("cupsText", &UiLeaderboardLineMini::cupsText)
        .Field("colorMyName", &UiLeaderboardLineMini::colorMyName)
        .Field("crownImage", &UiLeaderboardLineMini::crownImage)
        .Field("crownSprites", &UiLeaderboardLineMini::crownSprites);
}

} // namespace quillory
