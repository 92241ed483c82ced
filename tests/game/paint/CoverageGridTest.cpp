/*
 * Checks the paint grid's cells, running count and percentage against results worked out
 * separately from them. A table of stamps is compared cell by cell with hand-written index blocks,
 * a random run compares the running count with a full recount, and two shorter tests cover derived
 * sizes and the half fill. Each grid gets its size from Reset before it is stamped, filled or
 * read. Both indices run against the world axes, so a larger x or z means a lower index.
 */
#include "game/paint/CoverageGrid.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using quillory::CoverageGrid;

// Counts through Cell alone and leaves the grid's own count out of it, so a count that drifted
// from the stored cells shows up as a difference.
int Recount(const CoverageGrid& grid) {
    int count = 0;
    for (int i = 0; i < grid.Size(); ++i) {
        for (int j = 0; j < grid.Size(); ++j) {
            count += grid.Cell(i, j) ? 1 : 0;
        }
    }
    return count;
}

struct Stamp {
    float x, z, sizeX, sizeZ;
    bool state = true;
};

// Cells [i0, i1] x [j0, j1], inclusive.
struct Block {
    int i0, i1, j0, j1;
    bool Has(int i, int j) const { return i >= i0 && i <= i1 && j >= j0 && j <= j1; }
};

// A level of half-size 50 on 100 cells a side: one world unit per cell, cell (i, j) at about
// x = 50 - i, z = 50 - j.
TEST(CoverageGridTest, StampsMarkTheirClippedRectangle) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::string name;
        std::vector<Stamp> stamps;
        // The painted cells afterwards: inside any painted block and no cleared one.
        std::vector<Block> painted;
        std::vector<Block> cleared;
    };
    // With unit cells a stamp reaches half its size, rounded, to each side of its centre cell, so
    // its width before clipping is an odd number of cells. Over the +x edge, x = 49 gives index 1
    // and width 10 reaches 5 cells: -4 to 6, clipped to 0 to 6.
    const std::vector<Case> cases = {
        {"zero size marks the centre's cell", {{0, 0, 0, 0}}, {{50, 50, 50, 50}}, {}},
        {"centre off the origin", {{10.2f, -7.8f, 0, 0}}, {{40, 40, 58, 58}}, {}},
        // 1.5 and 2.5 cells either side both round to 2: halves go to the even neighbour.
        {"width 3 rounds its half to 2", {{0, 0, 3, 3}}, {{48, 52, 48, 52}}, {}},
        {"width 5 rounds its half to 2", {{0, 0, 5, 5}}, {{48, 52, 48, 52}}, {}},
        {"width 7 rounds its half to 4", {{0, 0, 7, 1}}, {{46, 54, 50, 50}}, {}},
        {"centre between cells rounds to even", {{0.5f, 1.5f, 0, 0}}, {{50, 50, 48, 48}}, {}},
        {"centre between cells, wide", {{0.5f, 0, 4, 0}}, {{48, 52, 50, 50}}, {}},
        {"x = +L is the first index", {{50, 50, 0, 0}}, {{0, 0, 0, 0}}, {}},
        {"x = -L is past the last index", {{-50, 0, 0, 0}}, {}, {}},
        {"over the +x edge", {{49, 0, 10, 0}}, {{0, 6, 50, 50}}, {}},
        {"over the -z corner", {{-48, -48, 8, 8}}, {{94, 99, 94, 99}}, {}},
        {"wholly outside", {{200, 0, 10, 10}, {0, -75, 20, 20}}, {}, {}},
        {"larger than the level", {{0, 0, 1000, 1000}}, {{0, 99, 0, 99}}, {}},
        {"overlapping stamps count once",
         {{0, 0, 4, 4}, {2, 2, 4, 4}},
         {{48, 52, 48, 52}, {46, 50, 46, 50}},
         {}},
        {"unpaint inside a painted block",
         {{0, 0, 8, 8}, {0, 0, 2, 2, false}},
         {{46, 54, 46, 54}},
         {{49, 51, 49, 51}}},
        // Cells are kept 64 to a word: both blocks here cross from cell 63 to 64.
        {"across a word's edge",
         {{0, -14, 0, 9}, {0, -13, 0, 2, false}},
         {{50, 50, 60, 68}},
         {{50, 50, 62, 64}}},
        {"unpaint where nothing is painted", {{0, 0, 2, 2, false}}, {}, {}},
        {"paint then unpaint the same rectangle", {{5, 5, 6, 6}, {5, 5, 6, 6, false}}, {}, {}},
        {"painting twice changes nothing", {{0, 0, 2, 2}, {0, 0, 2, 2}}, {{49, 51, 49, 51}}, {}},
        {"non-finite input marks nothing",
         {{nan, 0, 2, 2}, {0, inf, 2, 2}, {0, 0, nan, 2}, {0, 0, 2, -inf}},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoverageGrid grid;
        grid.Reset(100, 50.0f);
        for (const Stamp& s : c.stamps) {
            grid.Stamp(s.x, s.z, s.sizeX, s.sizeZ, s.state);
        }
        int expected = 0;
        bool cellsMatch = true;
        for (int i = 0; i < 100; ++i) {
            for (int j = 0; j < 100; ++j) {
                // Painted blocks are joined first and cleared ones taken out afterwards, whatever
                // the order of the stamps, so a row that repaints a cleared cell can't be
                // described this way.
                bool want = false;
                for (const Block& b : c.painted) {
                    want = want || b.Has(i, j);
                }
                for (const Block& b : c.cleared) {
                    want = want && !b.Has(i, j);
                }
                expected += want ? 1 : 0;
                // Reports just the first wrong cell, yet the loops go on, since expected must
                // cover the whole grid for the checks below.
                if (grid.Cell(i, j) != want && cellsMatch) {
                    ADD_FAILURE() << "cell (" << i << ", " << j << ") is " << grid.Cell(i, j);
                    cellsMatch = false;
                }
            }
        }
        EXPECT_EQ(grid.CellsActiveCount(), expected);
        EXPECT_FLOAT_EQ(grid.PercentCompleted(), static_cast<float>(expected) / 10000.0f * 100.0f);
    }
}

