#include "City.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace mapgen {

double ClearestHeading(const City& c, double x, double z);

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
    c.spawnYaw = ClearestHeading(c, c.spawnX, c.spawnZ);
}

// The axis heading from (x, z) with the longest clear run of street ahead.
double ClearestHeading(const City& c, double x, double z) {
    double longest = -1;
    double heading = 90;
    for (int yaw = 0; yaw < 360; yaw += 90) {
        const double dx = std::sin(yaw * std::numbers::pi / 180.0);
        const double dz = std::cos(yaw * std::numbers::pi / 180.0);
        double run = 0;
        while (run < 40 && !Blocked(c, x + dx * (run + 1), z + dz * (run + 1), 2.0)) {
            run += 1;
        }
        if (run > longest) {
            longest = run;
            heading = yaw;
        }
    }
    return heading;
}
namespace {

// Checks what the scene promises; an error names the map and what is wrong.
// Police wait at free crossings well away from the player's start, twice as many as the level
// fills so every round places them differently; bigger maps hold more of them.
constexpr double kPoliceClearance = 25;
} // namespace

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
namespace {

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
} // namespace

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
namespace {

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
} // namespace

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
namespace {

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
} // namespace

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

namespace {

// Team cars start this far from each other, the police, the traffic's entries and loose props.
constexpr double kTeamSpawnSpacing = 12;
constexpr double kTeamSpawnPropClearance = 6;
// And this far from the line x = 0 where the painted half ends, so each pair starts in its own half.
constexpr double kTeamSpawnMidline = 4;

bool TeamSpotFree(const City& c, double x, double z) {
    if (Blocked(c, x, z, 3.0) || std::hypot(x - c.spawnX, z - c.spawnZ) < kTeamSpawnSpacing * 0.5) {
        return false;
    }
    const auto near = [&](double px, double pz, double d) { return std::hypot(x - px, z - pz) < d; };
    for (const auto& [px, pz] : c.policeSpawns) {
        if (near(px, pz, kTeamSpawnSpacing)) {
            return false;
        }
    }
    for (int s : c.routeStarts) {
        const City::RoutePoint& p = c.routePoints[static_cast<size_t>(s)];
        if (near(p.x, p.z, kTeamSpawnSpacing)) {
            return false;
        }
    }
    for (const City::Obstacle& o : c.obstacles) {
        if (near(o.x, o.z, kTeamSpawnPropClearance)) {
            return false;
        }
    }
    for (const City::TeamSpawn& t : c.teamSpawns) {
        if (near(t.x, t.z, kTeamSpawnSpacing)) {
            return false;
        }
    }
    return true;
}

// A match starts every car at full throttle at once, so the four headings are chosen together:
// each car drives straight for the first seconds without meeting another or a wall.
constexpr double kTeamLookAhead = 3.0; // seconds
constexpr double kTeamTopSpeed = 21;   // metres a second, the fastest car's top speed
constexpr double kTeamMinRun = 20;     // metres of open street ahead at the least
constexpr double kTeamMinGap = 7;      // metres between two cars' centres at the least
constexpr double kTeamFarApart = 25;   // metres between two cars that count as far apart
constexpr double kTeamRunClearance = 2.0;
constexpr double kTeamPropRadius = 1.5; // a loose street prop's reach

// Metres of open street ahead of (x, z) at this heading, up to the look-ahead's distance.
double RunAhead(const City& c, double x, double z, int yaw) {
    const double dx = std::sin(yaw * std::numbers::pi / 180.0);
    const double dz = std::cos(yaw * std::numbers::pi / 180.0);
    const double most = kTeamTopSpeed * kTeamLookAhead;
    double run = 0;
    while (run < most) {
        const double px = x + dx * (run + 0.5);
        const double pz = z + dz * (run + 0.5);
        bool hit = Blocked(c, px, pz, kTeamRunClearance);
        for (const City::Obstacle& o : c.obstacles) {
            hit = hit || std::hypot(px - o.x, pz - o.z) < kTeamPropRadius + kTeamRunClearance;
        }
        if (hit) {
            break;
        }
        run += 0.5;
    }
    return run;
}

// The closest two cars come while each drives straight at top speed and stops at its run's end.
double ClosestApproach(const std::vector<City::TeamSpawn>& spawns, const std::vector<double>& runs) {
    double closest = 1e18;
    for (double t = 0; t <= kTeamLookAhead + 1e-9; t += 0.05) {
        for (size_t i = 0; i < spawns.size(); ++i) {
            for (size_t j = i + 1; j < spawns.size(); ++j) {
                const auto at = [&](size_t k) {
                    const double d = std::min(kTeamTopSpeed * t, runs[k]);
                    const double yaw = spawns[k].yaw * std::numbers::pi / 180.0;
                    return std::pair{spawns[k].x + std::sin(yaw) * d, spawns[k].z + std::cos(yaw) * d};
                };
                const auto [ax, az] = at(i);
                const auto [bx, bz] = at(j);
                closest = std::min(closest, std::hypot(ax - bx, az - bz));
            }
        }
    }
    return closest;
}

// One car starts on the street ahead of another that faces the same way: the one behind runs into
// it as soon as the cars differ in pick-up or the one ahead turns, whatever the gap at the start.
bool OneFollowsAnother(const std::vector<City::TeamSpawn>& spawns, const std::vector<double>& runs) {
    for (size_t i = 0; i < spawns.size(); ++i) {
        const double yaw = spawns[i].yaw * std::numbers::pi / 180.0;
        const double dx = std::sin(yaw);
        const double dz = std::cos(yaw);
        for (size_t j = 0; j < spawns.size(); ++j) {
            if (i == j || spawns[i].yaw != spawns[j].yaw) {
                continue;
            }
            const double ox = spawns[j].x - spawns[i].x;
            const double oz = spawns[j].z - spawns[i].z;
            const double along = ox * dx + oz * dz;
            const double aside = std::abs(ox * dz - oz * dx);
            if (along > 0 && along < runs[i] + kTeamMinGap && aside < kTeamMinGap) {
                return true;
            }
        }
    }
    return false;
}

// Of every way to point the four cars along the axes where each has open street ahead, none
// meets another and none starts behind another on its street, the one with the most cars that meet no wall in
// the look-ahead, then with the cars kept farthest apart, then with the longest runs; an error when there is
// none.
std::optional<std::string> AimTeamSpawns(City& c) {
    const size_t n = c.teamSpawns.size();
    const double full = kTeamTopSpeed * kTeamLookAhead;
    std::vector<std::vector<double>> runs(n, std::vector<double>(4));
    for (size_t i = 0; i < n; ++i) {
        for (int h = 0; h < 4; ++h) {
            runs[i][static_cast<size_t>(h)] = RunAhead(c, c.teamSpawns[i].x, c.teamSpawns[i].z, h * 90);
        }
    }
    std::tuple<int, double, double> best{-1, 0.0, 0.0};
    std::vector<double> bestYaws;
    std::vector<City::TeamSpawn> trial = c.teamSpawns;
    std::vector<double> trialRuns(n);
    size_t combos = 1;
    for (size_t i = 0; i < n; ++i) {
        combos *= 4;
    }
    for (size_t code = 0; code < combos; ++code) {
        int fullRuns = 0;
        double total = 0;
        bool open = true;
        size_t rest = code;
        for (size_t i = 0; i < n; ++i, rest /= 4) {
            trial[i].yaw = static_cast<double>(rest % 4) * 90;
            trialRuns[i] = runs[i][rest % 4];
            open = open && trialRuns[i] >= kTeamMinRun;
            fullRuns += trialRuns[i] >= full ? 1 : 0;
            total += trialRuns[i];
        }
        if (!open || OneFollowsAnother(trial, trialRuns)) {
            continue;
        }
        const double gap = ClosestApproach(trial, trialRuns);
        if (gap < kTeamMinGap) {
            continue;
        }
        // Past this the cars are apart enough; a rounded gap lets the runs decide between near ties.
        const std::tuple<int, double, double> score{fullRuns, std::round(std::min(gap, kTeamFarApart)),
                                                    total};
        if (score > best) {
            best = score;
            bestYaws.clear();
            for (const City::TeamSpawn& t : trial) {
                bestYaws.push_back(t.yaw);
            }
        }
    }
    if (bestYaws.empty()) {
        return std::string("no headings for the team spawns that keep the cars apart on open streets");
    }
    for (size_t i = 0; i < n; ++i) {
        c.teamSpawns[i].yaw = bestYaws[i];
    }
    return std::nullopt;
}

} // namespace

