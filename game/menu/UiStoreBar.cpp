#include "game/menu/UiStoreBar.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace quillory {

ENGINE_COMPONENT(UiStoreBar);

void UiStoreBar::Describe(engine::FieldList<UiStoreBar>&) {}

bool UiStoreBar::visibility() const {
    return gameObject->activeSelf();
}

void UiStoreBar::SetVisibility(bool visible) {
    gameObject->SetActive(visible);
}

} // namespace quillory
