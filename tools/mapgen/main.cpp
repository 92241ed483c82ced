// quillory_mapgen MAPS MAP_TABLE OUTPUT_DIR [TEMPLATES_DIR]: lays out every city map that MAPS
// (maps.json) lists and writes each as a scene, OUTPUT_DIR/NAME.json, with its street graph beside
// it (OUTPUT_DIR/NAME.streets.json), then scenes.txt listing them (the build's stamp for the whole
// set). The street props are copied from their templates in TEMPLATES_DIR (by default the
// "templates" folder beside MAP_TABLE's).
// A level's size class is read from the map table (the LevelPreferences of MAP_TABLE, the start-up
// scene), so a map grows when the table says it is bigger. Every random choice comes from the map's
// own seed, so the same sources always give the same files.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

// Small, exact and the same on every machine (the standard distributions are not).
class Rng {
public:
    explicit Rng(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Uniform(double a, double b) { return a + (b - a) * static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    int Int(int a, int b) { return a + static_cast<int>(Next() % static_cast<uint64_t>(b - a)); } // [a, b)
    bool Chance(double p) { return Uniform(0.0, 1.0) < p; }

private:
    uint64_t state;
};

double Round3(double v) {
    double r = std::round(v * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0 : r; // no "-0" in the files
}

struct Rect {
    double x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    double W() const { return x1 - x0; }
    double D() const { return z1 - z0; }
    double Cx() const { return (x0 + x1) * 0.5; }
    double Cz() const { return (z0 + z1) * 0.5; }
    Rect Grown(double m) const { return {x0 - m, z0 - m, x1 + m, z1 + m}; }
    Rect Grown(double mx, double mz) const { return {x0 - mx, z0 - mz, x1 + mx, z1 + mz}; }
    bool Contains(double x, double z) const { return x > x0 && x < x1 && z > z0 && z < z1; }
    bool Overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && z0 < o.z1 && o.z0 < z1; }
    Rect Clipped(const Rect& o) const {
        return {std::max(x0, o.x0), std::max(z0, o.z0), std::min(x1, o.x1), std::min(z1, o.z1)};
    }
};

struct Span {
    double a, b;
};

// What stands on the map and blocks the car; each is colourable and stamps its own cells.
enum class PropKind { Building, Tree, Water, Monument };

struct Prop {
    PropKind kind;
    Rect solid;
    double height;
};

enum class CellKind { Buildings, Park, Plaza, Water, Merged };

struct Cell {
    Rect r;
    CellKind kind = CellKind::Buildings;
};

struct SizeClass {
    const char* name;
    double halfSize; // L
    double blockMin, blockMax;
    double street; // width of the streets between blocks and of the one round the edge
    double heightMin, heightMax;
};

// L grows with the size class; early maps are small, with few short blocks.
constexpr SizeClass kSizes[] = {
    {"ExtraSmall", 36, 10, 14, 9, 2.5, 6}, {"Small", 46, 10, 16, 9, 2.5, 7},
    {"Medium", 58, 12, 18, 9.5, 3, 8},     {"Large", 72, 12, 20, 10, 3, 9},
    {"ExtraLarge", 90, 14, 22, 10, 3, 10},
};

constexpr double kPavement = 1.5;      // pavement between a block's edge and its buildings
constexpr double kStampMargin = 1.0;   // a stamp reaches this far past its prop
constexpr double kTriggerMargin = 1.5; // a car this close to a prop colours it
constexpr double kBandWidth = 10;      // ring roads, diagonal avenues, the water along an edge
constexpr double kWallHeight = 1.2;
constexpr double kMinGap = 8; // open ground narrower than this between two props is filled in
constexpr double kGraphClearance = 1.0;

struct MapSpec {
    std::string scene;
    std::string layout;
    const SizeClass* size = nullptr;
    uint64_t seed = 0;
    int parks = 0;
    int bridges = 2;
};

struct Street {
    size_t gridNodes = 0; // the crossings of the grid come first; ring and avenue nodes follow
    std::vector<std::pair<double, double>> nodes;
    std::vector<std::pair<int, int>> edges;
};

// One laid-out map, before it becomes a scene.
struct City {
    MapSpec spec;
    double L = 0;
    std::vector<Span> xBlocks, zBlocks;
    std::vector<Cell> cells;
    std::vector<Prop> props;
    std::vector<Rect> pavements, parks, plazas;
    std::vector<std::pair<double, double>> diagonals; // (slope sign, offset) of z = s * x + c
    double ringRadius = 0;
    Street graph;
    double spawnX = 0, spawnZ = 0, spawnYaw = 90;
    // Crossings the police wait at, and how many of them the level fills.
    std::vector<std::pair<double, double>> policeSpawns;
    int policeCount = 0;
    // The roaming cars and pedestrians, as the scene object that places them (null: none).
    json roamingTraffic;
    // Route traffic: the lanes' waypoint graph, where cars enter it and the spawner's numbers.
    struct RoutePoint {
        double x = 0, z = 0;
        std::vector<int> next;
        std::vector<std::pair<double, double>> handles; // world control points, one per successor
    };
    std::vector<RoutePoint> routePoints;
    std::vector<int> routeStarts;
    int routeCars = 0;
    std::vector<std::string> routeTemplates;
    // Loose street props: template name, position and heading.
    struct Obstacle {
        std::string kind;
        double x = 0, z = 0, yaw = 0;
    };
    std::vector<Obstacle> obstacles;
};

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
    const bool alongX = r.W() >= r.D();
    const double length = alongX ? r.W() : r.D();
    const double across = alongX ? r.D() : r.W();
    const int strips = std::max(1, static_cast<int>(std::round(length / rng.Uniform(6.0, 10.0))));
    double at = 0;
    for (int k = 0; k < strips; ++k) {
        const double share = k + 1 == strips ? length - at : length / strips * rng.Uniform(0.8, 1.2);
        const double a = at, b = at + share;
        at = b;
        Rect strip = alongX ? Rect{r.x0 + a, r.z0, r.x0 + b, r.z1} : Rect{r.x0, r.z0 + a, r.x1, r.z0 + b};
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

double DistanceToRect(double x, double z, const Rect& r) {
    const double dx = std::max({r.x0 - x, 0.0, x - r.x1});
    const double dz = std::max({r.z0 - z, 0.0, z - r.z1});
    return std::hypot(dx, dz);
}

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
    const int steps = std::max(1, static_cast<int>(std::ceil(len / 0.5)));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        if (Blocked(city, ax + (bx - ax) * t, az + (bz - az) * t, clearance)) {
            return false;
        }
    }
    return true;
}

void Layout(City& c, Rng& rng) {
    const SizeClass& s = *c.spec.size;
    const double L = c.L = s.halfSize;
    const double inner = L - s.street;
    const std::string& layout = c.spec.layout;

    double zFrom = -inner;
    if (layout == "riverEdge") {
        zFrom = -L + kBandWidth + s.street;
    }
    c.xBlocks = LayBlocks(rng, -inner, inner, s);
    c.zBlocks = LayBlocks(rng, zFrom, inner, s);
    const int nx = static_cast<int>(c.xBlocks.size());
    const int nz = static_cast<int>(c.zBlocks.size());
    auto at = [&](int i, int j) -> Cell& { return c.cells[static_cast<size_t>(j) * nx + i]; };
    for (int j = 0; j < nz; ++j) {
        for (int i = 0; i < nx; ++i) {
            c.cells.push_back({Rect{c.xBlocks[i].a, c.zBlocks[j].a, c.xBlocks[i].b, c.zBlocks[j].b}});
        }
    }

    // Water first: along the south edge, or one row of blocks across the middle.
    if (layout == "riverEdge") {
        const Rect band{-L, -L, L, -L + kBandWidth};
        const int segments = std::max(2, static_cast<int>(std::round(band.W() / 18.0)));
        for (int k = 0; k < segments; ++k) {
            Rect seg = band;
            seg.x0 = -L + band.W() * k / segments;
            seg.x1 = -L + band.W() * (k + 1) / segments;
            c.props.push_back({PropKind::Water, seg, 0.04});
        }
    }
    if (layout == "river" && nz >= 3) {
        const int row = nz / 2;
        // Bridges: the streets between the row's blocks that stay open, spread evenly.
        std::set<int> bridges;
        const int gaps = nx - 1;
        const int want = std::clamp(c.spec.bridges, 1, std::max(1, gaps));
        for (int k = 0; k < want; ++k) {
            bridges.insert(
                std::clamp(static_cast<int>(std::round((k + 0.5) * gaps / want - 0.5)), 0, gaps - 1));
        }
        double start = -L;
        for (int i = 0; i < nx; ++i) {
            at(i, row).kind = CellKind::Water;
            const bool last = i == nx - 1;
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
            at(0, j).kind = CellKind::Merged;
        }
        c.parks.push_back(Rect{c.xBlocks[0].a, c.zBlocks.front().a, c.xBlocks[0].b, c.zBlocks.back().b});
    }
    if (layout == "plaza") {
        const int i0 = (nx - 1) / 2, j0 = (nz - 1) / 2;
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
        if (c.ringRadius > 0 && FarthestInRect(0, 0, c.cells[k].r) < c.ringRadius - kBandWidth * 0.5) {
            c.cells[k].kind = CellKind::Park;
            continue;
        }
        candidates.push_back(static_cast<int>(k));
    }
    for (int p = 0; p < c.spec.parks && !candidates.empty(); ++p) {
        const int pick = rng.Int(0, static_cast<int>(candidates.size()));
        c.cells[static_cast<size_t>(candidates[pick])].kind = CellKind::Park;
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
        while (changed) {
            changed = false;
            for (size_t a = 0; a < kept.size() && !changed; ++a) {
                for (size_t b = a + 1; b < kept.size() && !changed; ++b) {
                    const Rect& p = kept[a];
                    const Rect& q = kept[b];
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
                    const bool open = std::none_of(kept.begin(), kept.end(),
                                                   [&](const Rect& o) { return o.Overlaps(gap); });
                    if (open) {
                        kept.erase(kept.begin() + static_cast<long>(p.W() * p.D() < q.W() * q.D() ? a : b));
                        changed = true;
                    }
                }
            }
        }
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
            const double h =
                s.heightMin + (s.heightMax - s.heightMin) *
                                  (0.35 * rng.Uniform(0, 1) + 0.65 * centre * rng.Uniform(0.4, 1.0));
            c.props.push_back({PropKind::Building, lot, std::round(h * 2) / 2});
        }
    }
    // Trees in the parks, far enough apart that the car drives round each one.
    for (const Rect& park : c.parks) {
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

// Street centre lines: the edge street and the streets between blocks, on both axes.
std::vector<double> StreetLines(const std::vector<Span>& blocks, double L, double first) {
    std::vector<double> lines;
    lines.push_back((first + blocks.front().a) * 0.5);
    for (size_t k = 0; k + 1 < blocks.size(); ++k) {
        lines.push_back((blocks[k].b + blocks[k + 1].a) * 0.5);
    }
    lines.push_back((blocks.back().b + L) * 0.5);
    return lines;
}

void BuildGraph(City& c) {
    const double L = c.L;
    const double zFirst = c.spec.layout == "riverEdge" ? -L + kBandWidth : -L;
    const std::vector<double> xs = StreetLines(c.xBlocks, L, -L);
    const std::vector<double> zs = StreetLines(c.zBlocks, L, zFirst);
    Street& g = c.graph;
    std::map<std::pair<int, int>, int> grid;
    for (size_t j = 0; j < zs.size(); ++j) {
        for (size_t i = 0; i < xs.size(); ++i) {
            if (!Blocked(c, xs[i], zs[j], kGraphClearance)) {
                grid[{static_cast<int>(i), static_cast<int>(j)}] = static_cast<int>(g.nodes.size());
                g.nodes.push_back({xs[i], zs[j]});
            }
        }
    }
    for (auto& [key, id] : grid) {
        for (auto step : {std::pair{1, 0}, std::pair{0, 1}}) {
            auto it = grid.find({key.first + step.first, key.second + step.second});
            if (it != grid.end() &&
                SegmentFree(c, g.nodes[id].first, g.nodes[id].second, g.nodes[it->second].first,
                            g.nodes[it->second].second, kGraphClearance)) {
                g.edges.push_back({id, it->second});
            }
        }
    }
    // Ring roads and avenues as chains of nodes, tied to the grid where a straight link is free.
    std::vector<std::vector<std::pair<double, double>>> chains;
    if (c.ringRadius > 0) {
        std::vector<std::pair<double, double>> ring;
        const int n = std::max(12, static_cast<int>(2 * std::numbers::pi * c.ringRadius / 8.0));
        for (int k = 0; k <= n; ++k) {
            const double a = 2 * std::numbers::pi * k / n;
            ring.push_back({c.ringRadius * std::cos(a), c.ringRadius * std::sin(a)});
        }
        chains.push_back(ring);
    }
    for (auto [slope, offset] : c.diagonals) {
        std::vector<std::pair<double, double>> line;
        for (double x = -L + 6; x <= L - 6; x += 6) {
            line.push_back({x, slope * x + offset});
        }
        chains.push_back(line);
    }
    const size_t gridNodes = g.gridNodes = g.nodes.size();
    for (const auto& chain : chains) {
        int prev = -1;
        int first = -1;
        for (size_t k = 0; k < chain.size(); ++k) {
            const auto [x, z] = chain[k];
            int id = -1;
            const bool closing = k + 1 == chain.size() && c.ringRadius > 0 && &chain == &chains.front();
            if (closing) {
                id = first;
            } else if (!Blocked(c, x, z, kGraphClearance)) {
                id = static_cast<int>(g.nodes.size());
                g.nodes.push_back({x, z});
                for (size_t o = 0; o < gridNodes; ++o) {
                    const auto [ox, oz] = g.nodes[o];
                    if (std::hypot(ox - x, oz - z) < 7.0 && SegmentFree(c, x, z, ox, oz, kGraphClearance)) {
                        g.edges.push_back({id, static_cast<int>(o)});
                    }
                }
            }
            if (first < 0) {
                first = id;
            }
            if (id >= 0 && prev >= 0 &&
                SegmentFree(c, g.nodes[prev].first, g.nodes[prev].second, x, z, kGraphClearance)) {
                g.edges.push_back({prev, id});
            }
            prev = id;
        }
    }
}

// The spawn: the free crossing nearest the middle, facing along the street with the longest clear
// run ahead, so the first tap never drives the car into a wall.
void PlaceSpawn(City& c) {
    double best = 1e18;
    for (const auto& [x, z] : c.graph.nodes) {
        const double d = std::hypot(x, z);
        if (d < best && !Blocked(c, x, z, 3.0)) {
            best = d;
            c.spawnX = x;
            c.spawnZ = z;
        }
    }
    double longest = -1;
    for (int yaw = 0; yaw < 360; yaw += 90) {
        const double dx = std::sin(yaw * std::numbers::pi / 180.0);
        const double dz = std::cos(yaw * std::numbers::pi / 180.0);
        double run = 0;
        while (run < 40 && !Blocked(c, c.spawnX + dx * (run + 1), c.spawnZ + dz * (run + 1), 2.0)) {
            run += 1;
        }
        if (run > longest) {
            longest = run;
            c.spawnYaw = yaw;
        }
    }
}

// Checks what the scene promises; an error names the map and what is wrong.
// Police wait at free crossings well away from the player's start, twice as many as the level
// fills so every round places them differently; bigger maps hold more of them.
constexpr double kPoliceClearance = 25;
void PlacePolice(City& c) {
    static const std::map<std::string, int> counts{
        {"ExtraSmall", 1}, {"Small", 1}, {"Medium", 2}, {"Large", 3}, {"ExtraLarge", 4}};
    const auto found = counts.find(c.spec.size->name);
    const int wanted = found != counts.end() ? found->second : 0;
    std::vector<std::pair<double, double>> free;
    for (const auto& [x, z] : c.graph.nodes) {
        if (std::hypot(x - c.spawnX, z - c.spawnZ) >= kPoliceClearance && !Blocked(c, x, z, 3.0)) {
            free.emplace_back(x, z);
        }
    }
    // Its own draws, so the rest of the map stays as it was.
    Rng rng(c.spec.seed ^ 0x70110CEull);
    for (int i = 0; i < 2 * wanted && !free.empty(); ++i) {
        const int pick = rng.Int(0, static_cast<int>(free.size()));
        c.policeSpawns.push_back(free[static_cast<size_t>(pick)]);
        free.erase(free.begin() + pick);
    }
    c.policeCount = std::min(wanted, static_cast<int>(c.policeSpawns.size()));
}

// ---- Roaming traffic ----

// Roaming cars wait at free crossings and pedestrians halfway along free streets, away from the
// player's start, the police and each other; bigger maps hold more, the smallest none.
constexpr double kRoamingClearance = 20;
constexpr double kRoamingSpacing = 10;
constexpr double kPedestrianSpacing = 6;

struct RoamingCounts {
    int cars, pedestrians;
};

RoamingCounts RoamingCountsFor(const SizeClass& s) {
    static const std::map<std::string, RoamingCounts> counts{{"ExtraSmall", {0, 0}},
                                                             {"Small", {1, 1}},
                                                             {"Medium", {2, 2}},
                                                             {"Large", {3, 3}},
                                                             {"ExtraLarge", {4, 4}}};
    const auto found = counts.find(s.name);
    return found != counts.end() ? found->second : RoamingCounts{0, 0};
}

// Free of the start, the police and what was placed before by at least `spacing`, and on open
// street well inside the walkable mesh (its carve round the props is the agents' radius, 0.9).
bool RoamingSpotFree(const City& c, double x, double z, double clearance, double spacing,
                     const std::vector<std::pair<double, double>>& taken) {
    if (Blocked(c, x, z, clearance) || std::hypot(x - c.spawnX, z - c.spawnZ) < kRoamingClearance) {
        return false;
    }
    const auto near = [&](const std::pair<double, double>& p) {
        return std::hypot(x - p.first, z - p.second) < spacing;
    };
    return std::none_of(c.policeSpawns.begin(), c.policeSpawns.end(), near) &&
           std::none_of(taken.begin(), taken.end(), near);
}

// Draws up to `count` spots from the candidates in the map's own order of draws.
std::vector<std::pair<double, double>> DrawRoamingSpots(const City& c, Rng& rng,
                                                        std::vector<std::pair<double, double>> candidates,
                                                        int count, double clearance, double spacing,
                                                        std::vector<std::pair<double, double>>& taken) {
    std::vector<std::pair<double, double>> spots;
    while (static_cast<int>(spots.size()) < count && !candidates.empty()) {
        const int pick = rng.Int(0, static_cast<int>(candidates.size()));
        const auto [x, z] = candidates[static_cast<size_t>(pick)];
        candidates.erase(candidates.begin() + pick);
        if (RoamingSpotFree(c, x, z, clearance, spacing, taken)) {
            spots.push_back({x, z});
            taken.push_back({x, z});
        }
    }
    return spots;
}

json RoamingPoints(const std::vector<std::pair<double, double>>& spots) {
    json points = json::array();
    for (const auto& [x, z] : spots) {
        points.push_back(json::array({Round3(x), 0.0, Round3(z)}));
    }
    return points;
}

// Places the roaming traffic, checks it, and keeps the object that spawns it in c.roamingTraffic.
std::optional<std::string> PlaceRoamingTraffic(City& c) {
    // A team match makes its own roaming cars.
    const bool teamMap = c.spec.scene.rfind("MP_", 0) == 0;
    const RoamingCounts wanted = teamMap ? RoamingCounts{0, 0} : RoamingCountsFor(*c.spec.size);
    // Its own draws, so the rest of the map stays as it was.
    Rng rng(c.spec.seed ^ 0x20A319ull);
    std::vector<std::pair<double, double>> taken;
    const std::vector<std::pair<double, double>> cars =
        DrawRoamingSpots(c, rng, c.graph.nodes, wanted.cars, 3.0, kRoamingSpacing, taken);
    std::vector<std::pair<double, double>> midpoints;
    for (const auto& [a, b] : c.graph.edges) {
        const auto [ax, az] = c.graph.nodes[static_cast<size_t>(a)];
        const auto [bx, bz] = c.graph.nodes[static_cast<size_t>(b)];
        midpoints.push_back({(ax + bx) * 0.5, (az + bz) * 0.5});
    }
    const std::vector<std::pair<double, double>> pedestrians =
        DrawRoamingSpots(c, rng, midpoints, wanted.pedestrians, 2.0, kPedestrianSpacing, taken);
    for (const auto& spots : {cars, pedestrians}) {
        for (const auto& [x, z] : spots) {
            if (std::abs(x) > c.L - 2.0 || std::abs(z) > c.L - 2.0 || Blocked(c, x, z, 2.0)) {
                return "a roaming car or pedestrian stands off the walkable streets";
            }
            if (std::hypot(x - c.spawnX, z - c.spawnZ) < kRoamingClearance) {
                return "a roaming car or pedestrian stands too near the player's start";
            }
        }
    }
    if (cars.empty() && pedestrians.empty()) {
        return std::nullopt;
    }
    json spawner;
    spawner["name"] = "RoamingTraffic";
    spawner["components"] = json::array(
        {{{"type", "RoamingSpawner"},
          {"carPrefabs",
           json::array({"Roaming_Sedan", "Roaming_Taxi", "Roaming_Mini", "Roaming_Pickup", "Roaming_Van"})},
          {"pedestrianPrefabs", json::array({"Pedestrian_A", "Pedestrian_B"})},
          {"carSpawns", RoamingPoints(cars)},
          {"pedestrianSpawns", RoamingPoints(pedestrians)}}});
    c.roamingTraffic = std::move(spawner);
    return std::nullopt;
}

std::optional<std::string> Validate(const City& c) {
    const double L = c.L;
    for (const auto& [x, z] : c.policeSpawns) {
        if (std::abs(x) > L || std::abs(z) > L || Blocked(c, x, z, 3.0)) {
            return "a police spawn is off the streets";
        }
        if (std::hypot(x - c.spawnX, z - c.spawnZ) < kPoliceClearance) {
            return "a police spawn is too near the player's start";
        }
    }
    if (c.policeCount > static_cast<int>(c.policeSpawns.size())) {
        return "more police than police spawns";
    }
    for (size_t a = 0; a < c.props.size(); ++a) {
        const Prop& p = c.props[a];
        if (!(p.solid.W() > 0.5 && p.solid.D() > 0.5 && p.height > 0)) {
            return "prop " + std::to_string(a) + " has no size";
        }
        if (p.solid.x0 < -L - 1e-6 || p.solid.z0 < -L - 1e-6 || p.solid.x1 > L + 1e-6 ||
            p.solid.z1 > L + 1e-6) {
            return "prop " + std::to_string(a) + " lies outside the ground";
        }
        for (size_t b = a + 1; b < c.props.size(); ++b) {
            const Rect o = p.solid.Clipped(c.props[b].solid);
            if (o.W() > 1e-6 && o.D() > 1e-6) {
                return "props " + std::to_string(a) + " and " + std::to_string(b) + " overlap";
            }
        }
    }
    if (Blocked(c, c.spawnX, c.spawnZ, 3.0)) {
        return "no free street crossing for the spawn";
    }
    // Every street node is reachable from every other: traffic can later drive the whole graph.
    const size_t n = c.graph.nodes.size();
    if (n < 4) {
        return "the street graph has fewer than four nodes";
    }
    std::vector<std::vector<int>> adj(n);
    for (auto [a, b] : c.graph.edges) {
        adj[static_cast<size_t>(a)].push_back(b);
        adj[static_cast<size_t>(b)].push_back(a);
    }
    std::vector<bool> seen(n, false);
    std::vector<int> stack{0};
    seen[0] = true;
    size_t count = 1;
    while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        for (int w : adj[static_cast<size_t>(v)]) {
            if (!seen[static_cast<size_t>(w)]) {
                seen[static_cast<size_t>(w)] = true;
                ++count;
                stack.push_back(w);
            }
        }
    }
    if (count != n) {
        for (size_t v = 0; v < n; ++v) {
            if (!seen[v]) {
                char where[96];
                std::snprintf(where, sizeof where, "the street node at (%.1f, %.1f) is cut off",
                              c.graph.nodes[v].first, c.graph.nodes[v].second);
                return std::string(where);
            }
        }
    }
    return std::nullopt;
}

// ---- Route traffic and street props ----

// Cars keep to the right of a street's centre line, this far out; their bodies are about 1.6 wide.
constexpr double kLaneOffset = 2.0;
constexpr double kCarHalfWidth = 0.9;
// Route cars enter the graph no nearer the player's start than this.
constexpr double kRouteStartClearance = 20;
constexpr double kObstacleSpawnClearance = 12;
constexpr int kCurveSamples = 12;

size_t SizeIndex(const City& c) {
    return static_cast<size_t>(c.spec.size - kSizes);
}

std::pair<double, double> CurvePoint(const City::RoutePoint& a, std::pair<double, double> h,
                                     const City::RoutePoint& b, double t) {
    const double u = 1 - t;
    return {u * u * a.x + 2 * t * u * h.first + t * t * b.x,
            u * u * a.z + 2 * t * u * h.second + t * t * b.z};
}

// The curve's length as the game measures it: ten chords.
double CurveLength(const City::RoutePoint& a, std::pair<double, double> h, const City::RoutePoint& b) {
    double length = 0;
    auto prev = CurvePoint(a, h, b, 0);
    for (int i = 1; i <= 10; ++i) {
        const auto p = CurvePoint(a, h, b, i * 0.1);
        length += std::hypot(p.first - prev.first, p.second - prev.second);
        prev = p;
    }
    return length;
}

bool CurveFree(const City& c, const City::RoutePoint& a, std::pair<double, double> h,
               const City::RoutePoint& b) {
    for (int i = 0; i <= kCurveSamples; ++i) {
        const auto [x, z] = CurvePoint(a, h, b, static_cast<double>(i) / kCurveSamples);
        if (Blocked(c, x, z, kCarHalfWidth + 0.3)) {
            return false;
        }
    }
    return true;
}

// Waypoints of the largest set in which every waypoint can reach every other (so a car never
// runs out of road while it has a way on), by Kosaraju's two passes.
std::vector<bool> LargestLoop(const std::vector<City::RoutePoint>& points) {
    const size_t n = points.size();
    std::vector<std::vector<int>> back(n);
    for (size_t v = 0; v < n; ++v) {
        for (int w : points[v].next) {
            back[static_cast<size_t>(w)].push_back(static_cast<int>(v));
        }
    }
    std::vector<int> order;
    std::vector<bool> seen(n, false);
    for (size_t root = 0; root < n; ++root) {
        if (seen[root]) {
            continue;
        }
        std::vector<std::pair<int, size_t>> stack{{static_cast<int>(root), 0}};
        seen[root] = true;
        while (!stack.empty()) {
            auto& [v, k] = stack.back();
            const auto& next = points[static_cast<size_t>(v)].next;
            if (k < next.size()) {
                const int w = next[k++];
                if (!seen[static_cast<size_t>(w)]) {
                    seen[static_cast<size_t>(w)] = true;
                    stack.push_back({w, 0});
                }
            } else {
                order.push_back(v);
                stack.pop_back();
            }
        }
    }
    std::vector<int> component(n, -1);
    std::vector<size_t> sizes;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (component[static_cast<size_t>(*it)] >= 0) {
            continue;
        }
        const int id = static_cast<int>(sizes.size());
        sizes.push_back(0);
        std::vector<int> stack{*it};
        component[static_cast<size_t>(*it)] = id;
        while (!stack.empty()) {
            const int v = stack.back();
            stack.pop_back();
            ++sizes.back();
            for (int w : back[static_cast<size_t>(v)]) {
                if (component[static_cast<size_t>(w)] < 0) {
                    component[static_cast<size_t>(w)] = id;
                    stack.push_back(w);
                }
            }
        }
    }
    std::vector<bool> keep(n, false);
    if (sizes.empty()) {
        return keep;
    }
    const int largest = static_cast<int>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
    for (size_t v = 0; v < n; ++v) {
        keep[v] = component[v] == largest;
    }
    return keep;
}

