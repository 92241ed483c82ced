#pragma once

#include "engine/core/Message.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

namespace detail {

// Bits for the per-frame and contact hooks a component type overrides.
inline constexpr uint8_t kFixedUpdateHook = 1;
inline constexpr uint8_t kUpdateHook = 2;
inline constexpr uint8_t kLateUpdateHook = 4;
inline constexpr uint8_t kTriggerHooks = 8;
inline constexpr uint8_t kCollisionHooks = 16;
inline constexpr uint8_t kAllFrameHooks = kFixedUpdateHook | kUpdateHook | kLateUpdateHook;
inline constexpr uint8_t kAllHooks = kAllFrameHooks | kTriggerHooks | kCollisionHooks;

template <typename T> constexpr uint8_t FrameHooksOf();

} // namespace detail

class Collider;
class Collision;
class GameObject;
class Transform;

// The base of every behaviour. The engine sets gameObject and transform before Awake; game code
// reads them and never assigns them. Overrides of the hooks below are called by the engine:
//   Awake        once, when the object is first active (even if the component is disabled)
//   OnEnable     each time the component becomes enabled on an active object
//   Start        once, before the first Update (or FixedUpdate) of an enabled component
//   FixedUpdate  each fixed step; Update and LateUpdate each frame (enabled, active, started)
//   OnDisable    when it stops being enabled and active, and before OnDestroy
//   OnDestroy    once, when destroyed, if Awake ran
class Component : public Object {
public:
    // Reads and assigns like a bool; assigning calls OnEnable/OnDisable as needed.
    class EnabledFlag {
    public:
        EnabledFlag& operator=(bool value);
        EnabledFlag& operator=(const EnabledFlag& other) { return *this = static_cast<bool>(other); }
        EnabledFlag(const EnabledFlag&) = delete;
        operator bool() const { return value; }

    private:
        friend class Component;
        friend class World;
        friend class SceneLoader;
        explicit EnabledFlag(Component* owner) : owner(owner) {}
        Component* owner;
        bool value = true;
    };

    ~Component() override;

    EnabledFlag enabled{this};
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;

    bool isActiveAndEnabled() const;
    bool CompareTag(std::string_view tag) const;

    // A mark an engine layer sets on its own component kinds, so its system can pick them out of an
    // object's components every frame without a cast; 0 for every other component. Kinds 1 to 31
    // are also counted per object and subtree (GameObject::HasLayerKind, LayerKindedBelow), for
    // layers that walk the objects below a moved one; a layer that never does marks 32 or above.
    uint8_t LayerKind() const { return layerKind; }
    // Whether its type has its own trigger hooks (trigger true) or collision hooks: contacts are
    // told only to components that may listen.
    bool HasContactHooks(bool trigger) const {
        return (frameHooks & (trigger ? detail::kTriggerHooks : detail::kCollisionHooks)) != 0;
    }

    template <typename T> T* GetComponent() const;
    template <typename T> std::vector<T*> GetComponents() const;
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T> T* GetComponentInParent(bool includeInactive = false) const;

    // Starts a routine owned by this component and runs it at once up to its first wait.
    // On an inactive object nothing starts and the handle is empty.
    Coroutine StartCoroutine(Routine routine);
    Coroutine StartCoroutine(std::string_view name, Routine routine);
    void StopCoroutine(const Coroutine& routine);
    // Stops every routine of this component started under that name.
    void StopCoroutine(std::string_view name);
    void StopAllCoroutines();

    bool SendMessage(std::string_view method, const MessageArg& arg = {},
                     SendMessageOptions options = SendMessageOptions::DontRequireReceiver) const;
    bool SendMessageUpwards(std::string_view method, const MessageArg& arg = {},
                            SendMessageOptions options = SendMessageOptions::DontRequireReceiver) const;
    bool BroadcastMessage(std::string_view method, const MessageArg& arg = {},
                          SendMessageOptions options = SendMessageOptions::DontRequireReceiver) const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    virtual void OnTriggerEnter(Collider*) {}
    virtual void OnTriggerStay(Collider*) {}
    virtual void OnTriggerExit(Collider*) {}
    virtual void OnCollisionEnter(Collision&) {}
    virtual void OnCollisionStay(Collision&) {}
    virtual void OnCollisionExit(Collision&) {}

    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationFocus(bool focused) { (void)focused; }
    virtual void OnApplicationQuit() {}

protected:
    Component();

    uint8_t layerKind = 0;

private:
    friend class World;
    friend class GameObject;
    friend class RoutineScheduler;
    friend class ComponentRegistry;
    friend class ComponentPhaseLists;

    void SetEnabled(bool value);

    // The per-frame and contact hooks its type overrides; every hook unless the factory that made it
    // knew the type.
    uint8_t frameHooks = detail::kAllHooks;
    // Member of the world's phase lists: from entering the world until destroyed.
    bool inPhaseLists = false;
    // Rises with each component added to any object: a component's place among its object's ones.
    uint64_t attachOrder = 0;

    bool awoken = false;
    // OnEnable ran without a matching OnDisable yet.
    bool enableCalled = false;
    bool started = false;
    bool startQueued = false;
    bool destroyed = false;
    int routineCount = 0;
};

namespace detail {

// A hook counts as inherited only when naming it on T finds Component's own declaration. An
// override, an overload or a redeclaration that cannot be named from here all count as used, so a
// doubtful case is called rather than skipped.
template <typename T>
concept InheritsFixedUpdate = std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
template <typename T>
concept InheritsUpdate = std::is_same_v<decltype(&T::Update), void (Component::*)()>;
template <typename T>
concept InheritsLateUpdate = std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
template <typename T>
concept InheritsTriggerHooks = std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(Collider*)> &&
    std::is_same_v<decltype(&T::OnTriggerStay), void (Component::*)(Collider*)> &&
    std::is_same_v<decltype(&T::OnTriggerExit), void (Component::*)(Collider*)>;
template <typename T>
concept InheritsCollisionHooks =
    std::is_same_v<decltype(&T::OnCollisionEnter), void (Component::*)(Collision&)> &&
    std::is_same_v<decltype(&T::OnCollisionStay), void (Component::*)(Collision&)> &&
    std::is_same_v<decltype(&T::OnCollisionExit), void (Component::*)(Collision&)>;

template <typename T> constexpr uint8_t FrameHooksOf() {
    uint8_t hooks = 0;
    if constexpr (!InheritsFixedUpdate<T>) {
        hooks |= kFixedUpdateHook;
    }
    if constexpr (!InheritsUpdate<T>) {
        hooks |= kUpdateHook;
    }
    if constexpr (!InheritsLateUpdate<T>) {
        hooks |= kLateUpdateHook;
    }
    if constexpr (!InheritsTriggerHooks<T>) {
        hooks |= kTriggerHooks;
    }
    if constexpr (!InheritsCollisionHooks<T>) {
        hooks |= kCollisionHooks;
    }
    return hooks;
}

} // namespace detail

} // namespace engine

#include "engine/core/GameObject.h"
