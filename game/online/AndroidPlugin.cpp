#include "game/online/AndroidPlugin.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

namespace quillory {

ENGINE_COMPONENT(AndroidPlugin);

void AndroidPlugin::Awake() {
    auto loading = engine::SceneManager::LoadSceneAsync("Loader", engine::LoadSceneMode::Additive);
    if (loading && !loading->error.empty()) {
        engine::Log::Error("AndroidPlugin: the scene Loader could not be loaded: {}", loading->error);
    }
}

} // namespace quillory
