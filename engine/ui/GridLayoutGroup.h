#pragma once

#include "engine/ui/LayoutGroup.h"

namespace engine::ui {

enum class GridCorner { UpperLeft, UpperRight, LowerLeft, LowerRight };
enum class GridAxis { Horizontal, Vertical };
enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };

// Children in cells of one size, filled from a corner along an axis. Authored fields, beside the group's:
//   cellSize        [100, 100]
//   spacing         [0, 0]
//   startCorner     "UpperLeft" | "UpperRight" | "LowerLeft" | "LowerRight"
//   startAxis       "Horizontal" (fill rows first) | "Vertical" (fill columns first)
//   constraint      "Flexible" (as many columns as fit) | "FixedColumnCount" | "FixedRowCount"
//   constraintCount 2
// The block of cells sits in the padded rectangle by the child alignment.
class GridLayoutGroup : public LayoutGroup {
public:
    Vector2 cellSize{100.0f, 100.0f};
    Vector2 spacing;
    GridCorner startCorner = GridCorner::UpperLeft;
    GridAxis startAxis = GridAxis::Horizontal;
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    void Arrange(const Rect& rect) override;
    Vector2 PreferredSize() override;

    static void Describe(FieldList<GridLayoutGroup>& f);

private:
    // Columns and rows for that many children in a rectangle of that width and height.
    void CellCounts(size_t count, Vector2 size, int& columns, int& rows) const;
};

} // namespace engine::ui
