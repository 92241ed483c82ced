/*
 * Combines the enabled groups from an object up through its ancestors into one opacity and two
 * flags. The result is worked out afresh on each call, so changes to a group, animated alpha
 * included, show at the next query.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/animation/AnimatedProperties.h"
#include "engine/ui/Canvas.h"

#include <algorithm>

namespace engine::ui {

// Clips and tweens fade a whole branch through its group.
[[maybe_unused]] static const bool alphaAnimated = AnimatedProperties::RegisterFloat<CanvasGroup>(
    "CanvasGroup", "alpha", [](const CanvasGroup& g) { return g.alpha; },
    [](CanvasGroup& g, float a) { g.alpha = a; });

void CanvasGroup::Describe(FieldList<CanvasGroup>& f) {
    f.Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

// A null object skips the loop and gets the defaults: full opacity and both flags true.
CanvasGroup::Effect CanvasGroup::EffectAt(const GameObject* object) {
    Effect e;
    for (Transform* t = object ? object->transform : nullptr; t; t = t->parent()) {
        bool stop = false;
        bool rootCanvas = false;
        const GameObject* go = t->gameObject;
        for (size_t i = 0, n = go->ComponentCount(); i < n; ++i) {
            const Component* c = go->GetComponentAtIndex(i);
            UIBehaviour* u = c == go->transform ? nullptr : UIBehaviour::Of(c);
            if (!u || !u->enabled) {
                continue;
            }
            if (u->uiKind() == KindGroup) {
                const auto* g = static_cast<const CanvasGroup*>(u);
                // Subtracting a value from itself gives 0 only when it is finite, so NaN and
                // infinity count as 0. Nested alphas of 0.5 and 0.5 give 0.25, while 1.5 is
                // clamped to 1.
                e.alpha *= std::clamp(g->alpha - g->alpha == 0.0f ? g->alpha : 0.0f, 0.0f, 1.0f);
                e.interactable = e.interactable && g->interactable;
                e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts;
                stop = stop || g->ignoreParentGroups;
            } else if (u->uiKind() == KindCanvas) {
                // A canvas nested in another enabled one does not end the walk, so groups outside
                // it still apply.
                rootCanvas = static_cast<const Canvas*>(u)->IsRootCanvas();
            }
        }
        // Tested after the whole component loop, so groups on the stopping object count wherever
        // they sit among its components.
        if (stop || rootCanvas) {
            break;
        }
    }
    return e;
}

} // namespace engine::ui
