/*
 * Keeps a shared list of enabled canvases, which OnEnable appends to and OnDisable erases from,
 * and finds out whether a canvas has an enabled one above it.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

namespace engine::ui {

namespace {
std::vector<Canvas*>& registry() {
    // Built on first use, so it does not depend on the initialisation order of other statics.
    static std::vector<Canvas*> all;
    return all;
}
} // namespace

void Canvas::Describe(FieldList<Canvas>& f) {
    f.EnumNames<RenderMode>({{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                             {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                             {"WorldSpace", RenderMode::WorldSpace}});
    f.Field("renderMode", &Canvas::renderMode)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("planeDistance", &Canvas::planeDistance)
        .Field("worldCamera", &Canvas::worldCamera);
}

bool Canvas::IsRootCanvas() const {
    // The walk starts at the parent, so the canvas never counts itself; a disabled canvas above is
    // passed over.
    for (Transform* t = transform->parent(); t; t = t->parent()) {
        if (Canvas* c = t->gameObject->GetComponent<Canvas>(); c && c->enabled) {
            return false;
        }
    }
    return true;
}

const std::vector<Canvas*>& Canvas::All() {
    return registry();
}

void Canvas::OnEnable() {
    registry().push_back(this);
}

void Canvas::OnDisable() {
    std::erase(registry(), this);
}

} // namespace engine::ui
