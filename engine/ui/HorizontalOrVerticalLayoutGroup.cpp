/*
 * Lines children up along mainAxis (0 is x, 1 is y) and aligns them across it. Rows and columns
 * share the code by reading vectors through At, with 1 - mainAxis as the cross axis. Arrange
 * measures the children into sizes, shares out or aligns the spare room, then places them in a
 * second loop, as no position is known before the total is. PreferredSize only measures and adds
 * up.
 */
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

#include <algorithm>

namespace engine::ui {

namespace {
// Returns a reference, so a component can be assigned by axis number.
float& At(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float At(const Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
// The child's size in a group rectangle, from its own fields (what it keeps when not controlled).
Vector2 OwnSize(const RectTransform* child, const Rect& groupRect) {
    return RectMath::Place(groupRect, child->anchorMin, child->anchorMax, child->pivot,
                           child->anchoredPosition, child->sizeDelta)
        .rect.size();
}
} // namespace

void HorizontalOrVerticalLayoutGroup::Describe(FieldList<HorizontalOrVerticalLayoutGroup>& f) {
    f.Base<LayoutGroup>();
    f.Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing)
        .Field("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth)
        .Field("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight)
        .Field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth)
        .Field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight);
}

Vector2 HorizontalOrVerticalLayoutGroup::PreferredSize() {
    const bool control[2] = {childControlWidth, childControlHeight};
    Vector2 total;
    const auto& children = Children();
    for (RectTransform* child : children) {
        // Measured against the parent's rectangle, or an empty one when there is no parent.
        const Vector2 own =
            OwnSize(child, child->transform->parent() ? FrameOf(child->transform->parent()).rect : Rect());
        const Vector2 preferred = PreferredSizeOf(child->gameObject, own.x);
        Vector2 size;
        for (int a = 0; a < 2; ++a) {
            At(size, a) = control[a] ? At(preferred, a) : At(own, a);
        }
        // Lengths add up along the line and the largest counts across it: 40 by 20 and 60 by 30 in
        // a row with a spacing of 5 come to 105 by 30.
        At(total, mainAxis) += At(size, mainAxis);
        At(total, 1 - mainAxis) = std::max(At(total, 1 - mainAxis), At(size, 1 - mainAxis));
    }
    // size() is unsigned, so subtracting 1 from an empty list would wrap round to a huge count.
    if (children.size() > 1) {
        At(total, mainAxis) += spacing * static_cast<float>(children.size() - 1);
    }
    return total + Vector2(padding.horizontal(), padding.vertical());
}

void HorizontalOrVerticalLayoutGroup::Arrange(const Rect& rect) {
    const auto& children = Children();
    // Also keeps the unsigned subtraction and the division below away from a count of zero.
    if (children.empty()) {
        return;
    }
    const bool control[2] = {childControlWidth, childControlHeight};
    const bool expand[2] = {childForceExpandWidth, childForceExpandHeight};
    const int main = mainAxis, cross = 1 - mainAxis;
    // Padding wider than the rectangle leaves no room rather than a negative size.
    const Vector2 inner(std::max(0.0f, rect.width - padding.horizontal()),
                        std::max(0.0f, rect.height - padding.vertical()));
    sizes.clear();
    sizes.reserve(children.size());
    float used = spacing * static_cast<float>(children.size() - 1);
    for (RectTransform* child : children) {
        Vector2 size = OwnSize(child, rect);
        // A height may depend on the width, so a column offers its inner width to the children it
        // controls. In a row the width is itself being asked for, and the hint is 0. A child that
        // keeps its width is measured at that width.
        const float widthHint = control[0] ? (main == 0 ? 0.0f : inner.x) : size.x;
        const Vector2 preferred = PreferredSizeOf(child->gameObject, widthHint);
        for (int a = 0; a < 2; ++a) {
            if (control[a]) {
                At(size, a) = At(preferred, a);
            }
        }
        if (control[cross] && expand[cross]) {
            At(size, cross) = At(inner, cross);
        }
        used += At(size, main);
        sizes.push_back(size);
    }
    // Negative when the children do not fit; they are then neither shrunk nor shifted, and the
    // line runs over its far end.
    const float spare = At(inner, main) - used;
    // Two children of 100 with a spacing of 10 in a room of 300 use 210, which leaves 90 spare and
    // a share of 45 each.
    const float share = expand[main] && spare > 0.0f ? spare / static_cast<float>(children.size()) : 0.0f;
    // Without expansion a short line sits where the alignment puts it.
    float pos = (main == 0 ? static_cast<float>(padding.left) : static_cast<float>(padding.top)) +
                (share == 0.0f && spare > 0.0f ? spare * AlignmentFactor(main) : 0.0f);
    const float crossStart = cross == 0 ? static_cast<float>(padding.left) : static_cast<float>(padding.top);
    for (size_t i = 0; i < children.size(); ++i) {
        Vector2 size = sizes[i];
        float slot = At(size, main) + share;
        float inSlot = 0.0f;
        // A controlled child takes the whole slot, while another keeps its size and is aligned
        // inside it. In the example above, controlled children become 145 wide and start at 0 and
        // 155 past the padding.
        if (control[main]) {
            At(size, main) = slot;
        } else {
            inSlot = (slot - At(size, main)) * AlignmentFactor(main);
        }
        Vector2 inset;
        At(inset, main) = pos + inSlot;
        // Not clamped, so a child larger than the line sticks out on the sides its alignment
        // gives.
        At(inset, cross) = crossStart + (At(inner, cross) - At(size, cross)) * AlignmentFactor(cross);
        Place(children[i], inset, size);
        pos += slot + spacing;
    }
}

} // namespace engine::ui
