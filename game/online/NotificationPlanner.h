#pragma once

#include "engine/core/Component.h"

namespace quillory {

class GameSettings;

// Schedules the local notifications whenever the settings hub says they are due (the game goes to
// the background). Lives for the run on the start-up scene's object.
class NotificationPlanner : public engine::Component {
public:
    void OnEnable() override;
    void OnDisable() override;

    // Replaces whatever was scheduled with the player's state as it is now.
    static void SetNotifications(GameSettings& hub);

private:
    int subscription = 0;
};

} // namespace quillory
