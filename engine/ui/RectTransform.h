#pragma once

#include "engine/core/FieldList.h"
#include "engine/ui/RectMath.h"
#include "engine/ui/UIBehaviour.h"

namespace engine::ui {

class Canvas;

// The rectangle of a UI element, beside its Transform (which keeps the hierarchy). Authored fields:
//   anchorMin, anchorMax  [0.5, 0.5]  the region of the parent's rectangle the element hangs from
//   pivot                 [0.5, 0.5]  the point of the element that anchoredPosition places
//   anchoredPosition      [0, 0]      the pivot's offset from the anchors' reference point
//   sizeDelta             [100, 100]  added to the anchor region's size
// Layout writes the Transform's local position (x, y) from these; a local position that game code
// sets on the Transform is taken back into anchoredPosition. Rotation is not applied to rectangles.
class RectTransform : public UIBehaviour {
public:
    RectTransform() : UIBehaviour(KindRect) {}
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100.0f, 100.0f};

    // The rectangle in the element's own units around its pivot, as of the latest layout.
    Rect rect() const { return frame.rect; }
    // Where it lies on the screen now (worked out from the parents, with any change since the latest layout).
    RectFrame CurrentFrame();
    Rect WorldRect() { return CurrentFrame().World(); }
    // As of the latest layout; cheap.
    const RectFrame& LaidOutFrame() const { return frame; }

    void SetSizeWithCurrentAnchors(int axis, float size);
    // Sets anchors and size so the element sits at an edge-independent place in its parent: a helper
    // for layout groups.
    void SetInsetAndSizeFromParentEdge(int axis, float inset, float size);

    static void Describe(FieldList<RectTransform>& f);

    // Layout internals.
    void AdoptTransformPosition();
    void ApplyPlacement(const RectPlacement& placement, const RectFrame& parent);
    void SetLaidOutFrame(const RectFrame& f) { frame = f; }
    // Set by a scroll view on its viewport: descendants are clipped to this rectangle.
    bool clipsChildren = false;

private:
    RectFrame frame;
    Vector2 writtenLocal;
    bool written = false;
    bool warnedNaN = false;
};

// The frame of any transform in a canvas: its RectTransform's, or for an object without one the
// whole of its parent's rectangle.
RectFrame FrameOf(Transform* transform);

} // namespace engine::ui
