/*
 * Requests one additional scene at start-up, after checking that it exists.
 */
#include "game/utility/LoadLevelAdditive.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

namespace quillory {

ENGINE_COMPONENT(LoadLevelAdditive);

void LoadLevelAdditive::Describe(engine::FieldList<LoadLevelAdditive>& f) {
    f.Field("levelToLoad", &LoadLevelAdditive::levelToLoad);
}

void LoadLevelAdditive::Start() {
    // An unknown name is logged with the object's name, so the wrongly set up object can be found,
    // and no load is requested.
    if (!engine::SceneManager::Exists(levelToLoad)) {
        engine::Log::Error("LoadLevelAdditive on '{}': there is no scene \"{}\" to load", gameObject->name,
                           levelToLoad);
        return;
    }
    // Start does not wait for the load, so the new scene's objects cannot be relied on right after
    // it.
    engine::SceneManager::LoadSceneAsync(levelToLoad, engine::LoadSceneMode::Additive);
}

} // namespace quillory