// The lanes of every street: each street edge carries one lane each way, on the right. A lane runs
// from its exit waypoint just past one crossing to its entry waypoint just before the next; at a
// crossing each entry turns into every exit but the way back (a dead end turns round). Turns bend
// through the point where the two lanes' lines meet. Roads a car's body would not fit are left out,
// then everything outside the largest loop, so every car can always drive on.
void PlaceTraffic(City& c) {
    static const int carsBySize[] = {3, 4, 6, 9, 12};
    const Street& g = c.graph;
    const size_t n = g.nodes.size();
    struct Directed {
        int from, to;
        double dx, dz, length;
    };
    std::vector<Directed> lanes;
    std::vector<std::vector<int>> incoming(n), outgoing(n);
    for (auto [a, b] : g.edges) {
        for (auto [u, v] : {std::pair{a, b}, std::pair{b, a}}) {
            const auto [ux, uz] = g.nodes[static_cast<size_t>(u)];
            const auto [vx, vz] = g.nodes[static_cast<size_t>(v)];
            const double length = std::hypot(vx - ux, vz - uz);
            if (length < 1e-6) {
                continue;
            }
            outgoing[static_cast<size_t>(u)].push_back(static_cast<int>(lanes.size()));
            incoming[static_cast<size_t>(v)].push_back(static_cast<int>(lanes.size()));
            lanes.push_back({u, v, (vx - ux) / length, (vz - uz) / length, length});
        }
    }
    // How far before and after a node a lane ends: clear of the crossing on the grid, close to the
    // node where a ring or an avenue only bends.
    auto reach = [&](int node, const Directed& d) {
        const double r = static_cast<size_t>(node) < g.gridNodes ? c.spec.size->street * 0.5 : 1.5;
        return std::min(r, d.length * 0.35);
    };
    std::vector<City::RoutePoint> points;
    std::vector<int> exitOf(lanes.size()), entryOf(lanes.size());
    for (size_t k = 0; k < lanes.size(); ++k) {
        const Directed& d = lanes[k];
        const double rx = d.dz, rz = -d.dx; // the right of the way of travel
        const auto [ux, uz] = g.nodes[static_cast<size_t>(d.from)];
        const auto [vx, vz] = g.nodes[static_cast<size_t>(d.to)];
        const double ru = reach(d.from, d), rv = reach(d.to, d);
        exitOf[k] = static_cast<int>(points.size());
        points.push_back({ux + d.dx * ru + rx * kLaneOffset, uz + d.dz * ru + rz * kLaneOffset, {}, {}});
        entryOf[k] = static_cast<int>(points.size());
        points.push_back({vx - d.dx * rv + rx * kLaneOffset, vz - d.dz * rv + rz * kLaneOffset, {}, {}});
    }
    auto connect = [&](int from, int to, std::pair<double, double> handle) {
        City::RoutePoint& a = points[static_cast<size_t>(from)];
        const City::RoutePoint& b = points[static_cast<size_t>(to)];
        if (CurveLength(a, handle, b) > 0.2 && CurveFree(c, a, handle, b)) {
            a.next.push_back(to);
            a.handles.push_back(handle);
        }
    };
    for (size_t k = 0; k < lanes.size(); ++k) {
        const City::RoutePoint& a = points[static_cast<size_t>(exitOf[k])];
        const City::RoutePoint& b = points[static_cast<size_t>(entryOf[k])];
        connect(exitOf[k], entryOf[k], {(a.x + b.x) * 0.5, (a.z + b.z) * 0.5});
    }
    for (size_t v = 0; v < n; ++v) {
        for (int in : incoming[v]) {
            const Directed& di = lanes[static_cast<size_t>(in)];
            for (int out : outgoing[v]) {
                const Directed& dout = lanes[static_cast<size_t>(out)];
                const bool back = dout.to == di.from;
                if (back && outgoing[v].size() > 1) {
                    continue;
                }
                const City::RoutePoint& q = points[static_cast<size_t>(entryOf[static_cast<size_t>(in)])];
                const City::RoutePoint& p = points[static_cast<size_t>(exitOf[static_cast<size_t>(out)])];
                std::pair<double, double> handle{(q.x + p.x) * 0.5, (q.z + p.z) * 0.5};
                const double cross = di.dx * dout.dz - di.dz * dout.dx;
                if (back) {
                    // Round in a tight loop ahead of the entry.
                    handle = {handle.first + di.dx * 2 * kLaneOffset,
                              handle.second + di.dz * 2 * kLaneOffset};
                } else if (std::abs(cross) > 0.1) {
                    // q + s * in meets p - t * out.
                    const double wx = p.x - q.x, wz = p.z - q.z;
                    const double s = (wx * dout.dz - wz * dout.dx) / cross;
                    const double t = (wx * di.dz - wz * di.dx) / cross;
                    if (s > 0 && t > 0 && s < 3 * c.spec.size->street && t < 3 * c.spec.size->street) {
                        handle = {q.x + di.dx * s, q.z + di.dz * s};
                    }
                }
                connect(entryOf[static_cast<size_t>(in)], exitOf[static_cast<size_t>(out)], handle);
            }
        }
    }
    const std::vector<bool> keep = LargestLoop(points);
    std::vector<int> renumber(points.size(), -1);
    for (size_t v = 0; v < points.size(); ++v) {
        if (keep[v]) {
            renumber[v] = static_cast<int>(c.routePoints.size());
            c.routePoints.push_back(points[v]);
        }
    }
    for (City::RoutePoint& p : c.routePoints) {
        City::RoutePoint kept{p.x, p.z, {}, {}};
        for (size_t i = 0; i < p.next.size(); ++i) {
            if (const int to = renumber[static_cast<size_t>(p.next[i])]; to >= 0) {
                kept.next.push_back(to);
                kept.handles.push_back(p.handles[i]);
            }
        }
        p = std::move(kept);
    }
    // Its own draws, so the rest of the map stays as it was.
    Rng rng(c.spec.seed ^ 0x7AFF1Cull);
    c.routeCars = carsBySize[SizeIndex(c)];
    std::vector<int> candidates;
    for (size_t k = 0; k < lanes.size(); ++k) {
        const int at = renumber[static_cast<size_t>(exitOf[k])];
        if (at >= 0 &&
            std::hypot(c.routePoints[static_cast<size_t>(at)].x - c.spawnX,
                       c.routePoints[static_cast<size_t>(at)].z - c.spawnZ) >= kRouteStartClearance) {
            candidates.push_back(at);
        }
    }
    const int starts = std::min(static_cast<int>(candidates.size()), std::max(6, 2 * c.routeCars));
    for (int i = 0; i < starts; ++i) {
        const int pick = rng.Int(0, static_cast<int>(candidates.size()));
        c.routeStarts.push_back(candidates[static_cast<size_t>(pick)]);
        candidates.erase(candidates.begin() + pick);
    }
    std::sort(c.routeStarts.begin(), c.routeStarts.end());
    // Every civil model, in an order of the map's own, so each map's traffic starts differently.
    c.routeTemplates = {"Civil_Sedan", "Civil_Van", "Civil_Taxi", "Civil_Pickup", "Civil_Mini"};
    for (size_t i = c.routeTemplates.size(); i > 1; --i) {
        std::swap(c.routeTemplates[i - 1],
                  c.routeTemplates[static_cast<size_t>(rng.Int(0, static_cast<int>(i)))]);
    }
}

