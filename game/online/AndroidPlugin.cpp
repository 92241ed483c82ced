#include "game/online/AndroidPlugin.h"

#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

#include <string>

namespace quillory {

ENGINE_COMPONENT(AndroidPlugin);

void AndroidPlugin::FailStartup(const std::string& error) {
    engine::Log::Error("AndroidPlugin: the scene Loader could not be loaded, so the game cannot start: {}",
                       error);
    startupFailed = true;
    engine::Application::Quit();
}

void AndroidPlugin::Awake() {
    startupFailed = false;
    auto loading = engine::SceneManager::LoadSceneAsync("Loader", engine::LoadSceneMode::Additive);
    if (!loading) {
        FailStartup("the load could not be started");
        return;
    }
    if (!loading->error.empty()) {
        FailStartup(loading->error);
        return;
    }
    loading->completed.Add([](engine::AsyncOperation& operation) {
        if (!operation.error.empty()) {
            FailStartup(operation.error);
        }
    });
}

} // namespace quillory
