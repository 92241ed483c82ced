/*
 * Gives layout groups their common steps: listing the children to arrange, turning the alignment
 * into factors, placing a child and asking for its preferred size.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/ui/Graphic.h"

namespace engine::ui {

void LayoutGroup::Describe(FieldList<LayoutGroup>& f) {
    f.Field("padding", &LayoutGroup::padding).Field("childAlignment", &LayoutGroup::childAlignment);
}

const std::vector<RectTransform*>& LayoutGroup::Children() const {
    // The buffer is reused, so a returned list holds only until the next call on this group.
    std::vector<RectTransform*>& out = childBuffer;
    out.clear();
    for (Transform* child : *transform) {
        if (child->gameObject->activeSelf()) {
            if (RectTransform* rt = child->gameObject->GetComponent<RectTransform>()) {
                out.push_back(rt);
            }
        }
    }
    return out;
}

float LayoutGroup::AlignmentFactor(int axis) const {
    const int a = static_cast<int>(childAlignment);
    // Value 5 is column 2, row 1: factor 1 across and 0.5 down.
    const int column = a % 3, row = a / 3;
    return static_cast<float>(axis == 0 ? column : row) * 0.5f;
}

void LayoutGroup::Place(RectTransform* child, Vector2 inset, Vector2 size) {
    // Anchored at the group's top-left corner, so the child's place does not depend on its old anchors.
    child->anchorMin = {0.0f, 1.0f};
    child->anchorMax = {0.0f, 1.0f};
    child->sizeDelta = size;
    // Inset 10, 20 and size 100 by 40 with a central pivot give 60, -40.
    child->anchoredPosition = {inset.x + size.x * child->pivot.x,
                               -(inset.y + size.y * (1.0f - child->pivot.y))};
}

// An enabled group wins over a graphic on the same object; with neither, the size is zero.
Vector2 PreferredSizeOf(GameObject* child, float width) {
    if (LayoutGroup* g = child->GetComponent<LayoutGroup>(); g && g->enabled) {
        return g->PreferredSize();
    }
    if (Graphic* g = child->GetComponent<Graphic>(); g && g->enabled) {
        return g->PreferredSize(width);
    }
    return {};
}

} // namespace engine::ui