// The colour team (spawns 1 and 2) starts in the half of positive x, which the match paints for
// it at the start, the grey team (3 and 4) in the other; each pair on the free crossings of the
// grid nearest the middle of its half, then all four aimed together.
std::optional<std::string> PlaceTeamSpawns(City& c) {
    for (const double side : {1.0, -1.0}) {
        std::vector<std::pair<double, double>> crossings;
        for (size_t i = 0; i < c.graph.gridNodes && i < c.graph.nodes.size(); ++i) {
            const auto [x, z] = c.graph.nodes[i];
            if (x * side > kTeamSpawnMidline && std::abs(x) < c.L - 3.0 && std::abs(z) < c.L - 3.0) {
                crossings.push_back({x, z});
            }
        }
        const double targetX = side * c.L * 0.5;
        std::stable_sort(crossings.begin(), crossings.end(), [&](const auto& a, const auto& b) {
            return std::hypot(a.first - targetX, a.second) < std::hypot(b.first - targetX, b.second);
        });
        int placed = 0;
        for (const auto& [x, z] : crossings) {
            if (placed < 2 && TeamSpotFree(c, x, z)) {
                c.teamSpawns.push_back({x, z, 0});
                ++placed;
            }
        }
        if (placed < 2) {
            return std::string("fewer than two free crossings for the ") + (side > 0 ? "colour" : "grey") +
                   " team's spawns";
        }
    }
    return AimTeamSpawns(c);
}

} // namespace mapgen
