#pragma once

#include "engine/core/Ref.h"
#include "game/core/IGameController.h"
#include "game/core/Singleton.h"

namespace quillory {

// Where gameplay finds the current round controller: the IGameController on the object tagged
// "GameController". Taken when the manager wakes, and looked up again while there is none.
class GameControllerManager : public Singleton<GameControllerManager> {
public:
    void Awake() override;

    IGameController* GameController();
    bool IsMultiplayer();

    // The controller of the running round through the scene's manager; nullptr without either.
    static IGameController* Current();

private:
    void TakeController();

    IGameController* gameController = nullptr;
    // The controller's own component: the pointer above is used only while it lives.
    engine::Ref<engine::Component> controllerComponent;
};

} // namespace quillory