// What each prop template stands on: half its footprint along its own x and z.
std::pair<double, double> ObstacleHalfSize(const std::string& kind) {
    if (kind == "Obstacle_Barrier") {
        return {1.1, 0.25};
    }
    if (kind == "Obstacle_Bench") {
        return {1.0, 0.35};
    }
    if (kind == "Obstacle_Bin") {
        return {0.425, 0.425};
    }
    return {0.4, 0.4};
}

Rect ObstacleFootprint(const City::Obstacle& o) {
    auto [hx, hz] = ObstacleHalfSize(o.kind);
    if (std::fmod(std::abs(o.yaw), 180.0) > 45) {
        std::swap(hx, hz);
    }
    return {o.x - hx, o.z - hz, o.x + hx, o.z + hz};
}

// Why the prop cannot stand there, or nothing.
std::optional<std::string> ObstacleProblem(const City& c, const City::Obstacle& o) {
    const Rect r = ObstacleFootprint(o);
    if (r.x0 < -c.L + 1 || r.z0 < -c.L + 1 || r.x1 > c.L - 1 || r.z1 > c.L - 1) {
        return "lies off the ground";
    }
    for (const Prop& p : c.props) {
        if (p.solid.Overlaps(r)) {
            return "stands in a building, tree or water";
        }
    }
    if (DistanceToRect(c.spawnX, c.spawnZ, r) < kObstacleSpawnClearance) {
        return "stands at the player's start";
    }
    for (const auto& [x, z] : c.policeSpawns) {
        if (DistanceToRect(x, z, r) < 6) {
            return "stands at a police spawn";
        }
    }
    for (const City::RoutePoint& a : c.routePoints) {
        for (size_t i = 0; i < a.next.size(); ++i) {
            const City::RoutePoint& b = c.routePoints[static_cast<size_t>(a.next[i])];
            for (int s = 0; s <= kCurveSamples; ++s) {
                const auto [x, z] = CurvePoint(a, a.handles[i], b, static_cast<double>(s) / kCurveSamples);
                if (DistanceToRect(x, z, r) < kCarHalfWidth + 0.3) {
                    return "stands in a traffic lane";
                }
            }
        }
    }
    return std::nullopt;
}

