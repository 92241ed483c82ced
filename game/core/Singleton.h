#pragma once

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

#include <cstdint>

namespace quillory {

// The base of the game's find-only managers: `class Wallet : public Singleton<Wallet>`.
// Nothing here ever creates a manager; a scene has to hold one.
//   Instance()  the known live instance, else the first active T in the world (remembered, and
//               wasUsed set); while there is none it searches again whenever the world may hold
//               a new candidate (Object::FindGeneration), and answers a repeated miss at once.
//   IsNull()    true when no live instance is known; the first call for T looks one up through
//               Instance(), later calls never search.
//   IsCreated() true when a live instance is already known; never searches.
// A manager may make itself known early by setting `instance = this;` (in Awake, say).
// A destroyed instance counts as none. The look-up memory starts afresh with each new engine.
template <typename T> class Singleton : public engine::Component {
public:
    static T* Instance() {
        Refresh();
        lookedUp = true;
        if (T* live = instance.Get()) {
            return live;
        }
        const uint64_t findGeneration = engine::Object::FindGeneration();
        if (missedAt == findGeneration) {
            return nullptr;
        }
        T* found = engine::Object::FindObjectOfType<T>();
        if (found) {
            instance = found;
            wasUsed = true;
        } else {
            missedAt = findGeneration;
        }
        return found;
    }

    static bool IsNull() {
        Refresh();
        if (!lookedUp) {
            Instance();
        }
        return instance.Get() == nullptr;
    }

    static bool IsCreated() { return instance.Get() != nullptr; }

    // Set once Instance() has found a manager by searching.
    static inline bool wasUsed = false;

protected:
    static inline engine::Ref<T> instance;

private:
    static void Refresh() {
        if (generation != engine::Engine::Generation()) {
            generation = engine::Engine::Generation();
            lookedUp = false;
            wasUsed = false;
            missedAt = 0;
        }
    }

    static inline bool lookedUp = false;
    static inline uint64_t generation = 0;
    // The find generation of the last search that found nothing; 0 for none.
    static inline uint64_t missedAt = 0;
};

} // namespace quillory
