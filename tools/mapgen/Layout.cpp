/*
 * Fills a City from its MapSpec: blocks, water, parks, plazas, pavements, buildings and trees.
 * Layout cuts both axes into blocks with LayBlocks, crosses them into cells, and lets the layout
 * name claim some cells before parks and buildings share the rest. SplitLots divides a building
 * block into lots, and the distance helpers drop those in the way of a ring road or avenue.
 * Blocked and SegmentFree then answer from the props placed so far. All draws come from one Rng in
 * sequence, so adding or moving a draw changes what follows for the same seed.
 */
#include "City.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace mapgen {

namespace {

// Fills from..to with blocks a street apart, the last one ending exactly at to. A drawn block is
// kept only if a street and a smallest block still fit after it. Otherwise the rest becomes one
// block, or two equal ones when it is over 1.4 times blockMax. With blocks of 10 to 14 and streets
// of 9, a rest of 28 gives two blocks of 9.5, so a block can fall below blockMin.
std::vector<Span> LayBlocks(Rng& rng, double from, double to, const SizeClass& s) {
    std::vector<Span> blocks;
    double cursor = from;
    while (to - cursor > 0) {
        const double remaining = to - cursor;
        double b = rng.Uniform(s.blockMin, s.blockMax);
        if (remaining - b < s.blockMin + s.street) {
            if (remaining > s.blockMax * 1.4) {
                b = (remaining - s.street) * 0.5;
                blocks.push_back({cursor, cursor + b});
                cursor += b + s.street;
                continue;
            }
            blocks.push_back({cursor, to});
            break;
        }
        blocks.push_back({cursor, cursor + b});
        cursor += b + s.street;
    }
    return blocks;
}

// Splits a block's inner area into building lots that tile it, so no unreachable slit is left
// between two buildings: strips across the block's long side, some cut once across, so every lot
// keeps a face on the block's edge where a car can reach it.
void SplitLots(Rng& rng, const Rect& r, std::vector<Rect>& out) {
    // Strips are counted along the longer side, so each one runs across the shorter side and
    // touches two edges of the block.
    const bool alongX = r.W() >= r.D();
    const double length = alongX ? r.W() : r.D();
    const double across = alongX ? r.D() : r.W();
    const int strips = std::max(1, static_cast<int>(std::round(length / rng.Uniform(6.0, 10.0))));
    double at = 0;
    for (int k = 0; k < strips; ++k) {
        // The last strip takes what the others left, so rounding opens no slit. With three strips
        // over 18, the last is 3.6 to 8.4 long. Its length stays clearly above zero only for small
        // counts: six strips could leave it almost nothing.
        const double share = k + 1 == strips ? length - at : length / strips * rng.Uniform(0.8, 1.2);
        const double a = at, b = at + share;
        at = b;
        Rect strip = alongX ? Rect{r.x0 + a, r.z0, r.x0 + b, r.z1} : Rect{r.x0, r.z0 + a, r.x1, r.z0 + b};
        // Only strips deeper than 9 are cut, so neither half gets shallower than 3.6.
        if (across > 9.0 && rng.Chance(0.75)) {
            const double cut = across * rng.Uniform(0.4, 0.6);
            Rect near = strip, far = strip;
            if (alongX) {
                near.z1 = far.z0 = r.z0 + cut;
            } else {
                near.x1 = far.x0 = r.x0 + cut;
            }
            out.push_back(near);
            out.push_back(far);
        } else {
            out.push_back(strip);
        }
    }
}
} // namespace

