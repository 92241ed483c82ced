#include "engine/ui/CanvasGroup.h"

#include "engine/ui/Canvas.h"

#include <algorithm>

namespace engine::ui {

void CanvasGroup::Describe(FieldList<CanvasGroup>& f) {
    f.Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

CanvasGroup::Effect CanvasGroup::EffectAt(const GameObject* object) {
    Effect e;
    for (Transform* t = object ? object->transform : nullptr; t; t = t->parent()) {
        bool stop = false;
        for (CanvasGroup* g : t->gameObject->GetComponents<CanvasGroup>()) {
            if (!g->enabled) {
                continue;
            }
            e.alpha *= std::clamp(g->alpha - g->alpha == 0.0f ? g->alpha : 0.0f, 0.0f, 1.0f);
            e.interactable = e.interactable && g->interactable;
            e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts;
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) {
            break;
        }
        if (Canvas* c = t->gameObject->GetComponent<Canvas>(); c && c->IsRootCanvas()) {
            break;
        }
    }
    return e;
}

} // namespace engine::ui
