/*
 * Turns anchors, pivot, position and size into a frame in two ways. ApplyPlacement stores the
 * result of a layout pass, while FrameOf works the frame out on demand by walking up to the root
 * canvas and leaves the stored one alone. Both rely on AdoptTransformPosition, which has to run
 * before a placement is computed: ApplyPlacement overwrites the Transform's position, so a change
 * made there would be lost.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

void RectTransform::Describe(FieldList<RectTransform>& f) {
    f.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);
}

void RectTransform::AdoptTransformPosition() {
    const Vector3 local = transform->localPosition();
    // The difference from the last written position is what other code has moved: written 20 and
    // now 30 adds 10 to anchoredPosition. Before the first ApplyPlacement there is nothing to
    // compare with, so the Transform is ignored.
    if (written && (local.x != writtenLocal.x || local.y != writtenLocal.y)) {
        anchoredPosition += Vector2(local.x - writtenLocal.x, local.y - writtenLocal.y);
        // Remembered so that a second call before the next layout does not add the same move
        // again.
        writtenLocal = {local.x, local.y};
    }
    auto bad = [](Vector2 v) { return !(v.x - v.x == 0.0f && v.y - v.y == 0.0f); };
    if (bad(anchorMin) || bad(anchorMax) || bad(pivot) || bad(anchoredPosition) || bad(sizeDelta)) {
        if (!warnedNaN) {
            warnedNaN = true;
            Log::Warning("UI: '{}' has a rectangle value that is not a number; it reads as 0",
                         gameObject->name);
        }
        anchorMin = RectMath::Finite(anchorMin);
        anchorMax = RectMath::Finite(anchorMax);
        pivot = RectMath::Finite(pivot);
        anchoredPosition = RectMath::Finite(anchoredPosition);
        sizeDelta = RectMath::Finite(sizeDelta);
    }
}

void RectTransform::ApplyPlacement(const RectPlacement& placement, const RectFrame& parent) {
    frame.rect = placement.rect;
    const Vector3 scale = transform->localScale();
    frame.scale = Vector2::Scale(parent.scale, {scale.x, scale.y});
    frame.pivot = parent.pivot + Vector2::Scale(parent.scale, placement.localPosition);
    const Vector3 local = transform->localPosition();
    if (local.x != placement.localPosition.x || local.y != placement.localPosition.y) {
        transform->SetLocalPosition({placement.localPosition.x, placement.localPosition.y, local.z});
    }
    // The baseline for the next AdoptTransformPosition; without it the layout's own write would
    // look like a move by game code.
    writtenLocal = placement.localPosition;
    written = true;
}

RectFrame RectTransform::CurrentFrame() {
    return FrameOf(transform);
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    Transform* parent = transform->parent();
    const float parentSize =
        parent ? (axis == 0 ? FrameOf(parent).rect.width : FrameOf(parent).rect.height) : 0.0f;
    // A parent 400 wide with anchors 0.25 and 0.75 gives a region of 200, so a size of 250 stores
    // a sizeDelta of 50. Without a parent the region is 0.
    const float region = parentSize * (axis == 0 ? anchorMax.x - anchorMin.x : anchorMax.y - anchorMin.y);
    (axis == 0 ? sizeDelta.x : sizeDelta.y) = size - region;
}

void RectTransform::SetInsetAndSizeFromParentEdge(int axis, float inset, float size) {
    // From the parent's minimum edge (left or bottom).
    if (axis == 0) {
        anchorMin.x = anchorMax.x = 0.0f;
        sizeDelta.x = size;
        // The pivot is what gets placed: inset 10, size 40 and pivot 0.5 give 30.
        anchoredPosition.x = inset + size * pivot.x;
    } else {
        anchorMin.y = anchorMax.y = 0.0f;
        sizeDelta.y = size;
        anchoredPosition.y = inset + size * pivot.y;
    }
}

RectFrame FrameOf(Transform* transform) {
    if (!transform) {
        return {};
    }
    GameObject* go = transform->gameObject;
    // A root canvas ends the recursion and supplies its own frame, so its RectTransform is not
    // consulted.
    if (Canvas* canvas = go->GetComponent<Canvas>(); canvas && canvas->IsRootCanvas()) {
        return canvas->RootFrame();
    }
    RectTransform* rt = go->GetComponent<RectTransform>();
    Transform* parent = transform->parent();
    const RectFrame parentFrame = parent ? FrameOf(parent) : RectFrame{};
    if (!rt) {
        RectFrame f = parentFrame;
        const Vector3 local = transform->localPosition();
        f.pivot = parentFrame.pivot + Vector2::Scale(parentFrame.scale, {local.x, local.y});
        // The pivot moved by the local position, so the rectangle shifts back by as much and
        // covers the same screen area as the parent's.
        f.rect.x = parentFrame.rect.x - local.x;
        f.rect.y = parentFrame.rect.y - local.y;
        return f;
    }
    // Asking for a frame can therefore change anchoredPosition.
    rt->AdoptTransformPosition();
    const RectPlacement p = RectMath::Place(parentFrame.rect, rt->anchorMin, rt->anchorMax, rt->pivot,
                                            rt->anchoredPosition, rt->sizeDelta);
    RectFrame f;
    f.rect = p.rect;
    const Vector3 scale = transform->localScale();
    f.scale = Vector2::Scale(parentFrame.scale, {scale.x, scale.y});
    f.pivot = parentFrame.pivot + Vector2::Scale(parentFrame.scale, p.localPosition);
    return f;
}

} // namespace engine::ui
