#pragma once

// The engine's object world: live objects, scenes, the life cycle, destroys and templates.
// Internal to engine/core; game code goes through GameObject, Object and SceneManager. Written in
// parts: World.cpp (objects, life cycle, messages), WorldScenes.cpp, WorldTemplates.cpp and
// WorldDestroys.cpp.

#include "engine/core/AsyncOperation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Result.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TransformChanges.h"
#include "engine/core/detail/ComponentPhaseLists.h"

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Engine;

struct SceneRecord {
    int handle = 0;
    std::string name;
    std::string path;
    std::vector<GameObject*> roots;
    // Its objects are getting Awake and OnEnable as it loads; sceneLoaded has not been raised yet.
    bool waking = false;
};

// Objects a loader built that are not part of the world yet: no callbacks ran, nothing finds them.
struct Staging {
    std::vector<std::unique_ptr<GameObject>> objects;
    std::vector<GameObject*> roots;
};

class World {
public:
    explicit World(Engine& engine);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The current engine's world; logs and returns nullptr when there is no engine.
    static World* Current(const char* caller);

    Engine& engine() { return owner; }
    int NextInstanceId() { return ++instanceCounter; }

    // Objects.
    GameObject* Create(std::string_view name);
    std::unique_ptr<GameObject> NewStaged(std::string name);
    // Moves staged objects into the world under parent (or as roots of the scene), then runs
    // Awake/OnEnable in creation order.
    std::vector<GameObject*> Adopt(Staging& staging, int sceneHandle, Transform* parent,
                                   const Vector3* position = nullptr, const Quaternion* rotation = nullptr);
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects; }
    void ForEachComponent(bool includeInactive, const std::function<bool(Component*)>& visit) const;
    GameObject* FindByName(std::string_view nameOrPath) const;

    // Rises whenever an object or component may have become findable, in any world.
    static uint64_t FindGeneration();

    // Life cycle.
    // A component joins the frame phases when it enters the world and leaves them when destroyed.
    void Enter(Component* component);
    void RefreshHierarchy(GameObject* root);
    void RefreshComponent(Component* component);
    void FlushStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void SendToAll(const char* hook, const std::function<void(Component*)>& call, bool activeOnly);
    // Calls a hook of game code; an exception is logged and the frame goes on.
    void Call(Component* component, const char* hook, const std::function<void()>& call);

    // Destroys.
    void Destroy(Object* object, float delaySeconds);
    void DestroyImmediate(Object* object);
    void ProcessDestroys();
    // Releases the memory of destroyed objects; only where no game code is on the stack.
    void FreeGraveyard();
    void Shutdown();

    // Scenes.
    SceneRecord* FindScene(int handle);
    SceneRecord* FindSceneByName(std::string_view name);
    const std::vector<SceneRecord>& LoadedScenes() const { return scenes; }
    int ActiveSceneHandle() const { return activeScene; }
    bool SetActiveScene(int handle);
    int KeepAliveHandle() const { return keepAliveScene.handle; }
    std::vector<GameObject*>* RootsOf(int handle);
    Scene CreateScene(std::string_view name);
    void MoveToScene(GameObject* root, int handle);
    void KeepAlive(GameObject* object);

    Result<> LoadScene(std::string_view name, LoadSceneMode mode);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
    // Async steps at the start of a frame; switches asked for during a frame at its end.
    void StepAsyncOperations();
    void ApplyPendingSwitches();

    // Templates and clones.
    GameObject* Instantiate(std::string_view templateName, Transform* parent, const Vector3* position,
                            const Quaternion* rotation);
    GameObject* Clone(const GameObject* original, Transform* parent, const Vector3* position,
                      const Quaternion* rotation);
    const nlohmann::json* TemplateJson(std::string_view name, std::string& error);

    // Messages.
    bool Deliver(GameObject* target, std::string_view method, const MessageArg& arg);

    bool inFrame = false;
    TransformChanges transformChanges;

private:
    struct PendingDestroy {
        Object* object;
        std::shared_ptr<ObjectLife> life;
        double due;
    };
    struct PendingSwitch {
        std::string name;
        LoadSceneMode mode;
        std::shared_ptr<Staging> staging;
        std::shared_ptr<AsyncOperation> operation;
        bool unload = false;
        int stage = 0;
    };

    // The object and everything below it, parents first.
    static std::vector<GameObject*> Hierarchy(GameObject* root);
    // The object's components as they stand now, so hooks may add or remove some meanwhile.
    static std::vector<Component*> ComponentsOf(const GameObject* object);

    void RunPhase(ComponentPhase phase, const char* hook, void (Component::*method)());
    void Leave(Component* component);
    void DestroyObjectNow(GameObject* object);
    void DestroyComponentNow(Component* component);
    void Release(const std::vector<GameObject*>& dead);
    // Destroys every root of a scene (or of all) in one go: the dead leave the object list in one
    // pass at the end instead of one pass per root, which made unloading many roots quadratic.
    void DestroyRootsNow(const std::function<std::vector<GameObject*>()>& roots);
    // fromFrameLoop: called by the frame loop itself, with no game code on the stack, so the old
    // scenes' objects can be freed before the new scene comes in.
    void Activate(PendingSwitch& pending, bool fromFrameLoop);
    void UnloadRecord(int handle);
    Result<> Stage(std::string_view name, Staging& staging);
    void MarkForDestroy(Object* object);

    Engine& owner;
    int instanceCounter = 0;
    uint64_t objectOrder = 0;
    std::vector<std::unique_ptr<GameObject>> objects;
    ComponentPhaseLists phases;
    std::vector<std::unique_ptr<GameObject>> graveyard;
    // While DestroyRootsNow runs, the objects to release, held for its one pass.
    bool batchingReleases = false;
    std::vector<GameObject*> batchedReleases;
    std::vector<std::unique_ptr<Component>> componentGraveyard;
    std::vector<Ref<Component>> startQueue;
    std::vector<PendingDestroy> pendingDestroys;
    std::vector<SceneRecord> scenes;
    SceneRecord keepAliveScene;
    int activeScene = 0;
    int nextSceneHandle = 1;
    std::vector<PendingSwitch> switches;
    std::vector<PendingSwitch> asyncOperations;
    std::map<std::string, std::shared_ptr<nlohmann::json>, std::less<>> templateCache;
};

} // namespace engine
