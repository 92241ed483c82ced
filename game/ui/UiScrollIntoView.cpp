/*
 * Converts the target's laid-out top and bottom into the view's local space and shifts the
 * content's anchored y by the overshoot.
 */
#include "game/ui/UiScrollIntoView.h"

#include "engine/ui/RectTransform.h"

namespace quillory {

void ScrollIntoViewVertically(const engine::ui::RectTransform& view, engine::ui::RectTransform& content,
                              const engine::ui::RectTransform& target) {
    const engine::ui::RectFrame& frame = view.LaidOutFrame();
    const engine::Rect world = target.LaidOutFrame().World();
    const float top = frame.ToLocal({world.xMin(), world.yMax()}).y;
    const float bottom = frame.ToLocal({world.xMin(), world.yMin()}).y;
    const engine::Rect& shown = frame.rect;
    // The top is tested first, so a target sticking out on both sides is aligned by its top.
    if (top > shown.yMax()) {
        content.anchoredPosition.y -= top - shown.yMax();
    } else if (bottom < shown.yMin()) {
        content.anchoredPosition.y += shown.yMin() - bottom;
    }
}

} // namespace quillory
