/*
 * Registers the full league board row and lists its authored fields; the class has no behaviour
 * beyond that list.
 */
#include "game/menu/UiLeaderboardLine.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace quillory {

ENGINE_COMPONENT(UiLeaderboardLine);

void UiLeaderboardLine::Describe(engine::FieldList<UiLeaderboardLine>& f) {
    // The strings are the names that authored data uses for these fields, so a renamed member
    // should keep its string unless the data changes with it. The header's list of authored fields
    // names the same twelve.
    f.Field("rank", &UiLeaderboardLine::rank)
        .Field("carImage", &UiLeaderboardLine::carImage)
        .Field("name", &UiLeaderboardLine::name)
        .Field("cupsText", &UiLeaderboardLine::cupsText)
        .Field("rankMovePositive", &UiLeaderboardLine::rankMovePositive)
        .Field("rankMoveNegative", &UiLeaderboardLine::rankMoveNegative)
        .Field("rankMovePositiveValue", &UiLeaderboardLine::rankMovePositiveValue)
        .Field("rankMoveNegativeValue", &UiLeaderboardLine::rankMoveNegativeValue)
        .Field("background", &UiLeaderboardLine::background)
        .Field("crownSprite", &UiLeaderboardLine::crownSprite)
        .Field("colorMyName", &UiLeaderboardLine::colorMyName)
        .Field("crowns", &UiLeaderboardLine::crowns);
}

} // namespace quillory
