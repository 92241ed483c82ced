/*
 * Reads and writes the tutorial state kept in the GameSettings save record; without a GameSettings
 * instance, reads give GoToGame and writes are dropped.
 */
#include "game/settings/Tutorial.h"

#include "engine/core/ComponentRegistry.h"
#include "game/settings/GameSettings.h"

namespace quillory {

ENGINE_COMPONENT(Tutorial);

TutorialState Tutorial::State() const {
    GameSettings* hub = GameSettings::Instance();
    return hub ? hub->data.tutorial.state : TutorialState::GoToGame;
}

void Tutorial::SetState(TutorialState state) {
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->data.tutorial.state = state;
    }
}

} // namespace quillory
