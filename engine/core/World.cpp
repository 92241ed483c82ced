/*
 * Owns the game objects, brings them into scenes and drives the hooks of their components. Objects
 * come in singly through Create or as a staged batch through Adopt, which enters their components
 * in the phase lists before any hook runs. RefreshComponent then decides on Awake, OnEnable and
 * OnDisable and queues Start; FlushStarts works off that queue, and RunPhase calls only components
 * that have started. Hooks may change the world while they run, so the loops that call them use
 * copied lists or indexes, set flags before a call and test them again afterwards.
 */
#include "engine/core/detail/World.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/RoutineScheduler.h"

#include <algorithm>
#include <exception>

namespace engine {

namespace {

// Parents come before their children, so hooks run over this list reach a parent first.
void CollectHierarchy(GameObject* root, std::vector<GameObject*>& out) {
    out.push_back(root);
    for (Transform* child : *root->transform) {
        CollectHierarchy(child->gameObject, out);
    }
}

// Shared by all worlds in the process. It only counts up, so someone who keeps a search result can
// compare numbers to see whether it may be out of date.
uint64_t findGeneration = 1;

void Findable() {
    ++findGeneration;
}

} // namespace

// Returns a copy, so hooks may move or destroy objects while a caller walks it. Objects destroyed
// meanwhile stay in memory until FreeGraveyard, but the caller has to check their flags.
std::vector<GameObject*> World::Hierarchy(GameObject* root) {
    std::vector<GameObject*> out;
    CollectHierarchy(root, out);
    return out;
}

// A copy for the same reason: a hook that adds or removes components would otherwise disturb the
// list being walked.
std::vector<Component*> World::ComponentsOf(const GameObject* go) {
    std::vector<Component*> out;
    out.reserve(go->ComponentCount());
    for (size_t i = 0; i < go->ComponentCount(); ++i) {
        out.push_back(go->GetComponentAtIndex(i));
    }
    return out;
}

uint64_t World::FindGeneration() {
    return findGeneration;
}

World::World(Engine& engine) : owner(engine) {
    Findable();
    // This scene has a handle of its own but isn't in the scenes list, so code that goes through
    // all roots has to visit it separately.
    keepAliveScene.handle = nextSceneHandle++;
    keepAliveScene.name = "DontDestroyOnLoad";
    // There is always a scene for objects made in code to live in.
    SceneRecord first;
    first.handle = nextSceneHandle++;
    first.name = "Untitled";
    scenes.push_back(first);
    activeScene = first.handle;
}

World::~World() {
    Shutdown();
}

// Returns null, after logging an error with the caller's name, when no engine is running; callers
// must test for it.
World* World::Current(const char* caller) {
    Engine* engine = Engine::Current();
    if (!engine) {
        Log::Error("{}: no engine is running", caller);
        return nullptr;
    }
    return &engine->world();
}

// An exception ends here with a log entry, so one failing component doesn't keep the hooks of the
// others from running.
void World::Call(Component* component, const char* hook, const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        Log::Error("{} of \"{}\" threw: {}", hook, component->gameObject ? component->gameObject->name : "",
                   e.what());
    } catch (...) {
        Log::Error("{} of \"{}\" threw", hook, component->gameObject ? component->gameObject->name : "");
    }
}

// --- Objects ---

GameObject* World::Create(std::string_view name) {
    // The active scene may be gone by now. RootsOf is dereferenced below without a test, so a
    // scene has to exist first.
    if (!FindScene(activeScene)) {
        activeScene = CreateScene("Untitled").handle();
    }
    auto go = std::unique_ptr<GameObject>(new GameObject(owner, std::string(name)));
    GameObject* raw = go.get();
    raw->sceneHandle = activeScene;
    raw->worldOrder = ++objectOrder;
    raw->transform->changes = &transformChanges;
    objects.push_back(std::move(go));
    Findable();
    RootsOf(activeScene)->push_back(raw);
    return raw;
}

