#pragma once

#include "engine/core/Object.h"

#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

// A weak handle to a game object or component: what components keep between frames.
// It reads as none (nullptr) once its target is destroyed: at once for DestroyImmediate, at the
// end of the frame for Destroy. It converts to T*, so `if (ref)`, `ref == nullptr` and passing it
// where a T* is wanted all work; T may be incomplete where a Ref is only stored or read.
template <typename T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : ptr(other.ptr), life(other.life) {}

    Ref& operator=(std::nullptr_t) {
        ptr = nullptr;
        life.reset();
        return *this;
    }
    Ref& operator=(T* target) {
        Reset(target);
        return *this;
    }

    T* Get() const { return life && life->alive ? ptr : nullptr; }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    // The same target, alive or not: for keys and bookkeeping.
    bool SameTarget(const Ref& other) const { return ptr == other.ptr && life == other.life; }

private:
    template <typename U> friend class Ref;

    void Reset(T* target) {
        ptr = target;
        if (target) {
            const Object* object = target;
            life = object->life;
        } else {
            life.reset();
        }
    }

    T* ptr = nullptr;
    std::shared_ptr<ObjectLife> life;
};

} // namespace engine
