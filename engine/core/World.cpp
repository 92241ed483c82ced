#include "engine/core/World.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace engine {

namespace {

void CollectHierarchy(GameObject* root, std::vector<GameObject*>& out) {
    out.push_back(root);
    for (Transform* child : *root->transform) {
        CollectHierarchy(child->gameObject, out);
    }
}

std::vector<GameObject*> Hierarchy(GameObject* root) {
    std::vector<GameObject*> out;
    CollectHierarchy(root, out);
    return out;
}

std::vector<Component*> ComponentsOf(const GameObject* go) {
    std::vector<Component*> out;
    out.reserve(go->ComponentCount());
    for (size_t i = 0; i < go->ComponentCount(); ++i) {
        out.push_back(go->GetComponentAtIndex(i));
    }
    return out;
}

uint64_t findGeneration = 1;

void Findable() {
    ++findGeneration;
}

} // namespace

uint64_t World::FindGeneration() {
    return findGeneration;
}

World::World(Engine& engine) : owner(engine) {
    Findable();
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

World* World::Current(const char* caller) {
    Engine* engine = Engine::Current();
    if (!engine) {
        Log::Error("{}: no engine is running", caller);
        return nullptr;
    }
    return &engine->world();
}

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

std::unique_ptr<GameObject> World::NewStaged(std::string name) {
    auto go = std::unique_ptr<GameObject>(new GameObject(owner, std::move(name)));
    go->staging = true;
    return go;
}

std::vector<GameObject*> World::Adopt(Staging& staging, int sceneHandle, Transform* parent,
                                      const Vector3* position, const Quaternion* rotation) {
    if (parent && (parent->gameObject->destroyed || parent->gameObject->destroying)) {
        parent = nullptr;
    }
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
            root->keepAlive = false;
        } else if (root->keepAlive) {
            for (GameObject* g : Hierarchy(root)) {
                g->sceneHandle = keepAliveScene.handle;
            }
            keepAliveScene.roots.push_back(root);
        } else {
            RootsOf(sceneHandle)->push_back(root);
        }
        if (position) {
            root->transform->SetPosition(*position);
        }
        if (rotation) {
            root->transform->SetRotation(*rotation);
        }
    }
    staging.roots.clear();
    for (GameObject* go : adopted) {
        if (go->destroyed) {
            continue;
        }
        for (Component* c : ComponentsOf(go)) {
            RefreshComponent(c);
        }
    }
    return adopted;
}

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

