#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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
    // Grids larger than this per side are refused (the cells are bytes: 64 MiB at this size).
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
        return cells[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + j] != 0;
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
    // cells a frame, so the row is counted and written eight cells (one word) at a time.
    void SetCellStates(int x, int j0, int j1, bool state) {
        uint8_t* row = cells.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(n);
        const int count = j1 - j0 + 1;
        if (count <= 0) {
            return;
        }
        uint8_t* first = row + j0;
        const int painted = CountPainted(first, count);
        std::memset(first, state ? 1 : 0, static_cast<std::size_t>(count));
        cellsActiveCount += state ? count - painted : -painted;
    }
    // How many of the count cells from first are painted (each cell holds 0 or 1).
    static int CountPainted(const uint8_t* first, int count) {
        int painted = 0;
        int j = 0;
        for (; j + 8 <= count; j += 8) {
            uint64_t word;
            std::memcpy(&word, first + j, sizeof word);
            // Bytes of 0 or 1: a multiply by 0x0101...01 sums them into the top byte.
            painted += static_cast<int>((word * 0x0101010101010101ull) >> 56);
        }
        for (; j < count; ++j) {
            painted += first[j];
        }
        return painted;
    }
    void UpdatePercent();

    std::vector<uint8_t> cells;
    int n = 0;
    int cellsActiveCount = 0;
    float percentCompleted = 0.0f;
    float cellSize = 0.0f;
    int gridHalfSize = 0;
    int gridSqrSize = 0;
};

} // namespace quillory
