#pragma once

#include "engine/ui/LayoutGroup.h"

namespace engine::ui {

// Children in a row (horizontal) or a column (vertical), in sibling order. Authored fields, beside the
// group's:
//   spacing                0     between neighbours
//   childControlWidth      true  sets the children's widths (to their preferred width), else keeps them
//   childControlHeight     true
//   childForceExpandWidth  true  shares the spare width out: to the children's sizes when controlled,
//                                else to the slots they are aligned in
//   childForceExpandHeight true
// Across the line a controlled child fills the line when it expands, else takes its preferred size.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;

    void Arrange(const Rect& rect) override;
    Vector2 PreferredSize() override;

    static void Describe(FieldList<HorizontalOrVerticalLayoutGroup>& f);

protected:
    explicit HorizontalOrVerticalLayoutGroup(int axis) : mainAxis(axis) {}

private:
    int mainAxis;
    // The children's sizes of a layout pass, kept so a pass allocates nothing once it has grown.
    std::vector<Vector2> sizes;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(0) {}
    static void Describe(FieldList<HorizontalLayoutGroup>& f) { f.Base<HorizontalOrVerticalLayoutGroup>(); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(1) {}
    static void Describe(FieldList<VerticalLayoutGroup>& f) { f.Base<HorizontalOrVerticalLayoutGroup>(); }
};

} // namespace engine::ui
