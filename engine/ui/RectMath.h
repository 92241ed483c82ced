#pragma once

#include "engine/core/Rect.h"
#include "engine/core/Vector2.h"

namespace engine::ui {

// A rectangle as laid out: `rect` is in the element's own units around its pivot (the pivot is the
// origin), `pivot` is where that origin lies in screen pixels and `scale` turns own units into pixels.
struct RectFrame {
    Rect rect;
    Vector2 pivot;
    Vector2 scale{1.0f, 1.0f};

    Rect World() const {
        return {pivot.x + rect.x * scale.x, pivot.y + rect.y * scale.y, rect.width * scale.x,
                rect.height * scale.y};
    }
    // A screen point in own units, measured from the pivot.
    Vector2 ToLocal(Vector2 screen) const {
        return {scale.x != 0.0f ? (screen.x - pivot.x) / scale.x : 0.0f,
                scale.y != 0.0f ? (screen.y - pivot.y) / scale.y : 0.0f};
    }
};

struct RectPlacement {
    Rect rect;             // around the element's own pivot
    Vector2 localPosition; // the pivot's place from the parent's pivot, in the parent's units
};

// The rectangle rules: the anchors pick a region of the parent's rectangle (a point when min equals
// max), sizeDelta is what the rectangle adds to that region's size, and anchoredPosition moves the
// pivot from the point the pivot picks in the anchor region.
class RectMath {
public:
    static RectPlacement Place(const Rect& parentRect, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                               Vector2 anchoredPosition, Vector2 sizeDelta);
    // The factor from reference units to pixels that keeps the reference resolution's width (match 0),
    // height (match 1) or a blend of both, in log space. Bad sizes read as 1 pixel.
    static float ScaleWithScreenSize(Vector2 screen, Vector2 reference, float match);
    // NaN and infinities to 0.
    static float Finite(float v) { return v - v == 0.0f ? v : 0.0f; }
    static Vector2 Finite(Vector2 v) { return {Finite(v.x), Finite(v.y)}; }
};

} // namespace engine::ui