// While staging is set, Enter and RefreshComponent ignore the object's components, so no hook runs
// on a half-built object. Adopt clears the flag.
std::unique_ptr<GameObject> World::NewStaged(std::string name) {
    auto go = std::unique_ptr<GameObject>(new GameObject(owner, std::move(name)));
    go->staging = true;
    return go;
}

// Works in passes over the whole batch: take ownership, enter the components, place the roots, and
// only then refresh. An Awake can therefore look at any other object of the batch and find it in
// its final place.
std::vector<GameObject*> World::Adopt(Staging& staging, int sceneHandle, Transform* parent,
                                      const Vector3* position, const Quaternion* rotation) {
    // A parent that is being destroyed would take the new objects with it, so they become roots
    // instead.
    if (parent && (parent->gameObject->destroyed || parent->gameObject->destroying)) {
        parent = nullptr;
    }
    // A scene that no longer exists is replaced by the active one, or by a new one if that is gone
    // too.
    if (!parent && !RootsOf(sceneHandle)) {
        sceneHandle = FindScene(activeScene) ? activeScene : CreateScene("Untitled").handle();
    }
    std::vector<GameObject*> adopted;
    adopted.reserve(staging.objects.size());
    for (auto& go : staging.objects) {
        go->staging = false;
        go->sceneHandle = sceneHandle;
        go->transform->changes = &transformChanges;
        go->worldOrder = ++objectOrder;
        // The raw pointer has to be taken before the next line moves the ownership away.
        adopted.push_back(go.get());
        objects.push_back(std::move(go));
    }
    staging.objects.clear();
    Findable();
    // Every adopted component has its place in the phases before any of them wakes.
    for (GameObject* go : adopted) {
        for (size_t i = 0; i < go->ComponentCount(); ++i) {
            Enter(go->GetComponentAtIndex(i));
        }
    }
    for (GameObject* root : staging.roots) {
        if (parent) {
            root->transform->Attach(parent, parent->childCount());
            // The flag is only used for roots here; under a parent the object no longer asks to be
            // kept by itself.
            root->keepAlive = false;
        } else if (root->keepAlive) {
            for (GameObject* g : Hierarchy(root)) {
                g->sceneHandle = keepAliveScene.handle;
            }
            keepAliveScene.roots.push_back(root);
        } else {
            RootsOf(sceneHandle)->push_back(root);
        }
        // Null leaves the position or rotation the staged root came with. Both are set after
        // attaching, and before any Awake can read them.
        if (position) {
            root->transform->SetPosition(*position);
        }
        if (rotation) {
            root->transform->SetRotation(*rotation);
        }
    }
    staging.roots.clear();
    for (GameObject* go : adopted) {
        // A hook of an earlier object may have destroyed this one. It still stays in the returned
        // list, so callers should check.
        if (go->destroyed) {
            continue;
        }
        for (Component* c : ComponentsOf(go)) {
            RefreshComponent(c);
        }
    }
    return adopted;
}

// Returning false from visit ends the walk. It runs over the live lists, so visit must not create
// or destroy objects or components. Transforms are visited too.
void World::ForEachComponent(bool includeInactive, const std::function<bool(Component*)>& visit) const {
    for (const auto& up : objects) {
        const GameObject* go = up.get();
        if (go->destroyed || go->markedForDestroy || (!includeInactive && !go->activeInHierarchy())) {
            continue;
        }
        for (size_t i = 0; i < go->components.size(); ++i) {
            Component* c = go->components[i].get();
            if (c->destroyed || c->markedForDestroy) {
                continue;
            }
            if (!visit(c)) {
                return;
            }
        }
    }
}