// Loose props where they block neither the traffic nor the paint: on the pavement right by a
// building's wall, within the strip the building's own stamp paints, so no cell is left behind a
// prop where no brush reaches: road works (a barrier with cones, or a row of cones), benches facing
// the street and bins. Bigger maps get more of them.
void PlaceObstacles(City& c) {
    static const int itemsBySize[] = {6, 8, 12, 16, 20};
    const int wanted = itemsBySize[SizeIndex(c)];
    std::vector<std::vector<City::Obstacle>> spots;
    Rng rng(c.spec.seed ^ 0x0B57AC1Eull);
    for (const Cell& cell : c.cells) {
        const bool whole = std::any_of(c.pavements.begin(), c.pavements.end(), [&](const Rect& p) {
            return p.x0 == cell.r.x0 && p.z0 == cell.r.z0 && p.x1 == cell.r.x1 && p.z1 == cell.r.z1;
        });
        if (cell.kind != CellKind::Buildings || !whole) {
            continue;
        }
        // Each side: its middle, the way along it, the way out to the street (a bench faces it).
        struct Side {
            double x, z, ax, az, nx, nz, length, yaw;
        };
        const Rect& r = cell.r;
        const Side sides[4] = {
            {r.Cx(), r.z0, 1, 0, 0, -1, r.W(), 180},
            {r.Cx(), r.z1, 1, 0, 0, 1, r.W(), 0},
            {r.x0, r.Cz(), 0, 1, -1, 0, r.D(), 270},
            {r.x1, r.Cz(), 0, 1, 1, 0, r.D(), 90},
        };
        for (const Side& side : sides) {
            if (side.length < 10) {
                continue;
            }
            const double along = rng.Uniform(-0.25, 0.25) * side.length;
            const double alongYaw = std::abs(side.ax) > 0.5 ? 0.0 : 90.0;
            // A prop of this depth stands this far in from the block's edge, just clear of the wall.
            auto at = [&](const char* kind, double shift, double yaw) {
                auto [hx, hz] = ObstacleHalfSize(kind);
                const double depth = std::fmod(yaw, 180.0) == alongYaw ? hz : hx;
                const double in = kPavement - depth - 0.1;
                return City::Obstacle{kind, side.x + side.ax * (along + shift) - side.nx * in,
                                      side.z + side.az * (along + shift) - side.nz * in, yaw};
            };
            std::vector<City::Obstacle> group;
            const double pick = rng.Uniform(0, 1);
            if (pick < 0.25) {
                group = {at("Obstacle_Barrier", 0, alongYaw), at("Obstacle_Cone", -1.9, 0),
                         at("Obstacle_Cone", 1.9, 0)};
            } else if (pick < 0.45) {
                group = {at("Obstacle_Cone", -1.6, 0), at("Obstacle_Cone", 0, 0),
                         at("Obstacle_Cone", 1.6, 0)};
            } else if (pick < 0.75) {
                group = {at("Obstacle_Bench", 0, side.yaw)};
                if (rng.Chance(0.5)) {
                    group.push_back(at("Obstacle_Bin", 1.8, 0));
                }
            } else {
                group = {at("Obstacle_Bin", 0, 0)};
            }
            spots.push_back(std::move(group));
        }
    }
    int placed = 0;
    while (placed < wanted && !spots.empty()) {
        const int pick = rng.Int(0, static_cast<int>(spots.size()));
        const std::vector<City::Obstacle> group = spots[static_cast<size_t>(pick)];
        spots.erase(spots.begin() + pick);
        const bool fits = std::all_of(group.begin(), group.end(), [&](const City::Obstacle& o) {
            if (ObstacleProblem(c, o)) {
                return false;
            }
            const Rect r = ObstacleFootprint(o).Grown(1.0);
            return std::none_of(c.obstacles.begin(), c.obstacles.end(), [&](const City::Obstacle& other) {
                return ObstacleFootprint(other).Overlaps(r);
            });
        });
        if (fits) {
            c.obstacles.insert(c.obstacles.end(), group.begin(), group.end());
            placed += static_cast<int>(group.size());
        }
    }
}