double DistanceToRect(double x, double z, const Rect& r) {
    const double dx = std::max({r.x0 - x, 0.0, x - r.x1});
    const double dz = std::max({r.z0 - z, 0.0, z - r.z1});
    return std::hypot(dx, dz);
}
namespace {

// Distance to the farthest corner: from the origin to a rectangle spanning 1..4 by -2..3 it is
// hypot(4, 3) = 5. If it is below a radius, the whole rectangle lies inside that circle.
double FarthestInRect(double x, double z, const Rect& r) {
    const double dx = std::max(std::abs(r.x0 - x), std::abs(r.x1 - x));
    const double dz = std::max(std::abs(r.z0 - z), std::abs(r.z1 - z));
    return std::hypot(dx, dz);
}

// Distance from the line z = s * x + c to the nearest point of the rectangle (0 when it crosses).
double DistanceLineRect(double s, double c, const Rect& r) {
    double lo = 1e9, hi = -1e9;
    for (double x : {r.x0, r.x1}) {
        for (double z : {r.z0, r.z1}) {
            // Signed distance of a corner from the line; corners on both sides mean the line
            // crosses. The divisor holds for slopes 1 and -1 only, which are the ones Layout adds;
            // another slope needs sqrt(1 + s * s).
            const double d = (z - s * x - c) / std::sqrt(2.0);
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
    }
    if (lo <= 0 && hi >= 0) {
        return 0;
    }
    return std::min(std::abs(lo), std::abs(hi));
}
} // namespace

// Ground outside the map counts as blocked too. Props are grown as rectangles, so at a corner the
// clearance reaches further than along a side. Parks and plazas block only through the props
// standing on them.
bool Blocked(const City& city, double x, double z, double clearance) {
    if (std::abs(x) > city.L - clearance || std::abs(z) > city.L - clearance) {
        return true;
    }
    for (const Prop& p : city.props) {
        if (p.solid.Grown(clearance).Contains(x, z)) {
            return true;
        }
    }
    return false;
}

bool SegmentFree(const City& city, double ax, double az, double bx, double bz, double clearance) {
    const double len = std::hypot(bx - ax, bz - az);
    // Samples lie at most 0.5 apart and include both ends: a length of 1.2 gives 3 steps and 4
    // points. At least one step keeps the division below valid when both ends coincide.
    const int steps = std::max(1, static_cast<int>(std::ceil(len / 0.5)));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        if (Blocked(city, ax + (bx - ax) * t, az + (bz - az) * t, clearance)) {
            return false;
        }
    }
    return true;
}