// A name with a slash is a path from a root: "/Enemies/Boss" looks for the root "Enemies" and then
// "Boss" below it, while "/Boss" matches only a root. A plain name matches at any depth. Inactive
// objects and those marked for destruction are passed over either way.
GameObject* World::FindByName(std::string_view nameOrPath) const {
    auto found = [](const GameObject* go) {
        return !go->destroyed && !go->markedForDestroy && go->activeInHierarchy();
    };
    if (nameOrPath.find('/') != std::string_view::npos) {
        std::string_view path = nameOrPath;
        while (!path.empty() && path.front() == '/') {
            path.remove_prefix(1);
        }
        size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        auto searchRoots = [&](const std::vector<GameObject*>& roots) -> GameObject* {
            for (GameObject* root : roots) {
                // Several roots can share a name, so a root without the rest of the path, or with
                // an inactive target, doesn't end the search.
                if (root->name != first) {
                    continue;
                }
                GameObject* target = root;
                if (!rest.empty()) {
                    Transform* t = root->transform->Find(rest);
                    target = t ? t->gameObject : nullptr;
                }
                if (target && found(target)) {
                    return target;
                }
            }
            return nullptr;
        };
        for (const SceneRecord& scene : scenes) {
            if (GameObject* go = searchRoots(scene.roots)) {
                return go;
            }
        }
        return searchRoots(keepAliveScene.roots);
    }
    for (const auto& go : objects) {
        if (go->name == nameOrPath && found(go.get())) {
            return go.get();
        }
    }
    return nullptr;
}

// --- Life cycle ---

void World::Enter(Component* c) {
    GameObject* go = c->gameObject;
    // Transforms never enter the phase lists, and inPhaseLists keeps a component from being added
    // twice.
    if (c->inPhaseLists || c->destroyed || !go || go->staging || go->destroyed || c == go->transform) {
        return;
    }
    c->inPhaseLists = true;
    phases.Add(c);
}

void World::Leave(Component* c) {
    if (c->inPhaseLists) {
        c->inPhaseLists = false;
        phases.Remove(c);
    }
}

// Works on copies, since the hooks it triggers may change the tree. Objects destroyed along the
// way are skipped.
void World::RefreshHierarchy(GameObject* root) {
    Findable();
    for (GameObject* go : Hierarchy(root)) {
        if (go->destroyed) {
            continue;
        }
        for (Component* c : ComponentsOf(go)) {
            RefreshComponent(c);
        }
    }
}

// Compares what the component should be with what it was last told, held in enableCalled, and
// calls only the hooks that close the gap. Calling it again without a change does nothing. A
// disabled component on an active object still gets Awake, but not OnEnable.
void World::RefreshComponent(Component* c) {
    GameObject* go = c->gameObject;
    if (!go || c == go->transform || c->destroyed || c->destroying || go->staging || go->destroyed) {
        return;
    }
    Findable();
    if (!go->activeInHierarchy()) {
        if (c->enableCalled) {
            // Cleared before the call, so a refresh from inside OnDisable doesn't call it again.
            // The hook may also reactivate the object, which is why activity is tested once more
            // before the routines are stopped.
            c->enableCalled = false;
            Call(c, "OnDisable", [c] { c->OnDisable(); });
        }
        // Routines die with their object's activity, not with the component's enabled flag.
        if (c->routineCount > 0 && !go->activeInHierarchy()) {
            owner.routines().StopAll(c);
        }
        return;
    }
    if (!c->awoken) {
        c->awoken = true;
        Call(c, "Awake", [c] { c->Awake(); });
        // Awake may have destroyed the component or switched its object off, and then OnEnable
        // must not follow.
        if (c->destroyed || c->destroying || go->destroyed || !go->activeInHierarchy()) {
            return;
        }
    }
    // Read after Awake, so an Awake that clears enabled prevents OnEnable.
    bool want = c->enabled && go->activeInHierarchy();
    if (want && !c->enableCalled) {
        c->enableCalled = true;
        // Start runs once in a component's life; enabling it again later doesn't queue it again.
        // Queuing before OnEnable puts it ahead of components that OnEnable creates.
        if (!c->started && !c->startQueued) {
            c->startQueued = true;
            startQueue.emplace_back(c);
        }
        Call(c, "OnEnable", [c] { c->OnEnable(); });
    } else if (!want && c->enableCalled) {
        c->enableCalled = false;
        Call(c, "OnDisable", [c] { c->OnDisable(); });
    }
}