// Checks the traffic and props the scene promises; an error names what is wrong and where.
std::optional<std::string> ValidateTraffic(const City& c) {
    auto at = [](const char* what, double x, double z) {
        char where[128];
        std::snprintf(where, sizeof where, "%s at (%.1f, %.1f)", what, x, z);
        return std::string(where);
    };
    const auto& points = c.routePoints;
    if (points.size() < 4) {
        return std::string("the traffic has fewer than four waypoints");
    }
    for (const City::RoutePoint& a : points) {
        if (a.handles.size() != a.next.size()) {
            return at("a waypoint's handles do not match its next waypoints", a.x, a.z);
        }
        if (a.next.empty()) {
            return at("a waypoint leads nowhere", a.x, a.z);
        }
        for (size_t i = 0; i < a.next.size(); ++i) {
            if (a.next[i] < 0 || static_cast<size_t>(a.next[i]) >= points.size()) {
                return at("a waypoint names a missing next waypoint", a.x, a.z);
            }
            const City::RoutePoint& b = points[static_cast<size_t>(a.next[i])];
            if (CurveLength(a, a.handles[i], b) <= 0.2) {
                return at("a road of no length", a.x, a.z);
            }
            if (!CurveFree(c, a, a.handles[i], b)) {
                return at("a road runs into a building or off the ground", a.x, a.z);
            }
        }
    }
    const std::vector<bool> loop = LargestLoop(points);
    if (!std::all_of(loop.begin(), loop.end(), [](bool v) { return v; })) {
        return std::string("the traffic's waypoints are not all connected both ways");
    }
    if (c.routeStarts.empty()) {
        return std::string("the route has no start waypoint");
    }
    for (int s : c.routeStarts) {
        if (s < 0 || static_cast<size_t>(s) >= points.size()) {
            return std::string("a start waypoint is missing");
        }
        const City::RoutePoint& p = points[static_cast<size_t>(s)];
        if (std::hypot(p.x - c.spawnX, p.z - c.spawnZ) < kRouteStartClearance) {
            return at("a start waypoint is too near the player's start", p.x, p.z);
        }
    }
    if (c.routeCars < 1 || c.routeTemplates.empty()) {
        return std::string("the route spawner has no cars");
    }
    for (size_t a = 0; a < c.obstacles.size(); ++a) {
        const City::Obstacle& o = c.obstacles[a];
        if (auto problem = ObstacleProblem(c, o)) {
            return at((o.kind + " " + *problem).c_str(), o.x, o.z);
        }
        for (size_t b = a + 1; b < c.obstacles.size(); ++b) {
            if (ObstacleFootprint(o).Overlaps(ObstacleFootprint(c.obstacles[b]))) {
                return at("two street props overlap", o.x, o.z);
            }
        }
    }
    return std::nullopt;
}

