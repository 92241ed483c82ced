/*
 * Holds the arithmetic behind UI rectangles, with no state: placing a rectangle from its anchors,
 * and finding the canvas scale for a screen size.
 */
#include "engine/ui/RectMath.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

RectPlacement RectMath::Place(const Rect& parentRect, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                              Vector2 anchoredPosition, Vector2 sizeDelta) {
    const Vector2 pmin = parentRect.position();
    const Vector2 psize = parentRect.size();
    const Vector2 amin = pmin + Vector2::Scale(psize, anchorMin);
    const Vector2 amax = pmin + Vector2::Scale(psize, anchorMax);
    // Parent x from -100 to 100, anchors 0 and 1, pivot 0.5 and sizeDelta -20 give a width of 180,
    // a reference of 0 and rect.x = -90.
    const Vector2 size = (amax - amin) + sizeDelta;
    const Vector2 reference = amin + Vector2::Scale(amax - amin, pivot);
    RectPlacement out;
    out.localPosition = reference + anchoredPosition;
    out.rect = Rect(-size.x * pivot.x, -size.y * pivot.y, size.x, size.y);
    return out;
}

float RectMath::ScaleWithScreenSize(Vector2 screen, Vector2 reference, float match) {
    auto sane = [](float v) { return v - v == 0.0f && v >= 1.0f ? v : 1.0f; };
    const float logW = std::log2(sane(screen.x) / sane(reference.x));
    const float logH = std::log2(sane(screen.y) / sane(reference.y));
    const float m = match - match == 0.0f ? std::clamp(match, 0.0f, 1.0f) : 0.0f;
    // Width ratio 2, height ratio 1 and match 0.5 give 2^0.5, about 1.41.
    return std::exp2(logW + (logH - logW) * m);
}

} // namespace engine::ui
