#pragma once

#include "engine/core/Component.h"
#include "engine/core/Message.h"
#include "engine/core/Object.h"

#include <fmt/core.h>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Engine;
class Scene;
class Transform;

// A thing in a scene: a name, one tag, a layer (0..31), an active flag, a Transform and components.
// The engine owns it; create one with GameObject::Create, a template or a scene.
class GameObject final : public Object {
public:
    // Reads and assigns like an int; a new value lists the object's transform among the world's
    // changes, so systems that mirror layers (physics) see it at once. A copy is a plain number
    // that belongs to no object, as an int copy would be.
    class LayerField {
    public:
        LayerField& operator=(int value);
        LayerField& operator=(const LayerField& other) { return *this = static_cast<int>(other); }
        LayerField(const LayerField& other) : owner(nullptr), value(other.value) {}
        operator int() const { return value; }

    private:
        friend class GameObject;
        explicit LayerField(GameObject* owner) : owner(owner) {}
        GameObject* owner;
        int value = 0;
    };

    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    LayerField layer{this};
    Transform* const transform;

    // Creates an empty active object at the root of the active scene.
    static GameObject* Create(std::string_view name = "New Game Object");

    void SetActive(bool value);
    bool activeSelf() const { return active; }
    // Active itself and every ancestor active.
    bool activeInHierarchy() const;
    bool CompareTag(std::string_view other) const { return tag == other; }
    Scene scene() const;
    // Marked with DontDestroyOnLoad (root objects only).
    bool isKeptAlive() const { return keepAlive; }

    // Adds a component; on an active object it gets Awake and OnEnable before this returns.
    template <typename T> T* AddComponent();
    template <typename T> T* GetComponent() const;
    template <typename T> std::vector<T*> GetComponents() const;
    // Self first, then children depth first; only active objects unless includeInactive.
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // Self first, then each parent; only active objects unless includeInactive.
    template <typename T> T* GetComponentInParent(bool includeInactive = false) const;
    size_t ComponentCount() const { return components.size(); }
    // Whether a component of that layer kind (Component::LayerKind, below 32) is on the object:
    // lets a layer's per-frame walks pass objects without reading their components.
    bool HasLayerKind(uint8_t kind) const { return kind < 32 && ((layerKinds >> kind) & 1u) != 0; }
    Component* GetComponentAtIndex(size_t index) const {
        return index < components.size() ? components[index].get() : nullptr;
    }

    // Calls the method registered under that name on every component of this object that has one
    // (disabled components too; inactive objects get no messages). Returns whether anyone received
    // it; with RequireReceiver a miss is logged as an error.
    bool SendMessage(std::string_view method, const MessageArg& arg = {},
                     SendMessageOptions options = SendMessageOptions::DontRequireReceiver);
    // This object, then each parent.
    bool SendMessageUpwards(std::string_view method, const MessageArg& arg = {},
                            SendMessageOptions options = SendMessageOptions::DontRequireReceiver);
    // This object and all its active descendants.
    bool BroadcastMessage(std::string_view method, const MessageArg& arg = {},
                          SendMessageOptions options = SendMessageOptions::DontRequireReceiver);

    // The first active object with that name; a name with '/' is a path from a root ("Canvas/Panel").
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static GameObject* FindGameObjectWithTag(std::string_view tag) { return FindWithTag(tag); }
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    Engine& engine() const { return *owner; }

private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend class Object;
    friend class SceneLoader;
    friend class ComponentPhaseLists;

    GameObject(Engine& engine, std::string name);
    void NoteLayerChanged();
    Component* AttachComponent(std::unique_ptr<Component> component);
    void RememberFactory(const std::type_info& type, std::unique_ptr<Component> (*factory)());
    // Depth-first walk of this object and its descendants, skipping inactive ones unless asked;
    // stops when visit returns false.
    bool VisitHierarchy(bool includeInactive, const std::function<bool(GameObject*)>& visit) const;
    bool VisitParents(bool includeInactive, const std::function<bool(GameObject*)>& visit) const;
    template <typename T> static std::unique_ptr<Component> MakeComponent() {
        auto component = std::make_unique<T>();
        component->frameHooks = detail::FrameHooksOf<T>();
        return component;
    }

    Engine* owner;
    std::vector<std::unique_ptr<Component>> components;
    // Bit k set while a component of layer kind k is on the object.
    uint32_t layerKinds = 0;
    // After component joined (delta 1) or left (-1) the list: the kinds and the transforms' counts.
    void CountLayerKind(const Component& component, int delta);
    bool active = true;
    bool keepAlive = false;
    // Built by a loader and not yet part of the world: no callbacks, not found.
    bool staging = false;
    bool destroyed = false;
    int sceneHandle = 0;
    // Rises with each object entering the world: the objects' order in every frame phase.
    uint64_t worldOrder = 0;
};

template <typename T> T* GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    static_assert(!std::is_same_v<T, Transform>, "every object already has its Transform");
    RememberFactory(typeid(T), &MakeComponent<T>);
    auto component = std::make_unique<T>();
    component->frameHooks = detail::FrameHooksOf<T>();
    T* raw = component.get();
    return AttachComponent(std::move(component)) ? raw : nullptr;
}

template <typename T> T* GameObject::GetComponent() const {
    for (const auto& c : components) {
        if (!c->destroyed) {
            if (T* t = dynamic_cast<T*>(c.get())) {
                return t;
            }
        }
    }
    return nullptr;
}

template <typename T> std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> found;
    for (const auto& c : components) {
        if (!c->destroyed) {
            if (T* t = dynamic_cast<T*>(c.get())) {
                found.push_back(t);
            }
        }
    }
    return found;
}

template <typename T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    VisitHierarchy(includeInactive, [&found](GameObject* go) {
        found = go->GetComponent<T>();
        return found == nullptr;
    });
    return found;
}

template <typename T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    VisitHierarchy(includeInactive, [&found](GameObject* go) {
        for (T* t : go->GetComponents<T>()) {
            found.push_back(t);
        }
        return true;
    });
    return found;
}

template <typename T> T* GameObject::GetComponentInParent(bool includeInactive) const {
    T* found = nullptr;
    VisitParents(includeInactive, [&found](GameObject* go) {
        found = go->GetComponent<T>();
        return found == nullptr;
    });
    return found;
}

template <typename T> T* Component::GetComponent() const {
    return gameObject->GetComponent<T>();
}
template <typename T> std::vector<T*> Component::GetComponents() const {
    return gameObject->GetComponents<T>();
}
template <typename T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject->GetComponentInChildren<T>(includeInactive);
}
template <typename T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject->GetComponentsInChildren<T>(includeInactive);
}
template <typename T> T* Component::GetComponentInParent(bool includeInactive) const {
    return gameObject->GetComponentInParent<T>(includeInactive);
}

template <typename T>
T* Object::Instantiate(const T* original, Transform* parent) requires std::is_base_of_v<Component, T> {
    size_t index = 0;
    GameObject* clone = CloneOwnerOf(original, parent, index);
    return clone ? dynamic_cast<T*>(clone->GetComponentAtIndex(index)) : nullptr;
}

} // namespace engine

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

// Layers format as their number.
template <> struct fmt::formatter<engine::GameObject::LayerField> : fmt::formatter<int> {
    template <typename Context> auto format(const engine::GameObject::LayerField& layer, Context& ctx) const {
        return fmt::formatter<int>::format(static_cast<int>(layer), ctx);
    }
};