// ---- Scene writing ----

json Vec(double x, double y, double z) {
    return json::array({Round3(x), Round3(y), Round3(z)});
}

json Transform(json position, json rotation = nullptr, json scale = nullptr) {
    json t = json::object();
    t["position"] = std::move(position);
    if (!rotation.is_null()) {
        t["rotation"] = std::move(rotation);
    }
    if (!scale.is_null()) {
        t["scale"] = std::move(scale);
    }
    return t;
}

json MeshBox(const std::string& name, json transform, const std::string& material) {
    json o;
    o["name"] = name;
    o["transform"] = std::move(transform);
    o["components"] = json::array({{{"type", "MeshFilter"}, {"mesh", "Box"}},
                                   {{"type", "MeshRenderer"}, {"materials", json::array({material})}}});
    return o;
}

// A flat piece of ground (pavement, park, plaza) lying on the street, drawn only.
json Flat(const std::string& name, const Rect& r, double height, const std::string& material) {
    return MeshBox(name, Transform(Vec(r.Cx(), height * 0.5, r.Cz()), nullptr, Vec(r.W(), height, r.D())),
                   material);
}

// A colourable prop: the look on "Graphics", a solid box the car cannot pass, a larger trigger the
// car's paint collider meets, a stamp sprite that covers the prop and its margin, and a carve in
// the navigation mesh.
json PropObject(const std::string& root, const std::string& name, const Prop& p) {
    const Rect& r = p.solid;
    const double h = p.height;
    const bool house = p.kind == PropKind::Building || p.kind == PropKind::Monument;
    // The solid part reaches above the car even where the look is flat (water).
    const double solidHeight = std::max(h, 2.0);
    json o;
    o["name"] = name;
    o["transform"] = Transform(Vec(r.Cx(), 0, r.Cz()));
    json components = json::array();
    components.push_back({{"type", "ColorizeObject"},
                          {"objectType", house ? "House" : "None"},
                          {"colorizeDuration", 0.5},
                          {"spriteTransform", root + "/" + name + "/Stamp"}});
    components.push_back(
        {{"type", "BoxCollider"},
         {"isTrigger", true},
         {"center", Vec(0, solidHeight * 0.5, 0)},
         {"size", Vec(r.W() + 2 * kTriggerMargin, solidHeight, r.D() + 2 * kTriggerMargin)}});
    components.push_back({{"type", "BoxCollider"},
                          {"center", Vec(0, solidHeight * 0.5, 0)},
                          {"size", Vec(r.W(), solidHeight, r.D())}});
    components.push_back({{"type", "NavMeshObstacle"},
                          {"center", Vec(0, solidHeight * 0.5, 0)},
                          {"size", Vec(r.W(), solidHeight, r.D())}});
    o["components"] = std::move(components);

    json children = json::array();
    if (p.kind == PropKind::Water) {
        // The water shows its stamp's paint itself, so it keeps a water colour rather than a
        // building's; its colourable part has no look of its own to fade.
        json graphics;
        graphics["name"] = "Graphics";
        children.push_back(std::move(graphics));
        children.push_back(
            MeshBox("Surface", Transform(Vec(0, h * 0.5, 0), nullptr, Vec(r.W(), h, r.D())), "PaintWater"));
    } else if (p.kind == PropKind::Tree) {
        // The crown colours; the trunk beside it stays bark-brown.
        json crown = MeshBox("Graphics", Transform(Vec(0, 2.1, 0), nullptr, Vec(2.8, 1.8, 2.8)), "Building");
        crown["components"][0]["mesh"] = "Cylinder";
        children.push_back(std::move(crown));
        children.push_back(
            MeshBox("Trunk", Transform(Vec(0, 0.6, 0), nullptr, Vec(0.35, 1.2, 0.35)), "CityTrunk"));
    } else {
        // A seam between neighbours, so each building of a block reads on its own.
        children.push_back(MeshBox("Graphics",
                                   Transform(Vec(0, h * 0.5, 0), nullptr, Vec(r.W() - 0.3, h, r.D() - 0.3)),
                                   "Building"));
    }
    json stamp;
    stamp["name"] = "Stamp";
    stamp["layer"] = 8;
    const double sx = (r.W() + 2 * kStampMargin) / 0.64;
    const double sz = (r.D() + 2 * kStampMargin) / 0.64;
    stamp["transform"] = Transform(Vec(0, 0.12, 0), Vec(90, 0, 0), Vec(sx, sz, 1));
    stamp["components"] = json::array({{{"type", "SpriteRenderer"},
                                        {"sprite", "StampSquare"},
                                        {"pixelsPerUnit", 50},
                                        {"materials", json::array({"PaintStamp"})}}});
    children.push_back(std::move(stamp));
    o["children"] = std::move(children);
    return o;
}

// The prop templates the maps place, read once from the game's templates (a scene cannot name a
// template, so each prop is written out in full).
std::map<std::string, json>& ObstacleTemplates() {
    static std::map<std::string, json> templates;
    return templates;
}

bool LoadObstacleTemplates(const std::filesystem::path& dir, std::string& error) {
    for (const char* name : {"Obstacle_Cone", "Obstacle_Barrier", "Obstacle_Bin", "Obstacle_Bench"}) {
        const std::filesystem::path file = dir / (std::string(name) + ".json");
        std::ifstream in(file);
        const json doc = json::parse(in, nullptr, false);
        if (!in || doc.is_discarded() || !doc.contains("objects") || !doc["objects"].is_array() ||
            doc["objects"].size() != 1 || !doc["objects"][0].is_object()) {
            error = file.string() + " is not a template with one object";
            return false;
        }
        ObstacleTemplates()[name] = doc["objects"][0];
    }
    return true;
}

