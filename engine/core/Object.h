#pragma once

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class Component;
class GameObject;
class Transform;
template <typename T> class Ref;

// Shared between an object and every Ref to it; cleared when the object is destroyed.
struct ObjectLife {
    bool alive = true;
};

// The base of everything the engine owns in a scene: game objects and components.
// The static helpers act on the current engine (the one built last).
class Object {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique within the process; stable for the object's life.
    int GetInstanceID() const { return instanceId; }

    // Destroys at the end of the frame (or after delaySeconds of scaled time). A game object takes its
    // children and components with it: OnDisable, then OnDestroy. Refs read none once it is gone.
    static void Destroy(Object* object, float delaySeconds = 0.0f);
    // Destroys now. Safe from inside the object's own callbacks and routines: its memory stays
    // valid until the engine returns from the current phase.
    static void DestroyImmediate(Object* object);
    // Keeps a root game object (or a component's root object) alive across single scene loads.
    static void DontDestroyOnLoad(Object* object);

    // Clones an object with its children and components (authored fields copied; references into
    // the cloned hierarchy point at the clones). Under parent, the clone keeps the original's local pose.
    static GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
    static GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                                   Transform* parent = nullptr);
    // Instantiates the template assets/templates/NAME.json; nullptr (and a logged error) when it fails.
    static GameObject* Instantiate(std::string_view templateName, Transform* parent = nullptr);
    static GameObject* Instantiate(std::string_view templateName, Vector3 position, Quaternion rotation,
                                   Transform* parent = nullptr);
    // Clones a component's object and returns the clone's matching component.
    template <typename T>
    static T* Instantiate(const T* original,
                          Transform* parent = nullptr) requires std::is_base_of_v<Component, T>;

    // First component of type T on an active object (any object with includeInactive), in creation
    // order. Objects and components marked for destroy are not found.
    template <typename T> static T* FindObjectOfType(bool includeInactive = false);
    template <typename T> static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

    // Changes whenever an object or component may have become findable (created, added, enabled,
    // activated, moved under an active parent, a new engine). While it stays the same a search
    // that found nothing would find nothing again, so a find-only cache may keep its miss.
    static uint64_t FindGeneration();

protected:
    Object();

    // Visits components of live objects in creation order until visit returns false.
    static void ForEachComponent(bool includeInactive, const std::function<bool(Component*)>& visit);

    // Destroy has been asked for with no delay: finders skip it.
    bool markedForDestroy = false;
    // OnDisable/OnDestroy are running or have run.
    bool destroying = false;

private:
    template <typename T> friend class Ref;
    friend class World;
    friend class RoutineScheduler;

    static GameObject* CloneOwnerOf(const Component* component, Transform* parent, size_t& index);

    std::shared_ptr<ObjectLife> life;
    int instanceId;
};

template <typename T> T* Object::FindObjectOfType(bool includeInactive) {
    T* found = nullptr;
    ForEachComponent(includeInactive, [&found](Component* c) {
        found = dynamic_cast<T*>(c);
        return found == nullptr;
    });
    return found;
}

template <typename T> std::vector<T*> Object::FindObjectsOfType(bool includeInactive) {
    std::vector<T*> found;
    ForEachComponent(includeInactive, [&found](Component* c) {
        if (T* t = dynamic_cast<T*>(c)) {
            found.push_back(t);
        }
        return true;
    });
    return found;
}

} // namespace engine
