#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillory {

// Which ground cells of the level are painted: a square of size x size cells over the world square
// from -halfExtent to +halfExtent on x and z, with a running count of the painted ones. It knows
// nothing of scenes, so the arithmetic is tested and measured alone.
//
// Cell (i, j) lies at about x = (size / 2 - i) * cellSize, z = (size / 2 - j) * cellSize: the first
// index runs along world x, the second along world z, both from the +halfExtent edge.
class CoverageGrid {
public:
    // Grids larger than this per side are refused (the cells are bits: 8 MiB at this size).
    static constexpr int kMaxSize = 8192;

    // Allocates size x size unpainted cells, once; the stamps after it allocate nothing. The caller
    // passes sizes from 1 to kMaxSize and a finite, positive halfExtent.
    void Reset(int size, float halfExtent);

    // Paints (state true) or unpaints the axis-aligned rectangle centred on world (x, z), of full
    // width sizeX along x and sizeZ along z: round(size / 2 / cellSize) cells either side of the
    // centre's cell on each axis, halves rounding to even, clipped to the grid. Touches only the
    // cells of that rectangle; non-finite input marks nothing.
    void Stamp(float x, float z, float sizeX, float sizeZ, bool state);

    // A team match's start: team 1 gets the half with first index below ceil(size / 2) (positive x)
    // painted and the rest unpainted; any other team the opposite half.
    void FillHalf(int team);

    bool Cell(int i, int j) const {
        const uint64_t word = cells[static_cast<std::size_t>(i) * static_cast<std::size_t>(wordsPerRow) +
                                    static_cast<std::size_t>(j >> 6)];
        return ((word >> (j & 63)) & 1) != 0;
    }
    int Size() const { return n; }
    int CellsActiveCount() const { return cellsActiveCount; }
    // cellsActiveCount / gridSqrSize * 100, in single precision, as of the last change.
    float PercentCompleted() const { return percentCompleted; }
    float CellSize() const { return cellSize; }
    int GridHalfSize() const { return gridHalfSize; }
    int GridSqrSize() const { return gridSqrSize; }

private:
    // The one way cells change, so the count always matches them: cells j0..j1 of row x take
    // state, and the count moves by the cells that actually changed. A car stamps a few thousand
    // cells a frame, so the row is counted and written 64 cells (one word) at a time.
    void SetCellStates(int x, int j0, int j1, bool state) {
        if (j1 < j0) {
            return;
        }
        uint64_t* row = cells.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(wordsPerRow);
        const int w0 = j0 >> 6;
        const int w1 = j1 >> 6;
        int painted = 0;
        int changed = 0;
        for (int w = w0; w <= w1; ++w) {
            const int lo = w == w0 ? j0 & 63 : 0;
            const int hi = w == w1 ? j1 & 63 : 63;
            const uint64_t mask = (~uint64_t{0} >> (63 - hi)) & (~uint64_t{0} << lo);
            painted += std::popcount(row[w] & mask);
            changed += hi - lo + 1;
            row[w] = state ? row[w] | mask : row[w] & ~mask;
        }
        cellsActiveCount += state ? changed - painted : -painted;
    }
    void UpdatePercent();

    // One bit a cell, rows padded to whole words: an eighth of the memory of a byte a cell (512 KiB
    // rather than 4 MiB at 2048 a side), held for the whole round.
    std::vector<uint64_t> cells;
    int wordsPerRow = 0;
    int n = 0;
    int cellsActiveCount = 0;
    float percentCompleted = 0.0f;
    float cellSize = 0.0f;
    int gridHalfSize = 0;
    int gridSqrSize = 0;
};

} // namespace quillory
