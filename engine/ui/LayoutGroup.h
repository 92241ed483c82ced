#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/text/fonts/TextLayout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIBehaviour.h"

#include <vector>

namespace engine::ui {

struct RectOffset {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    static void Describe(FieldList<RectOffset>& f) {
        f.Field("left", &RectOffset::left)
            .Field("right", &RectOffset::right)
            .Field("top", &RectOffset::top)
            .Field("bottom", &RectOffset::bottom);
    }
    float horizontal() const { return static_cast<float>(left + right); }
    float vertical() const { return static_cast<float>(top + bottom); }
};

// Places its active children (those with a RectTransform) inside its own rectangle; layout runs it
// before it lays the children out. Authored fields shared by the groups:
//   padding         {left, right, top, bottom}  0
//   childAlignment  "UpperLeft" … "LowerRight"  where the children sit when they do not fill the space
class LayoutGroup : public UIBehaviour {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Sets the children's rectangles for the group's rectangle (own units).
    virtual void Arrange(const Rect& rect) = 0;
    // The room the children ask for, padding included.
    virtual Vector2 PreferredSize() = 0;

    static void Describe(FieldList<LayoutGroup>& f);

protected:
    LayoutGroup() : UIBehaviour(KindLayout) {}
    // The active children with a rectangle, in order. Filled into a buffer the group keeps, so a
    // layout pass allocates nothing once it has grown; valid until the next call.
    const std::vector<RectTransform*>& Children() const;
    // 0, 0.5 or 1 along an axis for the alignment (x from the left, y from the top).
    float AlignmentFactor(int axis) const;
    // Puts a child at an inset from the group's top-left corner with a size, in own units.
    static void Place(RectTransform* child, Vector2 insetFromTopLeft, Vector2 size);

private:
    mutable std::vector<RectTransform*> childBuffer;
};

// What a child would like to be: a nested group's preferred size, else its graphic's (text, sprite),
// else nothing (0).
Vector2 PreferredSizeOf(GameObject* child, float width);

} // namespace engine::ui
