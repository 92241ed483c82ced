/*
 * Answers questions about a scene from its integer handle alone. Each query looks the record up
 * again through the current engine, so a Scene stays cheap to copy and gives empty, zero or false
 * once its record is gone.
 */
#include "engine/core/Scene.h"

#include "engine/core/Engine.h"
#include "engine/core/detail/World.h"

namespace engine {

namespace {

// Handle 0 means no scene and is refused before any lookup.
SceneRecord* RecordOf(int handle) {
    Engine* engine = Engine::Current();
    return engine && handle != 0 ? engine->world().FindScene(handle) : nullptr;
}

} // namespace

bool Scene::IsValid() const {
    return id != 0;
}

bool Scene::isLoaded() const {
    return RecordOf(id) != nullptr;
}

bool Scene::isWaking() const {
    SceneRecord* r = RecordOf(id);
    return r && r->waking;
}

std::string Scene::name() const {
    SceneRecord* r = RecordOf(id);
    return r ? r->name : std::string();
}

std::string Scene::path() const {
    SceneRecord* r = RecordOf(id);
    return r ? r->path : std::string();
}

int Scene::rootCount() const {
    SceneRecord* r = RecordOf(id);
    return r ? static_cast<int>(r->roots.size()) : 0;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    SceneRecord* r = RecordOf(id);
    return r ? r->roots : std::vector<GameObject*>{};
}

} // namespace engine