void World::FlushStarts() {
    if (startQueue.empty()) {
        return;
    }
    FrameProfile::Scope scripts(FrameSection::Update);
    // Start may create objects whose Start joins this same pass.
    for (size_t i = 0; i < startQueue.size(); ++i) {
        // The index and the fresh lookup matter because Start can make the queue grow and move. An
        // entry whose component is gone yields null.
        Component* c = startQueue[i].Get();
        if (!c) {
            continue;
        }
        // Cleared even when Start is skipped, so a component disabled before its turn is queued
        // again when it is next enabled.
        c->startQueued = false;
        if (c->started || !c->enableCalled || c->destroying) {
            continue;
        }
        c->started = true;
        FrameProfile::ComponentCall timed(c, "Start");
        Call(c, "Start", [c] { c->Start(); });
    }
    startQueue.clear();
}

namespace {

// Every component but the transforms, as the world stood when called.
std::vector<Component*> Runnable(const std::vector<std::unique_ptr<GameObject>>& objects) {
    std::vector<Component*> out;
    for (const auto& go : objects) {
        for (size_t i = 1; i < go->ComponentCount(); ++i) {
            out.push_back(go->GetComponentAtIndex(i));
        }
    }
    return out;
}

// The frame hooks' own guard: no closure per call, and nothing spent unless a hook throws.
void CallHook(Component* c, const char* hook, void (Component::*method)()) {
    try {
        (c->*method)();
    } catch (const std::exception& e) {
        Log::Error("{} of \"{}\" threw: {}", hook, c->gameObject ? c->gameObject->name : "", e.what());
    } catch (...) {
        Log::Error("{} of \"{}\" threw", hook, c->gameObject ? c->gameObject->name : "");
    }
}

} // namespace

// The flags are read right before each call, so a component that an earlier hook of the same phase
// disabled or destroyed is left out. Nothing gets a frame hook before its Start.
void World::RunPhase(ComponentPhase phase, const char* hook, void (Component::*method)()) {
    phases.ForEach(phase, [hook, method](Component* c) {
        if (c->started && c->enableCalled && !c->destroying) {
            FrameProfile::ComponentCall timed(c, hook);
            CallHook(c, hook, method);
        }
    });
}

void World::RunFixedUpdate() {
    RunPhase(ComponentPhase::FixedUpdate, "FixedUpdate", &Component::FixedUpdate);
}

void World::RunUpdate() {
    RunPhase(ComponentPhase::Update, "Update", &Component::Update);
}

void World::RunLateUpdate() {
    RunPhase(ComponentPhase::LateUpdate, "LateUpdate", &Component::LateUpdate);
}

// Unlike RunPhase this also reaches disabled components and those still waiting for Start; having
// been awoken is enough. With activeOnly false, inactive objects are included.
void World::SendToAll(const char* hook, const std::function<void(Component*)>& call, bool activeOnly) {
    for (Component* c : Runnable(objects)) {
        if (c->destroying || !c->awoken || (activeOnly && !c->gameObject->activeInHierarchy())) {
            continue;
        }
        Call(c, hook, [&] { call(c); });
    }
}

// --- Messages ---

bool World::Deliver(GameObject* target, std::string_view method, const MessageArg& arg) {
    // Becomes true once any component has the method, even if the call then throws or rejects the
    // argument.
    bool received = false;
    for (Component* c : ComponentsOf(target)) {
        if (c->destroyed) {
            continue;
        }
        const ComponentType* type = ComponentRegistry::Find(*c);
        const MethodDesc* m = type ? type->FindMethod(method) : nullptr;
        if (!m) {
            continue;
        }
        received = true;
        std::string why;
        // Starts as true so that a call that throws, which Call has already logged, isn't reported
        // as a wrong argument as well.
        bool fits = true;
        Call(c, "SendMessage", [&] { fits = m->call(type->self(c), arg, why); });
        if (!fits) {
            Log::Error("SendMessage {}.{} on \"{}\": {}", type->name, method, target->name, why);
        }
    }
    return received;
}

} // namespace engine
