/*
 * Static front for scene handling: each call that needs an engine fetches the current World and
 * hands the work to it, keeping no scene state of its own. With no world, the calls return a
 * failed result, a finished operation with an error, an invalid Scene, false, zero or an empty
 * list, so callers need no check of their own first. Exists is the exception: it asks the file
 * system and works without an engine.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Paths.h"
#include "engine/core/detail/World.h"

#include <filesystem>

namespace engine {

Result<> SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    World* world = World::Current("SceneManager::LoadScene");
    return world ? world->LoadScene(name, mode) : Result<>::Fail("no engine is running");
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    World* world = World::Current("SceneManager::LoadSceneAsync");
    if (!world) {
        // Returns an operation already marked done, not null, so code that polls isDone ends at
        // once and finds the reason in error.
        auto failed = std::make_shared<AsyncOperation>();
        failed->error = "no engine is running";
        failed->isDone = true;
        return failed;
    }
    return world->LoadSceneAsync(name, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
    World* world = World::Current("SceneManager::UnloadSceneAsync");
    if (!world) {
        auto failed = std::make_shared<AsyncOperation>();
        failed->error = "no engine is running";
        failed->isDone = true;
        return failed;
    }
    return world->UnloadSceneAsync(name);
}

Scene SceneManager::CreateScene(std::string_view name) {
    World* world = World::Current("SceneManager::CreateScene");
    return world ? world->CreateScene(name) : Scene();
}

Scene SceneManager::GetActiveScene() {
    World* world = World::Current("SceneManager::GetActiveScene");
    return world ? Scene(world->ActiveSceneHandle()) : Scene();
}

bool SceneManager::SetActiveScene(Scene scene) {
    World* world = World::Current("SceneManager::SetActiveScene");
    return world && world->SetActiveScene(scene.handle());
}

Scene SceneManager::GetSceneByName(std::string_view name) {
    World* world = World::Current("SceneManager::GetSceneByName");
    SceneRecord* r = world ? world->FindSceneByName(name) : nullptr;
    return r ? Scene(r->handle) : Scene();
}

Scene SceneManager::GetSceneAt(int index) {
    World* world = World::Current("SceneManager::GetSceneAt");
    // The index is checked while still signed, since -1 cast to size_t would be a huge position.
    // It counts the scenes loaded now, so it is no lasting name for a scene; the handle is.
    if (!world || index < 0 || index >= static_cast<int>(world->LoadedScenes().size())) {
        return Scene();
    }
    return Scene(world->LoadedScenes()[static_cast<size_t>(index)].handle);
}

int SceneManager::sceneCount() {
    World* world = World::Current("SceneManager::sceneCount");
    return world ? static_cast<int>(world->LoadedScenes().size()) : 0;
}

std::vector<std::string> SceneManager::LoadedSceneNames() {
    std::vector<std::string> names;
    if (World* world = World::Current("SceneManager::LoadedSceneNames")) {
        for (const SceneRecord& s : world->LoadedScenes()) {
            names.push_back(s.name);
        }
    }
    return names;
}

bool SceneManager::Exists(std::string_view name) {
    // An empty name is turned down before a path is built from it. Below, a filesystem error reads
    // as false instead of throwing.
    if (name.empty()) {
        return false;
    }
    std::error_code ec;
    return std::filesystem::is_regular_file(Paths::SceneFile(name), ec);
}

} // namespace engine