// The route traffic's objects: the waypoint graph (one "Waypoint_N" per lane end, with a "Handle_K"
// child per successor), the route with its spawner (the team variant on team maps), and the street
// props, which go under the level's root so the round's end hides them with the city.
void TrafficObjects(const City& c, json& objects, json& levelChildren) {
    int k = 0;
    for (const City::Obstacle& o : c.obstacles) {
        json prop = ObstacleTemplates().at(o.kind);
        prop["name"] = o.kind + "_" + std::to_string(k++);
        prop["transform"] = Transform(Vec(o.x, 0, o.z), Vec(0, o.yaw, 0));
        levelChildren.push_back(std::move(prop));
    }

    auto name = [](size_t i) { return "Waypoint_" + std::to_string(i); };
    std::vector<std::vector<int>> previous(c.routePoints.size());
    for (size_t i = 0; i < c.routePoints.size(); ++i) {
        for (int next : c.routePoints[i].next) {
            previous[static_cast<size_t>(next)].push_back(static_cast<int>(i));
        }
    }
    json waypoints;
    waypoints["name"] = "Waypoints";
    json children = json::array();
    for (size_t i = 0; i < c.routePoints.size(); ++i) {
        const City::RoutePoint& p = c.routePoints[i];
        json prev = json::array(), next = json::array(), handles = json::array(),
             handleObjects = json::array();
        for (int w : previous[i]) {
            prev.push_back("Waypoints/" + name(static_cast<size_t>(w)));
        }
        for (size_t h = 0; h < p.next.size(); ++h) {
            next.push_back("Waypoints/" + name(static_cast<size_t>(p.next[h])));
            const std::string handle = "Handle_" + std::to_string(h);
            handles.push_back("Waypoints/" + name(i) + "/" + handle);
            json marker;
            marker["name"] = handle;
            marker["transform"] = Transform(Vec(p.handles[h].first - p.x, 0, p.handles[h].second - p.z));
            marker["components"] = json::array({{{"type", "WaypointBezierGizmo"},
                                                 {"gizmoType", "Cube"},
                                                 {"gizmoSize", Vec(0.5, 0.5, 0.5)},
                                                 {"gizmoColor", "#ff0000"}}});
            handleObjects.push_back(std::move(marker));
        }
        json w;
        w["name"] = name(i);
        w["transform"] = Transform(Vec(p.x, 0, p.z));
        w["components"] = json::array({{{"type", "Waypoint"},
                                        {"previousWaypoints", std::move(prev)},
                                        {"nextWaypoints", std::move(next)},
                                        {"handles", std::move(handles)}}});
        w["children"] = std::move(handleObjects);
        children.push_back(std::move(w));
    }
    waypoints["children"] = std::move(children);
    objects.push_back(std::move(waypoints));

    json starts = json::array();
    for (int s : c.routeStarts) {
        starts.push_back("Waypoints/" + name(static_cast<size_t>(s)));
    }
    const bool team = c.spec.scene.rfind("MP_", 0) == 0;
    json route;
    route["name"] = "Traffic";
    route["components"] = json::array({{{"type", "WaypointRoute"}, {"startWaypoints", std::move(starts)}},
                                       {{"type", team ? "MultiplayerRouteController" : "RouteController"},
                                        {"trafficPrefabs", c.routeTemplates},
                                        {"maximumCars", c.routeCars},
                                        {"minDelay", 1},
                                        {"maxDelay", 4}}});
    objects.push_back(std::move(route));
}

// Components other parts of the round put on the main camera (the round camera) and on the round
// controller's object (the collectable settings) join here once their types exist.
// The main camera's round camera: it looks down at the car from (-80, +80) on x and z, so at the
// usual angle it stands 80 up and follows closely enough to keep a fast car in the middle.
json RoundCameraComponents() {
    return json::array({{{"type", "AudioListenerComponent"}},
                        {{"type", "CarCamera"}, {"height", 80}, {"positionDamping", 12}}});
}
// The pick-ups the round scatters over the level when it starts.
json CollectableComponents() {
    return json::array({{{"type", "CollectableManager"}}});
}

json Scene(const City& c) {
    const double L = c.L;
    const std::string root = "LEVEL_" + c.spec.scene;
    json objects = json::array();

    json cam;
    cam["name"] = "Main Camera";
    cam["tag"] = "MainCamera";
    cam["transform"] = Transform(Vec(c.spawnX - 80, 80, c.spawnZ + 80), Vec(35.26, 135, 0));
    json camComponents = json::array({{{"type", "Camera"},
                                       {"orthographic", true},
                                       {"orthographicSize", 20},
                                       {"nearClipPlane", 0.3},
                                       {"farClipPlane", 400},
                                       {"clearFlags", "SolidColor"},
                                       {"backgroundColor", "#4d5259"},
                                       {"cullingMask", -257}}});
    for (auto& extra : RoundCameraComponents()) {
        camComponents.push_back(extra);
    }
    cam["components"] = std::move(camComponents);
    objects.push_back(std::move(cam));

    json sun;
    sun["name"] = "Sun";
    sun["transform"] = Transform(Vec(0, 0, 0), Vec(55, 160, 0));
    sun["components"] = json::array({{{"type", "Light"},
                                      {"color", "#fff2dc"},
                                      {"intensity", 0.6},
                                      {"shadows", "Soft"},
                                      {"shadowStrength", 0.65},
                                      {"ambientColor", "#8b8f98"}}});
    objects.push_back(std::move(sun));

    json mask;
    mask["name"] = "MaskCamera";
    mask["transform"] = Transform(Vec(0, 40, 0), Vec(90, 0, 0));
    mask["components"] = json::array(
        {{{"type", "Camera"},
          {"orthographic", true},
          {"orthographicSize", L},
          {"nearClipPlane", 0.1},
          {"farClipPlane", 100},
          {"depth", -10}},
         {{"type", "MaskCamera"}, {"brushRT", "brushRT"}, {"clearTex", "PaintClear"}, {"gridSize", 2048}}});
    objects.push_back(std::move(mask));

    json controller;
    controller["name"] = "GameController";
    controller["tag"] = "GameController";
    json controllerComponents =
        json::array({{{"type", "GameController"}}, {{"type", "GameControllerManager"}}});
    for (auto& extra : CollectableComponents()) {
        controllerComponents.push_back(extra);
    }
    controller["components"] = std::move(controllerComponents);
    objects.push_back(std::move(controller));

    json spawn;
    spawn["name"] = "PlayerSpawn";
    spawn["tag"] = "PlayerSpawn";
    spawn["transform"] = Transform(Vec(c.spawnX, 0, c.spawnZ), Vec(0, c.spawnYaw, 0));
    objects.push_back(std::move(spawn));

    json level;
    level["name"] = root;
    json children = json::array();

    json ground = MeshBox("Ground", Transform(Vec(0, -0.5, 0), nullptr, Vec(2 * L, 1, 2 * L)), "PaintStreet");
    ground["tag"] = "Ground";
    ground["components"].push_back({{"type", "BoxCollider"}});
    children.push_back(std::move(ground));

    json nav;
    nav["name"] = "NavMesh";
    nav["transform"] = Transform(Vec(0, 0, 0));
    nav["components"] = json::array(
        {{{"type", "NavMeshSurface"},
          {"agentRadius", 0.9},
          {"agentHeight", 2},
          {"maxClimb", 0.4},
          {"maxSlope", 45},
          {"cellSize", L > 60 ? 0.4 : 0.3},
          {"minRegionArea", 8},
          {"boxes",
           json::array({{{"center", Vec(0, -0.5, 0)}, {"size", Vec(2 * L, 1, 2 * L)}, {"area", 0}}})}}});
    children.push_back(std::move(nav));

    // The edge: a low wall the car cannot leave the map over.
    const double t = 1.5;
    const Rect walls[4] = {
        {-L - t, L, L + t, L + t}, {-L - t, -L - t, L + t, -L}, {L, -L, L + t, L}, {-L - t, -L, -L, L}};
    for (int k = 0; k < 4; ++k) {
        const Rect& w = walls[k];
        json wall = MeshBox(
            "Wall_" + std::to_string(k),
            Transform(Vec(w.Cx(), kWallHeight * 0.5, w.Cz()), nullptr, Vec(w.W(), kWallHeight, w.D())),
            "CityWall");
        wall["components"].push_back({{"type", "BoxCollider"}});
        children.push_back(std::move(wall));
    }

    int k = 0;
    for (const Rect& r : c.pavements) {
        children.push_back(Flat("Pavement_" + std::to_string(k++), r, 0.1, "PaintPavement"));
    }
    k = 0;
    for (const Rect& r : c.parks) {
        children.push_back(Flat("Park_" + std::to_string(k++), r, 0.06, "PaintPark"));
    }
    k = 0;
    for (const Rect& r : c.plazas) {
        children.push_back(Flat("Plaza_" + std::to_string(k++), r, 0.08, "PaintPlaza"));
    }

    // Lane marks along the streets, dashed between the crossings; painted like the street.
    k = 0;
    const double halfStreet = c.spec.size->street * 0.5 + 1.0;
    for (auto [a, b] : c.graph.edges) {
        const auto [ax, az] = c.graph.nodes[static_cast<size_t>(a)];
        const auto [bx, bz] = c.graph.nodes[static_cast<size_t>(b)];
        const double len = std::hypot(bx - ax, bz - az);
        // Marks stop short of a crossing of the grid, and run on through ring and avenue nodes.
        const double startGap = static_cast<size_t>(a) < c.graph.gridNodes ? halfStreet : 1.2;
        const double endGap = static_cast<size_t>(b) < c.graph.gridNodes ? halfStreet : 1.2;
        if (len < startGap + endGap + 2.4) {
            continue;
        }
        const double yaw = std::atan2(bx - ax, bz - az) * 180.0 / std::numbers::pi;
        for (double d = startGap + 1.2; d + 1.2 <= len - endGap; d += 4.8) {
            const double x = ax + (bx - ax) * d / len;
            const double z = az + (bz - az) * d / len;
            children.push_back(MeshBox("Lane_" + std::to_string(k++),
                                       Transform(Vec(x, 0.01, z), Vec(0, yaw, 0), Vec(0.35, 0.02, 2.4)),
                                       "PaintLane"));
        }
    }

    int counts[4] = {0, 0, 0, 0};
    const char* prefixes[4] = {"Building_", "Tree_", "Water_", "Monument_"};
    for (const Prop& p : c.props) {
        const int kind = static_cast<int>(p.kind);
        children.push_back(PropObject(root, prefixes[kind] + std::to_string(counts[kind]++), p));
    }
    json traffic = json::array();
    TrafficObjects(c, traffic, children);
    level["children"] = std::move(children);
    objects.push_back(std::move(level));
    for (auto& o : traffic) {
        objects.push_back(std::move(o));
    }

    json police;
    police["name"] = "Police";
    police["components"] = json::array({{{"type", "PoliceSpawner"},
                                         {"policePrefabs", json::array({"Police_Car"})},
                                         {"count", c.policeCount}}});
    json spawns = json::array();
    k = 0;
    for (const auto& [x, z] : c.policeSpawns) {
        json point;
        point["name"] = "PoliceSpawn_" + std::to_string(k++);
        point["transform"] = Transform(Vec(x, 0, z));
        spawns.push_back(std::move(point));
    }
    police["children"] = std::move(spawns);
    objects.push_back(std::move(police));
    if (!c.roamingTraffic.is_null()) {
        objects.push_back(c.roamingTraffic);
    }

    json doc;
    doc["objects"] = std::move(objects);
    return doc;
}

