#pragma once

namespace engine::ui {
class RectTransform;
} // namespace engine::ui

namespace quillory {

// Moves a vertical list's content so that the target (a child of the content) lies whole inside
// the view, by the least distance; a target already inside leaves the content where it is. Both
// edges are compared in the view's own units, so the canvas scale does not matter.
void ScrollIntoViewVertically(const engine::ui::RectTransform& view, engine::ui::RectTransform& content,
                              const engine::ui::RectTransform& target);

} // namespace quillory
