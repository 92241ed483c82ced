/*
 * Gives each object its id and shared life flag, and passes the static calls on to the current
 * World, which does the cloning, destroying and searching. World::Current receives the name of the
 * call and may return null; the call then does nothing or returns nullptr. FindGeneration asks the
 * World class itself, so it needs no current world.
 */
#include "engine/core/Object.h"

#include "engine/core/GameObject.h"
#include "engine/core/detail/World.h"

#include <atomic>

namespace engine {

namespace {

// Ids only need to be unique; one counter for the process keeps them so across engines.
std::atomic<int> nextInstanceId{1};

} // namespace

Object::Object() : life(std::make_shared<ObjectLife>()), instanceId(nextInstanceId++) {}

// The flag is held by shared ownership, so a Ref that outlives the object can still read it.
Object::~Object() {
    life->alive = false;
}

void Object::Destroy(Object* object, float delaySeconds) {
    if (World* world = World::Current("Destroy")) {
        world->Destroy(object, delaySeconds);
    }
}

void Object::DestroyImmediate(Object* object) {
    if (World* world = World::Current("DestroyImmediate")) {
        world->DestroyImmediate(object);
    }
}

void Object::DontDestroyOnLoad(Object* object) {
    World* world = World::Current("DontDestroyOnLoad");
    if (!world || !object || !object->life->alive) {
        return;
    }
    // A component stands for its whole game object; any other kind of object is ignored.
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        world->KeepAlive(go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        world->KeepAlive(c->gameObject);
    }
}

GameObject* Object::Instantiate(const GameObject* original, Transform* parent) {
    World* world = World::Current("Instantiate");
    // The pose goes by pointer so that null can mean none was given; the overload with a position
    // passes the addresses of its own parameters.
    return world ? world->Clone(original, parent, nullptr, nullptr) : nullptr;
}

GameObject* Object::Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                                Transform* parent) {
    World* world = World::Current("Instantiate");
    return world ? world->Clone(original, parent, &position, &rotation) : nullptr;
}

GameObject* Object::Instantiate(std::string_view templateName, Transform* parent) {
    World* world = World::Current("Instantiate");
    return world ? world->Instantiate(templateName, parent, nullptr, nullptr) : nullptr;
}

GameObject* Object::Instantiate(std::string_view templateName, Vector3 position, Quaternion rotation,
                                Transform* parent) {
    World* world = World::Current("Instantiate");
    return world ? world->Instantiate(templateName, parent, &position, &rotation) : nullptr;
}

// Notes the component's position among its siblings before cloning, so the matching one can be
// picked from the clone. index stays untouched when the component is null or has no game object.
GameObject* Object::CloneOwnerOf(const Component* component, Transform* parent, size_t& index) {
    if (!component || !component->gameObject) {
        return nullptr;
    }
    const GameObject* go = component->gameObject;
    for (size_t i = 0; i < go->ComponentCount(); ++i) {
        if (go->GetComponentAtIndex(i) == component) {
            index = i;
        }
    }
    return Instantiate(go, parent);
}

uint64_t Object::FindGeneration() {
    return World::FindGeneration();
}

void Object::ForEachComponent(bool includeInactive, const std::function<bool(Component*)>& visit) {
    // Both finder templates come through here, so either one is reported under this name.
    if (World* world = World::Current("FindObjectOfType")) {
        world->ForEachComponent(includeInactive, visit);
    }
}

} // namespace engine