// Expects a City with empty lists and spec.size set, since it appends and never clears. The order
// matters: special layouts mark their cells first, then parks are picked, and buildings take what
// is left.
void Layout(City& c, Rng& rng) {
    const SizeClass& s = *c.spec.size;
    const double L = c.L = s.halfSize;
    const double inner = L - s.street;
    const std::string& layout = c.spec.layout;

    double zFrom = -inner;
    if (layout == "riverEdge") {
        // Leaves room for the water and a street north of it: with L 36 and streets of 9, blocks
        // start at -17.
        zFrom = -L + kBandWidth + s.street;
    }
    c.xBlocks = LayBlocks(rng, -inner, inner, s);
    c.zBlocks = LayBlocks(rng, zFrom, inner, s);
    const int nx = static_cast<int>(c.xBlocks.size());
    const int nz = static_cast<int>(c.zBlocks.size());
    // Cells are stored row by row, west to east, so this index holds only while the loop below
    // pushes them in that order.
    auto at = [&](int i, int j) -> Cell& { return c.cells[static_cast<size_t>(j) * nx + i]; };
    for (int j = 0; j < nz; ++j) {
        for (int i = 0; i < nx; ++i) {
            c.cells.push_back({Rect{c.xBlocks[i].a, c.zBlocks[j].a, c.xBlocks[i].b, c.zBlocks[j].b}});
        }
    }

    // Water first: along the south edge, or one row of blocks across the middle.
    if (layout == "riverEdge") {
        const Rect band{-L, -L, L, -L + kBandWidth};
        // Pieces of about 18 units: a band 72 wide gives 4. Both ends come from the same formula,
        // so neighbours meet without a gap.
        const int segments = std::max(2, static_cast<int>(std::round(band.W() / 18.0)));
        for (int k = 0; k < segments; ++k) {
            Rect seg = band;
            seg.x0 = -L + band.W() * k / segments;
            seg.x1 = -L + band.W() * (k + 1) / segments;
            c.props.push_back({PropKind::Water, seg, 0.04});
        }
    }
    // Needs three rows so that blocks remain on both banks; with fewer, the map gets no river.
    if (layout == "river" && nz >= 3) {
        const int row = nz / 2;
        // Bridges: the streets between the row's blocks that stay open, spread evenly.
        std::set<int> bridges;
        const int gaps = nx - 1;
        const int want = std::clamp(c.spec.bridges, 1, std::max(1, gaps));
        for (int k = 0; k < want; ++k) {
            // Takes the middle of each of want equal shares of the gaps: 4 gaps and 2 bridges give
            // gaps 1 and 3. Gap i lies between blocks i and i + 1.
            bridges.insert(
                std::clamp(static_cast<int>(std::round((k + 0.5) * gaps / want - 0.5)), 0, gaps - 1));
        }
        double start = -L;
        for (int i = 0; i < nx; ++i) {
            at(i, row).kind = CellKind::Water;
            const bool last = i == nx - 1;
            // Water runs on over the streets between blocks until a bridge or the map's edge ends
            // the piece. The next piece starts at the following block, which leaves the bridge
            // street dry.
            if (last || bridges.count(i)) {
                const double end = last ? L : c.xBlocks[i].b;
                c.props.push_back(
                    {PropKind::Water, Rect{start, c.zBlocks[row].a, end, c.zBlocks[row].b}, 0.04});
                if (!last) {
                    start = c.xBlocks[i + 1].a;
                }
            }
        }
    }
    if (layout == "parkEdge") {
        for (int j = 0; j < nz; ++j) {
            // Merged keeps these cells out of the park draw and the building loop; one park
            // rectangle covers the column, cross streets included.
            at(0, j).kind = CellKind::Merged;
        }
        c.parks.push_back(Rect{c.xBlocks[0].a, c.zBlocks.front().a, c.xBlocks[0].b, c.zBlocks.back().b});
    }
    if (layout == "plaza") {
        const int i0 = (nx - 1) / 2, j0 = (nz - 1) / 2;
        // From five blocks on an axis the plaza spans two of them and the street between: with nx
        // 5, columns 2 and 3; with nx 4, column 1 alone.
        const int i1 = nx >= 5 ? i0 + 1 : i0, j1 = nz >= 5 ? j0 + 1 : j0;
        for (int j = j0; j <= j1; ++j) {
            for (int i = i0; i <= i1; ++i) {
                at(i, j).kind = CellKind::Merged;
            }
        }
        const Rect plaza{c.xBlocks[i0].a, c.zBlocks[j0].a, c.xBlocks[i1].b, c.zBlocks[j1].b};
        c.plazas.push_back(plaza);
        c.props.push_back(
            {PropKind::Monument, Rect{plaza.Cx() - 2, plaza.Cz() - 2, plaza.Cx() + 2, plaza.Cz() + 2}, 7.5});
    }
    if (layout == "ring") {
        c.ringRadius = L * 0.55;
    }
    if (layout == "diagonal") {
        c.diagonals.push_back({1.0, 0.0});
        if (s.halfSize >= 70) {
            c.diagonals.push_back({-1.0, 0.0});
        }
    }
    // Parks on blocks that still hold buildings; in a ring the blocks inside it.
    std::vector<int> candidates;
    for (size_t k = 0; k < c.cells.size(); ++k) {
        if (c.cells[k].kind != CellKind::Buildings) {
            continue;
        }
        // Blocks wholly within the road's inner edge become parks without counting towards
        // spec.parks. With L 72 that edge is at 39.6 - 5 = 34.6.
        if (c.ringRadius > 0 && FarthestInRect(0, 0, c.cells[k].r) < c.ringRadius - kBandWidth * 0.5) {
            c.cells[k].kind = CellKind::Park;
            continue;
        }
        candidates.push_back(static_cast<int>(k));
    }
    for (int p = 0; p < c.spec.parks && !candidates.empty(); ++p) {
        const int pick = rng.Int(0, static_cast<int>(candidates.size()));
        c.cells[static_cast<size_t>(candidates[pick])].kind = CellKind::Park;
        // Removing the pick stops a block being drawn twice; when blocks run out, the map simply
        // has fewer parks.
        candidates.erase(candidates.begin() + pick);
    }

    // Buildings: lots that tile each block, minus those a ring road or an avenue runs through.
    const double centreFalloff = L;
    for (Cell& cell : c.cells) {
        if (cell.kind == CellKind::Park) {
            c.parks.push_back(cell.r);
            continue;
        }
        if (cell.kind != CellKind::Buildings) {
            continue;
        }
        std::vector<Rect> lots;
        SplitLots(rng, cell.r.Grown(-kPavement), lots);
        std::vector<Rect> kept;
        for (const Rect& lot : lots) {
            const Rect withPavement = lot.Grown(kPavement);
            bool cut = false;
            if (c.ringRadius > 0) {
                const double nearD = DistanceToRect(0, 0, withPavement);
                const double farD = FarthestInRect(0, 0, withPavement);
                // Cut when the lot's range of distances meets the road's. With L 36 the road
                // covers 14.8 to 24.8, so a lot reaching from 10 to 16 goes and one from 5 to 14
                // stays.
                cut = nearD <= c.ringRadius + kBandWidth * 0.5 && farD >= c.ringRadius - kBandWidth * 0.5;
            }
            for (auto [slope, offset] : c.diagonals) {
                cut = cut || DistanceLineRect(slope, offset, withPavement) < kBandWidth * 0.5;
            }
            if (!cut) {
                kept.push_back(lot);
            }
        }
        // A kept lot facing another across an open gap too narrow to drive through goes too (lots
        // tile the block, so a gap is open only where the lots between were cut).
        bool changed = kept.size() != lots.size();
        // Each pass removes at most one lot and starts over, because erasing shifts the indices
        // and may open a new gap. It ends when a pass removes nothing.
        while (changed) {
            changed = false;
            for (size_t a = 0; a < kept.size() && !changed; ++a) {
                for (size_t b = a + 1; b < kept.size() && !changed; ++b) {
                    const Rect& p = kept[a];
                    const Rect& q = kept[b];
                    // Positive means a gap on that axis, negative an overlap. Lots spanning x 0..5
                    // and 9..14 give gx 4; if they also overlap in z, the strip from 5 to 9 is the
                    // gap to test.
                    const double gx = std::max(p.x0, q.x0) - std::min(p.x1, q.x1);
                    const double gz = std::max(p.z0, q.z0) - std::min(p.z1, q.z1);
                    Rect gap;
                    if (gx > 1e-6 && gx < kMinGap && gz < -1e-6) {
                        gap = {std::min(p.x1, q.x1), std::max(p.z0, q.z0), std::max(p.x0, q.x0),
                               std::min(p.z1, q.z1)};
                    } else if (gz > 1e-6 && gz < kMinGap && gx < -1e-6) {
                        gap = {std::max(p.x0, q.x0), std::min(p.z1, q.z1), std::min(p.x1, q.x1),
                               std::max(p.z0, q.z0)};
                    } else {
                        continue;
                    }
                    // Overlaps is strict, so the two lots bordering the gap do not count as
                    // filling it.
                    const bool open = std::none_of(kept.begin(), kept.end(),
                                                   [&](const Rect& o) { return o.Overlaps(gap); });
                    if (open) {
                        // The smaller lot goes, or the later one when areas are equal. p and q
                        // refer into kept and must not be used after this; changed ends both
                        // loops.
                        kept.erase(kept.begin() + static_cast<long>(p.W() * p.D() < q.W() * q.D() ? a : b));
                        changed = true;
                    }
                }
            }
        }
        // An untouched block is paved whole; a cut one only around its remaining lots, so the road
        // through it stays unpaved.
        if (kept.size() == lots.size()) {
            c.pavements.push_back(cell.r);
        } else {
            for (const Rect& lot : kept) {
                c.pavements.push_back(lot.Grown(kPavement).Clipped(cell.r));
            }
        }
        for (const Rect& lot : kept) {
            // Taller towards the middle of the bigger maps, lower at the edges.
            const double centre = 1.0 - std::min(1.0, std::hypot(lot.Cx(), lot.Cz()) / centreFalloff);
            // With heights 2.5 to 6, centre 0.5 and draws of 0.5 and 0.7, the share is 0.175 +
            // 0.2275 = 0.4025, so h is about 3.91 and is stored as 4, rounded to the nearest half.
            const double h =
                s.heightMin + (s.heightMax - s.heightMin) *
                                  (0.35 * rng.Uniform(0, 1) + 0.65 * centre * rng.Uniform(0.4, 1.0));
            c.props.push_back({PropKind::Building, lot, std::round(h * 2) / 2});
        }
    }
    // Trees in the parks, far enough apart that the car drives round each one.
    for (const Rect& park : c.parks) {
        // Trees stand on a centred grid 7 apart, which leaves 5.8 between trunks 1.2 wide. A park
        // 18 wide gets two columns, at 5.5 and 12.5 from its edge; one narrower than 11 on either
        // side gets no trees.
        const int cols = static_cast<int>((park.W() - 4.0) / 7.0);
        const int rows = static_cast<int>((park.D() - 4.0) / 7.0);
        for (int a = 0; a < cols; ++a) {
            for (int b = 0; b < rows; ++b) {
                if (!rng.Chance(0.8)) {
                    continue;
                }
                const double x = park.x0 + (park.W() - (cols - 1) * 7.0) * 0.5 + a * 7.0;
                const double z = park.z0 + (park.D() - (rows - 1) * 7.0) * 0.5 + b * 7.0;
                c.props.push_back({PropKind::Tree, Rect{x - 0.6, z - 0.6, x + 0.6, z + 0.6}, 2.6});
            }
        }
    }
}

} // namespace mapgen
