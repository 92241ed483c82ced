// Rows, columns and grids placing their children inside their padded rectangle.
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace ui_testing;

// Tests that build a small canvas, put a layout group on a container, run one UI rebuild and
// compare where the children end up with figures worked out by hand. The container sits at the
// screen's origin, so world rectangles read almost directly as container coordinates. World y
// grows upwards while the expected values count down from the top edge, so each check flips y
// first. The group's fields must be set before the rebuild, because the rectangles are read
// straight after it.
class LayoutGroupTest : public UiFixture {
protected:
    // A 300 × 100 container at the screen's bottom-left corner with three 50 × 20 children.
    GameObject* MakeRow(std::vector<GameObject*>& children, int count = 3) {
        // The canvas is not returned; a caller that needs to remove the whole tree reaches it as
        // the row's parent.
        GameObject* canvas = MakeCanvas("Canvas");
        GameObject* row = MakeAt("Row", canvas, {0, 0, 300, 100});
        for (int i = 0; i < count; ++i) {
            // Every child starts at the same centred spot, so a child found in its expected place
            // was put there by the group and not by its own anchors.
            children.push_back(MakeRect("Child" + std::to_string(i), row, {0.5f, 0.5f}, {0, 0}, {50, 20}));
        }
        return row;
    }
    // The child's rectangle as insets from the container's top-left corner: x, y down, width, height.
    Rect Inset(GameObject* child) {
        // Only valid after a rebuild, when the group has written the child's rectangle.
        const Rect r = WorldRectOf(child);
        // The 100 is the height of MakeRow's container, whose bottom is at y 0. A child whose top
        // edge is at world y 95 therefore has an inset of 5. A container of another height or
        // position would need another figure here.
        return {r.x, 100.0f - r.yMax(), r.width, r.height};
    }
};

