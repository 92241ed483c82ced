/*
 * Finds the round controller by tag and keeps it as a pair: the interface pointer to call and a
 * component reference that tells whether it still lives.
 */
#include "game/core/GameControllerManager.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace quillory {

ENGINE_COMPONENT(GameControllerManager);

void GameControllerManager::Awake() {
    TakeController();
}

void GameControllerManager::TakeController() {
    // Both are cleared first, so a failed search leaves no stale pointer behind.
    gameController = nullptr;
    controllerComponent = nullptr;
    engine::GameObject* holder = engine::GameObject::FindWithTag("GameController");
    if (!holder) {
        return;
    }
    if (IGameController* found = holder->GetComponent<IGameController>()) {
        gameController = found;
        // IGameController is no Component itself, so a cross-cast reaches the object's component
        // side, which the Ref can track.
        controllerComponent = dynamic_cast<engine::Component*>(found);
    }
}

IGameController* GameControllerManager::GameController() {
    if (!controllerComponent.Get()) {
        TakeController();
    }
    // Checked again because the search may have found nothing.
    return controllerComponent.Get() ? gameController : nullptr;
}

bool GameControllerManager::IsMultiplayer() {
    IGameController* controller = GameController();
    return controller && controller->IsMultiplayer();
}

IGameController* GameControllerManager::Current() {
    GameControllerManager* manager = Instance();
    return manager ? manager->GameController() : nullptr;
}

} // namespace quillory
