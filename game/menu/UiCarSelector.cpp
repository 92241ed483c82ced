#include "game/menu/UiCarSelector.h"

#include "engine/core/ComponentRegistry.h"

namespace quillory {

ENGINE_COMPONENT(UiCarSelector);

void UiCarSelector::InitAsSelector(int car, int skin, const std::string& name, int player) {
    carIndex = car;
    skinIndex = skin;
    nickname = name;
    playerId = player;
    ++initCount;
}

} // namespace quillory