TEST(CoverageGridTest, DerivedSizesFollowTheLevel) {
    CoverageGrid grid;
    grid.Reset(2048, 50.0f);
    EXPECT_FLOAT_EQ(grid.CellSize(), 100.0f / 2048.0f);
    EXPECT_EQ(grid.GridHalfSize(), 1024);
    EXPECT_EQ(grid.GridSqrSize(), 2048 * 2048);
    // A 13 x 13 unit stamp on this level covers 267 x 267 cells.
    grid.Stamp(0.0f, 0.0f, 13.0f, 13.0f, true);
    // One cell is 100 / 2048 = 0.0488 units, so half of 13 units is 133.12 cells, rounded to 133;
    // with the centre cell that makes 2 x 133 + 1 = 267.
    EXPECT_EQ(grid.CellsActiveCount(), 267 * 267);

    // Reuses the painted grid, so the zero count shows that old cells are cleared. The odd size
    // shows the half size rounding down: 7 / 2 gives 3.
    grid.Reset(7, 3.5f);
    EXPECT_EQ(grid.GridHalfSize(), 3);
    EXPECT_EQ(grid.CellsActiveCount(), 0) << "a reset starts unpainted";
}

TEST(CoverageGridTest, RunningCountMatchesARecountAfterRandomStamps) {
    std::mt19937 rng(20240611);
    // Centres range up to 10 units past the level's half-size of 30, so stamps can be clipped or
    // miss the grid altogether.
    std::uniform_real_distribution<float> where(-40.0f, 40.0f);
    std::uniform_real_distribution<float> size(0.0f, 12.0f);
    std::bernoulli_distribution paint(0.7);
    CoverageGrid grid;
    grid.Reset(256, 30.0f);
    for (int n = 1; n <= 3000; ++n) {
        grid.Stamp(where(rng), where(rng), size(rng), size(rng), paint(rng));
        // A recount reads all 65536 cells, so it runs once per hundred stamps. ASSERT ends the
        // test at the first mismatch, which narrows it to the last hundred.
        if (n % 100 == 0) {
            const int recount = Recount(grid);
            ASSERT_EQ(grid.CellsActiveCount(), recount) << "after " << n << " stamps";
            ASSERT_FLOAT_EQ(grid.PercentCompleted(),
                            static_cast<float>(recount) / (256.0f * 256.0f) * 100.0f);
        }
    }
    EXPECT_GT(grid.CellsActiveCount(), 0);
    EXPECT_LT(grid.CellsActiveCount(), 256 * 256);
}

TEST(CoverageGridTest, TeamStartPaintsOneHalf) {
    // With an odd size the middle row goes to team 1: 5 rows split into 0 to 2 and 3 to 4, or 15
    // and 10 of 25 cells. Team 0 is expected to fill the same half as team 2.
    struct Case {
        int size, team;
        int firstPainted, lastPainted; // first index range painted
        float percent;
    };
    const Case cases[] = {
        {2048, 1, 0, 1023, 50.0f}, {2048, 2, 1024, 2047, 50.0f}, {2048, 0, 1024, 2047, 50.0f},
        {5, 1, 0, 2, 60.0f},       {5, 2, 3, 4, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " team " + std::to_string(c.team));
        CoverageGrid grid;
        grid.Reset(c.size, 50.0f);
        // What was painted before is replaced, and the count stays true.
        grid.Stamp(0.0f, 0.0f, 100.0f, 2.0f, true);
        // The strip stamped above crosses both halves but lies in the middle of the second index,
        // where the cell checks below don't look; paint left over from it would show in the count.
        grid.FillHalf(c.team);
        for (int i : {0, c.firstPainted - 1, c.firstPainted, c.lastPainted, c.lastPainted + 1, c.size - 1}) {
            if (i < 0 || i >= c.size) {
                continue;
            }
            const bool want = i >= c.firstPainted && i <= c.lastPainted;
            EXPECT_EQ(grid.Cell(i, 0), want) << "first index " << i;
            EXPECT_EQ(grid.Cell(i, c.size - 1), want) << "first index " << i;
        }
        EXPECT_EQ(grid.CellsActiveCount(), (c.lastPainted - c.firstPainted + 1) * c.size);
        EXPECT_EQ(grid.CellsActiveCount(), Recount(grid));
        EXPECT_FLOAT_EQ(grid.PercentCompleted(), c.percent);
    }
}

} // namespace
