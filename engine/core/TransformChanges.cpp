/*
 * Lists changed transforms, each holding its place from 1 in changeSlot, or 0 when unlisted, so
 * that repeats and removals need no search.
 */
#include "engine/core/TransformChanges.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/World.h"

namespace engine {

TransformChanges& TransformChanges::Of(Engine& engine) {
    return engine.world().transformChanges;
}

void TransformChanges::SetReading(bool value) {
    if (!value) {
        Clear();
    }
    on = value;
}

void TransformChanges::Note(Transform* t) {
    if (!on || t->changeSlot != 0) {
        return;
    }
    listed.push_back(t);
    t->changeSlot = static_cast<uint32_t>(listed.size());
}

void TransformChanges::Forget(Transform* t) {
    if (t->changeSlot != 0 && t->changeSlot <= listed.size() && listed[t->changeSlot - 1] == t) {
        // Blanked rather than erased, because erasing would shift the places the later transforms
        // hold; Take drops the blanks.
        listed[t->changeSlot - 1] = nullptr;
        ++forgotten;
    }
    t->changeSlot = 0;
}

void TransformChanges::Take(std::vector<Transform*>& out) {
    out.clear();
    out.swap(listed);
    // With the place back at 0, the next change can list the transform again.
    for (Transform* t : out) {
        if (t) {
            t->changeSlot = 0;
        }
    }
    if (forgotten > 0) {
        std::erase(out, nullptr);
        forgotten = 0;
    }
}

void TransformChanges::Clear() {
    for (Transform* t : listed) {
        if (t) {
            t->changeSlot = 0;
        }
    }
    listed.clear();
    forgotten = 0;
}

} // namespace engine