json StreetsFile(const City& c) {
    json nodes = json::array();
    for (const auto& [x, z] : c.graph.nodes) {
        nodes.push_back(json::array({Round3(x), Round3(z)}));
    }
    json edges = json::array();
    for (const auto& [a, b] : c.graph.edges) {
        edges.push_back(json::array({a, b}));
    }
    json doc;
    doc["scene"] = c.spec.scene;
    doc["halfSize"] = c.L;
    doc["nodes"] = std::move(nodes);
    doc["edges"] = std::move(edges);
    return doc;
}

const SizeClass* FindSize(const std::string& name) {
    for (const SizeClass& s : kSizes) {
        if (name == s.name) {
            return &s;
        }
    }
    return nullptr;
}

// The map table: resourceName -> size class of every map in LevelPreferences.
std::optional<std::map<std::string, std::string>> ReadTable(const std::filesystem::path& file,
                                                            std::string& error) {
    std::ifstream in(file);
    const json doc = json::parse(in, nullptr, false);
    if (!in || doc.is_discarded() || !doc.contains("objects")) {
        error = file.string() + " is not a scene";
        return std::nullopt;
    }
    for (const json& object : doc["objects"]) {
        for (const json& component : object.value("components", json::array())) {
            if (component.value("type", "") != "LevelPreferences") {
                continue;
            }
            std::map<std::string, std::string> table;
            for (const json& level : component.value("levelSettings", json::array())) {
                table[level.value("resourceName", "")] = level.value("size", "Small");
            }
            return table;
        }
    }
    error = file.string() + " has no LevelPreferences";
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: quillory_mapgen MAPS MAP_TABLE OUTPUT_DIR [TEMPLATES_DIR]\n");
        return 2;
    }
    const std::filesystem::path source = argv[1];
    const std::filesystem::path out = argv[3];
    std::string error;
    const auto table = ReadTable(argv[2], error);
    if (!table) {
        std::fprintf(stderr, "mapgen: %s\n", error.c_str());
        return 1;
    }
    // The street props' templates; by default the game's, beside the map table's folder.
    const std::filesystem::path templates =
        argc == 5 ? std::filesystem::path(argv[4])
                  : std::filesystem::path(argv[2]).parent_path().parent_path() / "templates";
    if (!LoadObstacleTemplates(templates, error)) {
        std::fprintf(stderr, "mapgen: %s\n", error.c_str());
        return 1;
    }
    std::ifstream in(source);
    const json doc = json::parse(in, nullptr, false);
    if (!in || doc.is_discarded() || !doc.contains("maps") || !doc["maps"].is_array()) {
        std::fprintf(stderr, "mapgen: %s is not a JSON object with a \"maps\" list\n", source.c_str());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    std::set<std::string> written;
    std::string manifest;
    const json& maps = doc["maps"];
    for (size_t i = 0; i < maps.size(); ++i) {
        const json& m = maps[i];
        MapSpec spec;
        spec.scene = m.is_object() ? m.value("scene", "") : "";
        auto fail = [&](const std::string& what) {
            std::fprintf(stderr, "mapgen: %s: maps[%zu] (%s): %s\n", source.c_str(), i, spec.scene.c_str(),
                         what.c_str());
            return 1;
        };
        if (spec.scene.empty() ||
            spec.scene.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
                std::string::npos) {
            return fail("scene must be a plain name");
        }
        if (!written.insert(spec.scene).second) {
            return fail("the scene is listed twice");
        }
        const auto inTable = table->find(spec.scene);
        const std::string sizeName = inTable != table->end() ? inTable->second : m.value("size", "");
        spec.size = FindSize(sizeName);
        if (!spec.size) {
            return fail("no size class (the map table has none for it and it gives no \"size\")");
        }
        spec.layout = m.value("layout", "");
        static const std::set<std::string> layouts{"grid",  "plaza",     "ring",    "diagonal",
                                                   "river", "riverEdge", "parkEdge"};
        if (!layouts.count(spec.layout)) {
            return fail("layout must be grid, plaza, ring, diagonal, river, riverEdge or parkEdge");
        }
        if (!m.contains("seed") || !m["seed"].is_number_unsigned()) {
            return fail("seed must be a whole number");
        }
        spec.seed = m["seed"].get<uint64_t>();
        spec.parks = m.value("parks", 0);
        spec.bridges = m.value("bridges", 2);

        City city;
        city.spec = spec;
        Rng rng(spec.seed);
        Layout(city, rng);
        BuildGraph(city);
        PlaceSpawn(city);
        PlacePolice(city);
        if (auto problem = PlaceRoamingTraffic(city)) {
            return fail(*problem);
        }
        PlaceTraffic(city);
        PlaceObstacles(city);
        if (auto problem = Validate(city)) {
            return fail(*problem);
        }
        if (auto problem = ValidateTraffic(city)) {
            return fail(*problem);
        }
        const std::string file = spec.scene + ".json";
        std::ofstream(out / file) << Scene(city).dump(1) << '\n';
        std::ofstream(out / (spec.scene + ".streets.json")) << StreetsFile(city).dump(1) << '\n';
        manifest += file + '\n';
    }
    for (const auto& [scene, size] : *table) {
        if (!written.count(scene)) {
            std::fprintf(stderr, "mapgen: the map table names \"%s\", which %s does not lay out\n",
                         scene.c_str(), source.c_str());
            return 1;
        }
    }
    std::ofstream(out / "scenes.txt") << manifest;
    return 0;
}
