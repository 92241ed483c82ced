/*
 * Turns world rectangles into runs of grid cells and keeps the painted share current. Reset comes
 * first, since it sets the scale the stamps divide by. Stamp and FillHalf then write row by row
 * through SetCellStates, which moves the count, and finish by refreshing the percentage from it.
 */
#include "game/paint/CoverageGrid.h"

#include "engine/core/Mathf.h"

#include <algorithm>
#include <cmath>

namespace quillory {

void CoverageGrid::Reset(int size, float halfExtent) {
    n = size;
    gridSqrSize = n * n;
    gridHalfSize = n / 2;
    cellSize = (halfExtent + halfExtent) / static_cast<float>(n);
    // Rounds up so the last cells of a row have a word: 100 cells need (100 + 63) / 64 = 2.
    wordsPerRow = (n + 63) / 64;
    cells.assign(static_cast<size_t>(n) * static_cast<size_t>(wordsPerRow), uint64_t{0});
    cellsActiveCount = 0;
    percentCompleted = 0.0f;
}

void CoverageGrid::Stamp(float x, float z, float sizeX, float sizeZ, bool state) {
    if (n > 0 && std::isfinite(x) && std::isfinite(z) && std::isfinite(sizeX) && std::isfinite(sizeZ)) {
        using engine::Mathf;
        const int hx = Mathf::RoundToInt(sizeX * 0.5f / cellSize);
        const int hz = Mathf::RoundToInt(sizeZ * 0.5f / cellSize);
        // The minus mirrors the axis: with 100 cells of width 1, x = 10 gives 50 - 10 = 40, and a
        // width of 6 covers rows 37 to 43.
        const float cx = static_cast<float>(gridHalfSize) - x / cellSize;
        const float cz = static_cast<float>(gridHalfSize) - z / cellSize;
        // Clipping the index range gives the same cells as skipping those outside one by one.
        const int i0 = std::max(Mathf::RoundToInt(cx - static_cast<float>(hx)), 0);
        const int i1 = std::min(Mathf::RoundToInt(cx + static_cast<float>(hx)), n - 1);
        const int j0 = std::max(Mathf::RoundToInt(cz - static_cast<float>(hz)), 0);
        const int j1 = std::min(Mathf::RoundToInt(cz + static_cast<float>(hz)), n - 1);
        for (int i = i0; i <= i1; ++i) {
            SetCellStates(i, j0, j1, state);
        }
    }
    UpdatePercent();
}

void CoverageGrid::FillHalf(int team) {
    // An odd size rounds up: n = 5 gives 3, so rows 0 to 2 are team 1's.
    const int half = static_cast<int>(std::ceil(static_cast<double>(n) * 0.5));
    for (int i = 0; i < n; ++i) {
        SetCellStates(i, 0, n - 1, team == 1 ? i < half : i >= half);
    }
    UpdatePercent();
}

void CoverageGrid::UpdatePercent() {
    percentCompleted = gridSqrSize > 0
                           ? static_cast<float>(cellsActiveCount) / static_cast<float>(gridSqrSize) * 100.0f
                           : 0.0f;
}

} // namespace quillory