// Runs one row through packed, expanded and controlled layouts. Padding leaves an inner area of
// 280 × 90, and three 50 wide children with two gaps of 10 take 170 of its width, so 110 is left
// over for alignment or expansion to use.
TEST_F(LayoutGroupTest, HorizontalGroupAlignsExpandsAndControlsItsChildren) {
    struct Case {
        const char* what;
        TextAnchor alignment;
        bool controlWidth, controlHeight, expandWidth, expandHeight;
        // Indexed by child in the loop below, so each case needs as many entries as MakeRow makes
        // children, three by default.
        std::vector<Rect> insets;
    };
    const float slot = (280.0f - 20.0f) / 3.0f; // the inner width less spacing, shared out
    // Middle alignment puts half of the spare 110 before the first child: 10 + 55 = 65 across and
    // 5 + (90 - 20) / 2 = 40 down. Lower right puts all of it there: 120 and 75. With expanded
    // slots of about 86.67 and uncontrolled children, alignment works inside each slot instead, so
    // a centred child is shifted by (86.67 - 50) / 2, about 18.33.
    const Case cases[] = {
        {"packed at the top left",
         TextAnchor::UpperLeft,
         false,
         false,
         false,
         false,
         {{10, 5, 50, 20}, {70, 5, 50, 20}, {130, 5, 50, 20}}},
        {"packed in the middle",
         TextAnchor::MiddleCenter,
         false,
         false,
         false,
         false,
         {{65, 40, 50, 20}, {125, 40, 50, 20}, {185, 40, 50, 20}}},
        {"packed at the bottom right",
         TextAnchor::LowerRight,
         false,
         false,
         false,
         false,
         {{120, 75, 50, 20}, {180, 75, 50, 20}, {240, 75, 50, 20}}},
        {"slots expanded, children kept",
         TextAnchor::UpperLeft,
         false,
         false,
         true,
         false,
         {{10, 5, 50, 20}, {10 + slot + 10, 5, 50, 20}, {10 + 2 * (slot + 10), 5, 50, 20}}},
        {"slots expanded, children centred in them",
         TextAnchor::UpperCenter,
         false,
         false,
         true,
         false,
         {{10 + (slot - 50) / 2, 5, 50, 20},
          {20 + slot + (slot - 50) / 2, 5, 50, 20},
          {30 + 2 * slot + (slot - 50) / 2, 5, 50, 20}}},
        {"sizes controlled and expanded",
         TextAnchor::UpperLeft,
         true,
         true,
         true,
         true,
         {{10, 5, slot, 90}, {20 + slot, 5, slot, 90}, {30 + 2 * slot, 5, slot, 90}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GameObject*> children;
        GameObject* row = MakeRow(children);
        auto* group = row->AddComponent<HorizontalLayoutGroup>();
        // 10 at the left and right, 5 at the top and bottom.
        group->padding = {10, 10, 5, 5};
        group->spacing = 10.0f;
        group->childAlignment = c.alignment;
        group->childControlWidth = c.controlWidth;
        group->childControlHeight = c.controlHeight;
        group->childForceExpandWidth = c.expandWidth;
        group->childForceExpandHeight = c.expandHeight;
        Ui().Rebuild();
        for (size_t i = 0; i < children.size(); ++i) {
            EXPECT_TRUE(RectNear(Inset(children[i]), c.insets[i])) << "child " << i;
        }
        // Each case builds its own canvas, so the old tree goes away at once, before the next
        // rebuild could lay it out again.
        Object::DestroyImmediate(row->transform->parent()->gameObject);
    }
}

// Shows that an inactive child takes neither a slot nor a gap, and that a controlled height
// without expansion comes from what the child prefers.
TEST_F(LayoutGroupTest, VerticalGroupSkipsInactiveChildrenAndSizesTextsToTheirPreferredHeight) {
    std::vector<GameObject*> children;
    GameObject* column = MakeRow(children);
    auto* group = column->AddComponent<VerticalLayoutGroup>();
    group->spacing = 4.0f;
    group->childControlWidth = true;
    group->childControlHeight = true;
    group->childForceExpandWidth = true;
    group->childForceExpandHeight = false;
    // Were the middle child still counted, its extra gap would push the text from 4 down to 8.
    children[1]->SetActive(false);
    auto* label = children[2]->AddComponent<Text>();
    label->fontFamily = "DejaVu Sans Mono";
    label->fontFace = "Book";
    label->text = "GO";
    label->fontSize = 20;
    Ui().Rebuild();
    // The plain child prefers no height; the text its line's height.
    EXPECT_TRUE(RectNear(Inset(children[0]), {0, 0, 300, 0}));
    // Asked at the column's full width of 300, which is the width the group gives the text, so
    // both measure the same line.
    const float lineHeight = label->preferredHeight(300.0f);
    EXPECT_GT(lineHeight, 15.0f);
    EXPECT_TRUE(RectNear(Inset(children[2]), {0, 4, 300, lineHeight}, 0.05f));
    // No height for the plain child, one gap of 4 and the text's line; padding is left at its
    // default.
    EXPECT_NEAR(group->PreferredSize().y, lineHeight + 4.0f, 0.05f);
}

// Five cells of 100 × 50 with gaps of 10 in a 320 × 200 grid. Three columns fit exactly, as 3 ×
// 100 + 2 × 10 = 320, and three rows take 170 while a fourth would need 230.
TEST_F(LayoutGroupTest, GridFillsFromItsCornerAlongItsAxisWithinTheConstraint) {
    struct Case {
        const char* what;
        GridCorner corner;
        GridAxis axis;
        GridConstraint constraint;
        TextAnchor alignment;
        // Needs five entries, one for each cell made in the loop below.
        std::vector<Vector2> cells; // inset of each child's top-left corner
    };
    // Two fixed columns turn five cells into three rows, a block of 210 × 170. Centring it leaves
    // (320 - 210) / 2 = 55 at the side and (200 - 170) / 2 = 15 above, which is where the last
    // case starts.
    const Case cases[] = {
        {"rows from the top left",
         GridCorner::UpperLeft,
         GridAxis::Horizontal,
         GridConstraint::Flexible,
         TextAnchor::UpperLeft,
         {{0, 0}, {110, 0}, {220, 0}, {0, 60}, {110, 60}}},
        {"rows from the top right",
         GridCorner::UpperRight,
         GridAxis::Horizontal,
         GridConstraint::Flexible,
         TextAnchor::UpperLeft,
         {{220, 0}, {110, 0}, {0, 0}, {220, 60}, {110, 60}}},
        // Three rows fit; the block of them sits at the top, filled upwards from its bottom row.
        {"columns from the bottom left",
         GridCorner::LowerLeft,
         GridAxis::Vertical,
         GridConstraint::Flexible,
         TextAnchor::UpperLeft,
         {{0, 120}, {0, 60}, {0, 0}, {110, 120}, {110, 60}}},
        {"two fixed columns",
         GridCorner::UpperLeft,
         GridAxis::Horizontal,
         GridConstraint::FixedColumnCount,
         TextAnchor::UpperLeft,
         {{0, 0}, {110, 0}, {0, 60}, {110, 60}, {0, 120}}},
        {"centred block",
         GridCorner::UpperLeft,
         GridAxis::Horizontal,
         GridConstraint::FixedColumnCount,
         TextAnchor::MiddleCenter,
         {{55, 15}, {165, 15}, {55, 75}, {165, 75}, {55, 135}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* canvas = MakeCanvas("Canvas");
        GameObject* grid = MakeAt("Grid", canvas, {0, 0, 320, 200});
        std::vector<GameObject*> children;
        for (int i = 0; i < 5; ++i) {
            // The 10 × 10 size must not survive: the grid gives each child its cell size, whatever
            // size the child had.
            children.push_back(MakeRect("Cell" + std::to_string(i), grid, {0.5f, 0.5f}, {0, 0}, {10, 10}));
        }
        auto* layout = grid->AddComponent<GridLayoutGroup>();
        layout->cellSize = {100, 50};
        layout->spacing = {10, 10};
        layout->startCorner = c.corner;
        layout->startAxis = c.axis;
        layout->constraint = c.constraint;
        // Set in the flexible cases too, where it must have no effect: those still expect three to
        // a line.
        layout->constraintCount = 2;
        layout->childAlignment = c.alignment;
        Ui().Rebuild();
        for (size_t i = 0; i < children.size(); ++i) {
            const Rect r = WorldRectOf(children[i]);
            // The 200 is the grid's height, used to turn world y into an inset from the top.
            EXPECT_TRUE(
                RectNear({r.x, 200.0f - r.yMax(), r.width, r.height}, {c.cells[i].x, c.cells[i].y, 100, 50}))
                << "cell " << i;
        }
        Object::DestroyImmediate(canvas);
    }
}

} // namespace
