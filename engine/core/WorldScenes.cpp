/*
 * Keeps the list of loaded scenes and carries out loads and unloads. A load has two halves: Stage
 * parses the scene's JSON into objects outside the world, and Activate gives them a record and
 * brings them in. LoadScene stages at once and, during a frame, leaves the second half to
 * ApplyPendingSwitches; async requests wait in a queue of their own, which StepAsyncOperations
 * works through from the front. Unloads end in UnloadRecord, which destroys the roots before it
 * drops the record.
 */
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/SceneLoader.h"
#include "engine/core/detail/World.h"

#include <nlohmann/json.hpp>

namespace engine {

// The keep-alive scene is held outside the scenes vector, so it is compared separately. Adding or
// removing a scene can invalidate the pointer; keep the handle instead.
SceneRecord* World::FindScene(int handle) {
    if (handle == keepAliveScene.handle) {
        return &keepAliveScene;
    }
    for (SceneRecord& s : scenes) {
        if (s.handle == handle) {
            return &s;
        }
    }
    return nullptr;
}

// Names need not be unique, since the same scene can be loaded twice; the oldest record wins.
SceneRecord* World::FindSceneByName(std::string_view name) {
    for (SceneRecord& s : scenes) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

std::vector<GameObject*>* World::RootsOf(int handle) {
    SceneRecord* s = FindScene(handle);
    return s ? &s->roots : nullptr;
}

bool World::SetActiveScene(int handle) {
    if (handle == keepAliveScene.handle || !FindScene(handle)) {
        return false;
    }
    // The field changes before the event, so handlers already see the new active scene. Asking for
    // the scene that is already active succeeds without an event.
    if (handle != activeScene) {
        Scene previous(activeScene);
        activeScene = handle;
        SceneManager::activeSceneChanged.Invoke(previous, Scene(handle));
    }
    return true;
}

Scene World::CreateScene(std::string_view name) {
    SceneRecord s;
    s.handle = nextSceneHandle++;
    s.name = std::string(name);
    scenes.push_back(s);
    return Scene(s.handle);
}

// Only relabels the hierarchy; the roots lists are left to the caller, as in KeepAlive.
void World::MoveToScene(GameObject* root, int handle) {
    for (GameObject* g : Hierarchy(root)) {
        g->sceneHandle = handle;
    }
    root->keepAlive = handle == keepAliveScene.handle;
}

void World::KeepAlive(GameObject* go) {
    if (go->transform->parent()) {
        Log::Warning("DontDestroyOnLoad only works for root objects (\"{}\" has a parent)", go->name);
        return;
    }
    if (go->keepAlive || go->destroying) {
        return;
    }
    // Must come before MoveToScene, which overwrites the sceneHandle that leads to the old list.
    if (auto* roots = RootsOf(go->sceneHandle)) {
        std::erase(*roots, go);
    }
    keepAliveScene.roots.push_back(go);
    MoveToScene(go, keepAliveScene.handle);
}

Result<> World::Stage(std::string_view name, Staging& staging) {
    std::string label = "scenes/" + std::string(name) + ".json";
    if (name.empty()) {
        return Result<>::Fail(label + ": no scene name given");
    }
    nlohmann::json doc;
    Result<> read = SceneLoader::ReadFile(Paths::SceneFile(name), label, doc);
    if (!read) {
        return read;
    }
    return SceneLoader::Build(*this, doc, label, staging, false);
}

Result<> World::LoadScene(std::string_view name, LoadSceneMode mode) {
    auto staging = std::make_shared<Staging>();
    // Staging first means that a missing or broken file fails here, with the loaded scenes
    // untouched.
    Result<> result = Stage(name, *staging);
    if (!result) {
        Log::Error("{}", result.error());
        return result;
    }
    PendingSwitch pending{std::string(name), mode, staging, nullptr};
    if (inFrame) {
        switches.push_back(std::move(pending));
    } else {
        Activate(pending, false);
    }
    return result;
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    auto operation = std::make_shared<AsyncOperation>();
    asyncOperations.push_back(PendingSwitch{std::string(name), mode, nullptr, operation});
    return operation;
}

std::shared_ptr<AsyncOperation> World::UnloadSceneAsync(std::string_view name) {
    auto operation = std::make_shared<AsyncOperation>();
    if (!FindSceneByName(name)) {
        operation->error = "no loaded scene named \"" + std::string(name) + "\"";
        Log::Error("UnloadSceneAsync: {}", operation->error);
        operation->isDone = true;
        return operation;
    }
    PendingSwitch pending{std::string(name), LoadSceneMode::Additive, nullptr, operation};
    pending.unload = true;
    asyncOperations.push_back(std::move(pending));
    return operation;
}

void World::StepAsyncOperations() {
    if (asyncOperations.empty()) {
        return;
    }
    // Points into the vector, which callbacks may reallocate by queuing more operations, so each
    // branch that finishes an operation moves the entry out and erases it first.
    PendingSwitch& head = asyncOperations.front();
    auto finish = [](AsyncOperation& op) {
        op.isDone = true;
        op.progress = 1.0f;
        op.completed.Invoke(op);
    };
    if (head.unload) {
        PendingSwitch pending = std::move(head);
        asyncOperations.erase(asyncOperations.begin());
        // Looked up again because the scene may have gone since the request; the operation
        // completes either way.
        if (SceneRecord* s = FindSceneByName(pending.name)) {
            UnloadRecord(s->handle);
        }
        finish(*pending.operation);
        return;
    }
    // The first step only stages and stops at 0.9, so activation comes in the next call at the
    // earliest.
    if (head.stage == 0) {
        auto staging = std::make_shared<Staging>();
        Result<> result = Stage(head.name, *staging);
        if (!result) {
            Log::Error("{}", result.error());
            PendingSwitch failed = std::move(head);
            asyncOperations.erase(asyncOperations.begin());
            failed.operation->error = result.error();
            finish(*failed.operation);
            return;
        }
        head.staging = staging;
        head.stage = 1;
        head.operation->progress = 0.9f;
        return;
    }
    // While activation is not allowed, the entry stays at the front and holds back everything
    // queued behind it.
    if (head.operation->allowSceneActivation) {
        PendingSwitch pending = std::move(head);
        asyncOperations.erase(asyncOperations.begin());
        Activate(pending, true);
    }
}

void World::ApplyPendingSwitches() {
    // Taking the list first keeps switches queued by callbacks during Activate out of this loop;
    // they wait for the next call.
    auto pending = std::move(switches);
    switches.clear();
    for (auto& p : pending) {
        Activate(p, true);
    }
}

void World::UnloadRecord(int handle) {
    // Finds the roots by handle at each call and returns a copy, which stays valid when destroys
    // change the record's own list.
    DestroyRootsNow([this, handle] {
        const std::vector<GameObject*>* roots = RootsOf(handle);
        return roots ? *roots : std::vector<GameObject*>();
    });
    std::erase_if(scenes, [handle](const SceneRecord& s) { return s.handle == handle; });
    // With scenes 1 and 2 loaded and 2 active, unloading 1 leaves 2 active, and unloading 2 then
    // sets 0, a handle no created scene gets.
    if (activeScene == handle) {
        activeScene = scenes.empty() ? 0 : scenes.front().handle;
    }
    SceneManager::sceneUnloaded.Invoke(Scene(handle));
}

void World::Activate(PendingSwitch& pending, bool fromFrameLoop) {
    if (pending.mode == LoadSceneMode::Single) {
        // UnloadRecord erases from scenes, so the loop needs its own list of handles. The
        // keep-alive scene is not among them and survives.
        std::vector<int> handles;
        for (const SceneRecord& s : scenes) {
            handles.push_back(s.handle);
        }
        for (int h : handles) {
            UnloadRecord(h);
        }
        // The old scenes' memory goes before the new scene's loaded handlers (a navigation mesh
        // build among them) need theirs.
        if (fromFrameLoop) {
            FreeGraveyard();
        }
    }
    SceneRecord record;
    record.handle = nextSceneHandle++;
    record.name = pending.name;
    record.path = "scenes/" + pending.name + ".json";
    scenes.push_back(record);
    if (pending.mode == LoadSceneMode::Single || !FindScene(activeScene)) {
        Scene previous(activeScene);
        activeScene = record.handle;
        SceneManager::activeSceneChanged.Invoke(previous, Scene(record.handle));
    }
    // Objects made while the old scenes went away land in the new scene rather than nowhere.
    scenes.back().waking = true;
    Adopt(*pending.staging, record.handle, nullptr, nullptr, nullptr);
    // Awake code may have added or removed scenes, so the record is found afresh by its handle.
    if (SceneRecord* loaded = FindScene(record.handle)) {
        loaded->waking = false;
    }
    SceneManager::sceneLoaded.Invoke(Scene(record.handle), pending.mode);
    if (pending.operation) {
        pending.operation->isDone = true;
        pending.operation->progress = 1.0f;
        pending.operation->completed.Invoke(*pending.operation);
    }
}

} // namespace engine
