#pragma once

// What the map generator's parts share: the laid-out city and the steps that make a map of it, in
// the order main() runs them (Layout.cpp, Graph.cpp, Placement.cpp, SceneWriter.cpp, CardWriter.cpp).

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mapgen {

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

inline double Round3(double v) {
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
inline constexpr SizeClass kSizes[] = {
    {"ExtraSmall", 36, 10, 14, 9, 2.5, 6}, {"Small", 46, 10, 16, 9, 2.5, 7},
    {"Medium", 58, 12, 18, 9.5, 3, 8},     {"Large", 72, 12, 20, 10, 3, 9},
    {"ExtraLarge", 90, 14, 22, 10, 3, 10},
};

inline constexpr double kPavement = 1.5;      // pavement between a block's edge and its buildings
inline constexpr double kStampMargin = 1.0;   // a stamp reaches this far past its prop
inline constexpr double kTriggerMargin = 1.5; // a car this close to a prop colours it
inline constexpr double kBandWidth = 10;      // ring roads, diagonal avenues, the water along an edge
inline constexpr double kWallHeight = 1.2;
inline constexpr double kMinGap = 8; // open ground narrower than this between two props is filled in
inline constexpr double kGraphClearance = 1.0;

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
    // A team map's four starts "MPSpawn1".."MPSpawn4": x, z and heading.
    struct TeamSpawn {
        double x = 0, z = 0, yaw = 0;
    };
    std::vector<TeamSpawn> teamSpawns;
};

inline bool IsTeamMap(const MapSpec& spec) {
    return spec.scene.rfind("MP_", 0) == 0;
}

// Layout.cpp: blocks, lots, parks, plazas, water and the props that stand on them.
void Layout(City& c, Rng& rng);
double DistanceToRect(double x, double z, const Rect& r);
bool Blocked(const City& city, double x, double z, double clearance);
bool SegmentFree(const City& city, double ax, double az, double bx, double bz, double clearance);

// Graph.cpp: the street graph along the open streets.
void BuildGraph(City& c);

// Placement.cpp: the spawn, the police, the traffic and the street props, and the checks on them.
void PlaceSpawn(City& c);
void PlacePolice(City& c);
std::optional<std::string> PlaceRoamingTraffic(City& c);
std::optional<std::string> Validate(const City& c);
void PlaceTraffic(City& c);
void PlaceObstacles(City& c);
std::optional<std::string> ValidateTraffic(const City& c);
// Team maps only; an error when four free crossings, or headings that keep their cars apart on
// open streets, cannot be found.
std::optional<std::string> PlaceTeamSpawns(City& c);

// SceneWriter.cpp: the scene and the street graph file.
bool LoadObstacleTemplates(const std::filesystem::path& dir, std::string& error);
nlohmann::ordered_json Scene(const City& c);
nlohmann::ordered_json StreetsFile(const City& c);

// CardWriter.cpp: the map's menu picture, seen from above, as SVG of width x height pixels.
std::string CardSvg(const City& c, int width, int height);

} // namespace mapgen
