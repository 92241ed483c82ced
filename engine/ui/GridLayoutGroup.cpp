/*
 * Places children in cells of one fixed size, whatever size they would like themselves. CellCounts
 * decides the number of columns and rows for both entry points: PreferredSize turns them into a
 * size, and Arrange turns each child's index into a cell and passes its inset to Place.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

void GridLayoutGroup::Describe(FieldList<GridLayoutGroup>& f) {
    f.Base<LayoutGroup>();
    f.EnumNames<GridCorner>({{"UpperLeft", GridCorner::UpperLeft},
                             {"UpperRight", GridCorner::UpperRight},
                             {"LowerLeft", GridCorner::LowerLeft},
                             {"LowerRight", GridCorner::LowerRight}});
    f.EnumNames<GridAxis>({{"Horizontal", GridAxis::Horizontal}, {"Vertical", GridAxis::Vertical}});
    f.EnumNames<GridConstraint>({{"Flexible", GridConstraint::Flexible},
                                 {"FixedColumnCount", GridConstraint::FixedColumnCount},
                                 {"FixedRowCount", GridConstraint::FixedRowCount}});
    f.Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Field("startCorner", &GridLayoutGroup::startCorner)
        .Field("startAxis", &GridLayoutGroup::startAxis)
        .Field("constraint", &GridLayoutGroup::constraint)
        .Field("constraintCount", &GridLayoutGroup::constraintCount);
}

// No children give 0 by 0; otherwise both counts are at least 1, which the divisions here and in
// Arrange rely on.
void GridLayoutGroup::CellCounts(size_t count, Vector2 size, int& columns, int& rows) const {
    const int n = static_cast<int>(count);
    const int fixed = std::max(1, constraintCount);
    if (n == 0) {
        columns = rows = 0;
        return;
    }
    if (constraint == GridConstraint::FixedColumnCount) {
        // Capped at the number of children, so 2 children with 5 fixed columns use 2. The other
        // count is rounded up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
        columns = std::min(fixed, n);
        rows = (n + columns - 1) / columns;
    } else if (constraint == GridConstraint::FixedRowCount) {
        rows = std::min(fixed, n);
        columns = (n + rows - 1) / rows;
    } else {
        const float innerW = size.x - padding.horizontal();
        const float innerH = size.y - padding.vertical();
        // A line of k cells has k - 1 gaps, so adding one gap to the room makes it k whole steps:
        // 320 wide with cells of 100 and gaps of 10 is 330 / 110 = 3. The 0.001 keeps rounding
        // from losing a cell that just fits. At least one cell is given even when none fits.
        auto fit = [](float room, float cell, float gap) {
            const float step = cell + gap;
            return step > 0.0f ? std::max(1, static_cast<int>(std::floor((room + gap + 0.001f) / step))) : 1;
        };
        if (startAxis == GridAxis::Horizontal) {
            columns = std::min(fit(innerW, cellSize.x, spacing.x), n);
            rows = (n + columns - 1) / columns;
        } else {
            rows = std::min(fit(innerH, cellSize.y, spacing.y), n);
            columns = (n + rows - 1) / rows;
        }
    }
}

Vector2 GridLayoutGroup::PreferredSize() {
    int columns = 0, rows = 0;
    const size_t n = Children().size();
    // A flexible grid prefers one row (or column) of everything.
    CellCounts(n, {1e9f, 1e9f}, columns, rows);
    const Vector2 cells(static_cast<float>(columns), static_cast<float>(rows));
    // The max keeps an empty grid at its padding alone, where -1 gaps would shrink it. Four cells
    // of 100 in a row with gaps of 10 want 430 plus padding.
    return {cells.x * cellSize.x + std::max(0.0f, cells.x - 1.0f) * spacing.x + padding.horizontal(),
            cells.y * cellSize.y + std::max(0.0f, cells.y - 1.0f) * spacing.y + padding.vertical()};
}

void GridLayoutGroup::Arrange(const Rect& rect) {
    const auto& children = Children();
    int columns = 0, rows = 0;
    CellCounts(children.size(), rect.size(), columns, rows);
    if (columns == 0) {
        return;
    }
    const Vector2 block(static_cast<float>(columns) * cellSize.x +
                            static_cast<float>(columns - 1) * spacing.x,
                        static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y);
    const Vector2 inner(rect.width - padding.horizontal(), rect.height - padding.vertical());
    // Leftover room is split by the alignment factor: 300 inside, a block of 210 and a factor of
    // 0.5 shift it by 45. A block larger than the room gives a negative shift and sticks out on
    // both sides at 0.5.
    const Vector2 start(static_cast<float>(padding.left) + (inner.x - block.x) * AlignmentFactor(0),
                        static_cast<float>(padding.top) + (inner.y - block.y) * AlignmentFactor(1));
    const bool fromRight = startCorner == GridCorner::UpperRight || startCorner == GridCorner::LowerRight;
    const bool fromBottom = startCorner == GridCorner::LowerLeft || startCorner == GridCorner::LowerRight;
    for (size_t i = 0; i < children.size(); ++i) {
        const int index = static_cast<int>(i);
        // With 3 columns filled by rows, index 4 lands in column 1, row 1. With 2 rows filled by
        // columns it lands in column 2, row 0.
        int column = startAxis == GridAxis::Horizontal ? index % columns : index / rows;
        int row = startAxis == GridAxis::Horizontal ? index / columns : index % rows;
        // Mirrors within the whole block, so an unfinished line also begins at the start corner:
        // the fourth child in 3 columns goes to column 2, and the gap is left on the left.
        if (fromRight) {
            column = columns - 1 - column;
        }
        if (fromBottom) {
            row = rows - 1 - row;
        }
        const Vector2 inset(start.x + static_cast<float>(column) * (cellSize.x + spacing.x),
                            start.y + static_cast<float>(row) * (cellSize.y + spacing.y));
        Place(children[i], inset, cellSize);
    }
}

} // namespace engine::ui
