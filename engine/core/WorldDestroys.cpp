/*
 * Takes objects and components out of the world in steps. Destroy only queues a request with its
 * due time; ProcessDestroys passes the due ones to DestroyImmediate, which does the work at once.
 * Hooks run first, then the object is declared dead through its shared life record, and its memory
 * moves to a graveyard. FreeGraveyard releases that memory later, so pointers held by loops and
 * hooks still running stay valid until then.
 */
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/RoutineScheduler.h"
#include "engine/core/detail/World.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace engine {

// Hides the object and everything below it from FindByName and ForEachComponent at once, although
// the hooks run later.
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
    // At time 10 a delay of 2.5 is due at 12.5, and until then the object can still be found. A
    // negative delay counts as none and marks it right away.
    double due = Time::timeAsDouble + std::max(0.0f, delaySeconds);
    if (delaySeconds <= 0.0f) {
        MarkForDestroy(object);
    }
    // The life record is stored beside the raw pointer so that ProcessDestroys can tell whether
    // the object still exists without touching it.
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
        // The small margin keeps rounding in the time sums from pushing a request into the next
        // frame.
        double now = Time::timeAsDouble + 1e-9;
        std::vector<PendingDestroy> due;
        std::vector<PendingDestroy> later;
        for (auto& p : pendingDestroys) {
            (p.due <= now ? due : later).push_back(std::move(p));
        }
        // Must be put back before the hooks run, because they append new requests to this list.
        // What is still due after 16 rounds waits for the next call.
        pendingDestroys = std::move(later);
        if (due.empty()) {
            break;
        }
        for (auto& p : due) {
            // An earlier entry may have taken this one along, as when a parent and its child are
            // both queued.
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
        // Set on the whole subtree before any hook, so a hook that destroys one of these objects
        // again returns at once.
        g->destroying = true;
        g->markedForDestroy = true;
    }
    // Every OnDisable in the subtree runs before the first OnDestroy, while all the objects are
    // still in place.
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
            // A component that never woke gets no OnDestroy. One that is already being destroyed
            // has its hook called elsewhere.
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
            // Stopped a second time because OnDestroy may have started new routines.
            owner.routines().StopAll(c.get());
            Leave(c.get());
            c->destroying = true;
            c->destroyed = true;
            c->life->alive = false;
        }
        g->destroying = true;
        g->destroyed = true;
        g->life->alive = false;
        // The change list must not keep a pointer to a transform that is about to be freed.
        transformChanges.Forget(g->transform);
        g->transform->changes = nullptr;
    }
    // Detached only now, so the hooks could still see the parent.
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
        // The component is moved, not freed, because this call may come from one of its own
        // methods.
        componentGraveyard.push_back(std::move(*it));
        list.erase(it);
        go->CountLayerKind(*c, -1);
    }
}

void World::Release(const std::vector<GameObject*>& dead) {
    // Each release goes through all objects, so a batch of 100 roots costs one pass instead of
    // 100.
    if (batchingReleases) {
        batchedReleases.insert(batchedReleases.end(), dead.begin(), dead.end());
        return;
    }
    std::unordered_set<GameObject*> set(dead.begin(), dead.end());
    for (auto& up : objects) {
        if (set.count(up.get())) {
            // Moving leaves a null entry behind, which the erase below removes while keeping the
            // order of the rest.
            graveyard.push_back(std::move(up));
        }
    }
    std::erase_if(objects, [](const auto& up) { return up == nullptr; });
}

void World::DestroyRootsNow(const std::function<std::vector<GameObject*>()>& roots) {
    // Destroy callbacks may make new roots; those go too, a bounded number of times.
    const bool outer = !batchingReleases;
    batchingReleases = true;
    for (int round = 0; round < 16; ++round) {
        // Asked again each round, as hooks may have added roots since.
        const std::vector<GameObject*> now = roots();
        if (now.empty()) {
            break;
        }
        for (GameObject* root : now) {
            DestroyObjectNow(root);
        }
    }
    if (outer) {
        batchingReleases = false;
        Release(std::exchange(batchedReleases, {}));
    }
}

// Call it only when no hook or walk over copied pointers is still running, since those pointers
// become invalid here.
void World::FreeGraveyard() {
    graveyard.clear();
    componentGraveyard.clear();
}

void World::Shutdown() {
    switches.clear();
    asyncOperations.clear();
    // Runs while the rest of the world still stands, as the hooks may use it. The queues are
    // cleared afterwards because hooks can fill them again.
    DestroyRootsNow([this] {
        std::vector<GameObject*> roots = keepAliveScene.roots;
        for (const SceneRecord& scene : scenes) {
            roots.insert(roots.end(), scene.roots.begin(), scene.roots.end());
        }
        return roots;
    });
    pendingDestroys.clear();
    startQueue.clear();
    FreeGraveyard();
    transformChanges.Clear();
    // Frees whatever outlasted the bounded rounds, without calling its hooks.
    objects.clear();
    phases.Clear();
    templateCache.clear();
}

} // namespace engine