void World::RefreshComponent(Component* c) {
    GameObject* go = c->gameObject;
    if (!go || c == go->transform || c->destroyed || c->destroying || go->staging || go->destroyed) {
        return;
    }
    Findable();
    if (!go->activeInHierarchy()) {
        if (c->enableCalled) {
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
        if (c->destroyed || c->destroying || go->destroyed || !go->activeInHierarchy()) {
            return;
        }
    }
    bool want = c->enabled && go->activeInHierarchy();
    if (want && !c->enableCalled) {
        c->enableCalled = true;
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
    // Start may create objects whose Start joins this same pass.
    for (size_t i = 0; i < startQueue.size(); ++i) {
        Component* c = startQueue[i].Get();
        if (!c) {
            continue;
        }
        c->startQueued = false;
        if (c->started || !c->enableCalled || c->destroying) {
            continue;
        }
        c->started = true;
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

void World::RunPhase(ComponentPhase phase, const char* hook, void (Component::*method)()) {
    phases.ForEach(phase, [hook, method](Component* c) {
        if (c->started && c->enableCalled && !c->destroying) {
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

void World::SendToAll(const char* hook, const std::function<void(Component*)>& call, bool activeOnly) {
    for (Component* c : Runnable(objects)) {
        if (c->destroying || !c->awoken || (activeOnly && !c->gameObject->activeInHierarchy())) {
            continue;
        }
        Call(c, hook, [&] { call(c); });
    }
}

// --- Destroys ---

void World::MarkForDestroy(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        for (GameObject* g : Hierarchy(go)) {
            g->markedForDestroy = true;
            for (auto& c : g->components) {
                c->markedForDestroy = true;
            }
        }
    } else {
        object->markedForDestroy = true;
    }
}

void World::Destroy(Object* object, float delaySeconds) {
    if (!object || !object->life->alive) {
        return;
    }
    if (auto* t = dynamic_cast<Transform*>(object)) {
        Log::Error("Destroying the Transform of \"{}\" is not allowed; destroy its game object",
                   t->gameObject->name);
        return;
    }
    double due = Time::timeAsDouble + std::max(0.0f, delaySeconds);
    if (delaySeconds <= 0.0f) {
        MarkForDestroy(object);
    }
    pendingDestroys.push_back({object, object->life, due});
}

void World::DestroyImmediate(Object* object) {
    if (!object || !object->life->alive) {
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        DestroyObjectNow(go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        DestroyComponentNow(c);
    }
}

void World::ProcessDestroys() {
    // OnDestroy may ask for more destroys; the ones due now go in the same frame.
    for (int round = 0; round < 16 && !pendingDestroys.empty(); ++round) {
        double now = Time::timeAsDouble + 1e-9;
        std::vector<PendingDestroy> due;
        std::vector<PendingDestroy> later;
        for (auto& p : pendingDestroys) {
            (p.due <= now ? due : later).push_back(std::move(p));
        }
        pendingDestroys = std::move(later);
        if (due.empty()) {
            break;
        }
        for (auto& p : due) {
            if (p.life->alive) {
                DestroyImmediate(p.object);
            }
        }
    }
}

void World::DestroyObjectNow(GameObject* go) {
    if (go->destroyed || go->destroying) {
        return;
    }
    std::vector<GameObject*> subtree = Hierarchy(go);
    for (GameObject* g : subtree) {
        g->destroying = true;
        g->markedForDestroy = true;
    }
    for (GameObject* g : subtree) {
        for (Component* c : ComponentsOf(g)) {
            if (c->enableCalled) {
                c->enableCalled = false;
                Call(c, "OnDisable", [c] { c->OnDisable(); });
            }
        }
    }
    for (GameObject* g : subtree) {
        for (Component* c : ComponentsOf(g)) {
            owner.routines().StopAll(c);
        }
    }
    for (GameObject* g : subtree) {
        for (Component* c : ComponentsOf(g)) {
            if (c->awoken && !c->destroying) {
                c->destroying = true;
                Call(c, "OnDestroy", [c] { c->OnDestroy(); });
            }
        }
    }
    // Children added by the callbacks go as well.
    subtree = Hierarchy(go);
    for (GameObject* g : subtree) {
        for (auto& c : g->components) {
            owner.routines().StopAll(c.get());
            Leave(c.get());
            c->destroying = true;
            c->destroyed = true;
            c->life->alive = false;
        }
        g->destroying = true;
        g->destroyed = true;
        g->life->alive = false;
        transformChanges.Forget(g->transform);
        g->transform->changes = nullptr;
    }
    go->transform->Detach();
    Release(subtree);
}

void World::DestroyComponentNow(Component* c) {
    if (c->destroyed || c->destroying) {
        return;
    }
    GameObject* go = c->gameObject;
    if (c == go->transform) {
        Log::Error("Destroying the Transform of \"{}\" is not allowed; destroy its game object", go->name);
        return;
    }
    c->destroying = true;
    c->markedForDestroy = true;
    if (c->enableCalled) {
        c->enableCalled = false;
        Call(c, "OnDisable", [c] { c->OnDisable(); });
    }
    owner.routines().StopAll(c);
    if (c->awoken) {
        Call(c, "OnDestroy", [c] { c->OnDestroy(); });
    }
    owner.routines().StopAll(c);
    Leave(c);
    c->destroyed = true;
    c->life->alive = false;
    auto& list = go->components;
    auto it = std::find_if(list.begin(), list.end(), [c](const auto& up) { return up.get() == c; });
    if (it != list.end()) {
        componentGraveyard.push_back(std::move(*it));
        list.erase(it);
        go->CountLayerKind(*c, -1);
    }
}

void World::Release(const std::vector<GameObject*>& dead) {
    std::unordered_set<GameObject*> set(dead.begin(), dead.end());
    for (auto& up : objects) {
        if (set.count(up.get())) {
            graveyard.push_back(std::move(up));
        }
    }
    std::erase_if(objects, [](const auto& up) { return up == nullptr; });
}

void World::FreeGraveyard() {
    graveyard.clear();
    componentGraveyard.clear();
}

void World::Shutdown() {
    switches.clear();
    asyncOperations.clear();
    for (int round = 0; round < 16; ++round) {
        std::vector<GameObject*> roots = keepAliveScene.roots;
        for (const SceneRecord& scene : scenes) {
            roots.insert(roots.end(), scene.roots.begin(), scene.roots.end());
        }
        if (roots.empty()) {
            break;
        }
        for (GameObject* root : roots) {
            DestroyObjectNow(root);
        }
    }
    pendingDestroys.clear();
    startQueue.clear();
    FreeGraveyard();
    transformChanges.Clear();
    objects.clear();
    phases.Clear();
    templateCache.clear();
}

// --- Scenes ---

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
    PendingSwitch& head = asyncOperations.front();
    auto finish = [](AsyncOperation& op) {
        op.isDone = true;
        op.progress = 1.0f;
        op.completed.Invoke(op);
    };
    if (head.unload) {
        PendingSwitch pending = std::move(head);
        asyncOperations.erase(asyncOperations.begin());
        if (SceneRecord* s = FindSceneByName(pending.name)) {
            UnloadRecord(s->handle);
        }
        finish(*pending.operation);
        return;
    }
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
    if (head.operation->allowSceneActivation) {
        PendingSwitch pending = std::move(head);
        asyncOperations.erase(asyncOperations.begin());
        Activate(pending, true);
    }
}

void World::ApplyPendingSwitches() {
    auto pending = std::move(switches);
    switches.clear();
    for (auto& p : pending) {
        Activate(p, true);
    }
}

void World::UnloadRecord(int handle) {
    for (int round = 0; round < 16; ++round) {
        std::vector<GameObject*>* roots = RootsOf(handle);
        if (!roots || roots->empty()) {
            break;
        }
        std::vector<GameObject*> copy = *roots;
        for (GameObject* root : copy) {
            DestroyObjectNow(root);
        }
    }
    std::erase_if(scenes, [handle](const SceneRecord& s) { return s.handle == handle; });
    if (activeScene == handle) {
        activeScene = scenes.empty() ? 0 : scenes.front().handle;
    }
    SceneManager::sceneUnloaded.Invoke(Scene(handle));
}

void World::Activate(PendingSwitch& pending, bool fromFrameLoop) {
    if (pending.mode == LoadSceneMode::Single) {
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
    Adopt(*pending.staging, record.handle, nullptr, nullptr, nullptr);
    SceneManager::sceneLoaded.Invoke(Scene(record.handle), pending.mode);
    if (pending.operation) {
        pending.operation->isDone = true;
        pending.operation->progress = 1.0f;
        pending.operation->completed.Invoke(*pending.operation);
    }
}

// --- Templates and clones ---

const nlohmann::json* World::TemplateJson(std::string_view name, std::string& error) {
    auto it = templateCache.find(name);
    if (it != templateCache.end()) {
        return it->second.get();
    }
    auto doc = std::make_shared<nlohmann::json>();
    std::string label = "templates/" + std::string(name) + ".json";
    Result<> read =
        SceneLoader::ReadFile(Paths::AssetsDir() / "templates" / (std::string(name) + ".json"), label, *doc);
    if (!read) {
        error = read.error();
        return nullptr;
    }
    return templateCache.emplace(std::string(name), doc).first->second.get();
}

GameObject* World::Instantiate(std::string_view templateName, Transform* parent, const Vector3* position,
                               const Quaternion* rotation) {
    std::string error;
    const nlohmann::json* doc = TemplateJson(templateName, error);
    if (!doc) {
        Log::Error("{}", error);
        return nullptr;
    }
    Staging staging;
    Result<> built =
        SceneLoader::Build(*this, *doc, "templates/" + std::string(templateName) + ".json", staging, true);
    if (!built) {
        Log::Error("{}", built.error());
        return nullptr;
    }
    GameObject* root = staging.roots.front();
    root->name += "(Clone)";
    int handle = parent ? parent->gameObject->sceneHandle : activeScene;
    Adopt(staging, handle, parent, position, rotation);
    return root;
}

GameObject* World::Clone(const GameObject* original, Transform* parent, const Vector3* position,
                         const Quaternion* rotation) {
    if (!original || original->destroyed) {
        Log::Error("Instantiate: the original object is missing or destroyed");
        return nullptr;
    }
    Staging staging;
    std::unordered_map<const Object*, Object*> map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::function<GameObject*(const GameObject*, Transform*)> cloneNode = [&](const GameObject* src,
                                                                              Transform* stagedParent) {
        auto up = NewStaged(src->name);
        GameObject* dst = up.get();
        staging.objects.push_back(std::move(up));
        dst->tag = src->tag;
        dst->layer = src->layer;
        dst->active = src->active;
        map[src] = dst;
        map[src->transform] = dst->transform;
        dst->transform->localPos = src->transform->localPos;
        dst->transform->localRot = src->transform->localRot;
        dst->transform->localScl = src->transform->localScl;
        if (stagedParent) {
            dst->transform->Attach(stagedParent, stagedParent->childCount());
        }
        for (size_t i = 1; i < src->components.size(); ++i) {
            const Component* c = src->components[i].get();
            if (c->destroyed) {
                continue;
            }
            const ComponentType* type = ComponentRegistry::Find(*c);
            if (!type || !type->create) {
                Log::Warning("Instantiate: a component of \"{}\" has a type the engine cannot make; left out",
                             src->name);
                continue;
            }
            Component* copy = dst->AttachComponent(type->create());
            copy->enabled.value = c->enabled.value;
            map[c] = copy;
            pairs.emplace_back(c, copy);
        }
        for (Transform* child : *src->transform) {
            cloneNode(child->gameObject, dst->transform);
        }
        return dst;
    };
    GameObject* root = cloneNode(original, nullptr);
    staging.roots.push_back(root);
    root->name += "(Clone)";
    if (!parent) {
        // A clone at the root keeps where the original is in the world.
        root->transform->localPos = original->transform->position();
        root->transform->localRot = original->transform->rotation();
    }
    for (auto& [src, dst] : pairs) {
        SceneLoader::CopyFields(*ComponentRegistry::Find(*src), src, dst, map);
    }
    int handle = parent ? parent->gameObject->sceneHandle : activeScene;
    Adopt(staging, handle, parent, position, rotation);
    return root;
}

// --- Messages ---

bool World::Deliver(GameObject* target, std::string_view method, const MessageArg& arg) {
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
        bool fits = true;
        Call(c, "SendMessage", [&] { fits = m->call(type->self(c), arg, why); });
        if (!fits) {
            Log::Error("SendMessage {}.{} on \"{}\": {}", type->name, method, target->name, why);
        }
    }
    return received;
}

} // namespace engine
