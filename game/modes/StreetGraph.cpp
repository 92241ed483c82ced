/*
 * Turns a street file into a graph that is fully checked once, then answers geometric and route
 * queries on it. ForScene finds and reads the file and FromJson validates it, so later code
 * indexes nodes and edges without checking again. A route takes two calls: Cheapest spreads costs
 * out from the starts, and NodesTo walks its table back from a goal. The queries are const and
 * keep their working state in locals or in the returned Ways.
 */
#include "game/modes/StreetGraph.h"

#include "engine/core/Files.h"
#include "engine/core/Paths.h"

#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <queue>
#include <utility>

namespace quillory {

namespace {

engine::Error Bad(std::string_view label, std::string_view field, std::string_view why) {
    return engine::Error(fmt::format("{}: {}: {}", label, field, why));
}

// The type test comes first because get<double> throws on a non-number. The range test matters
// because coordinates are stored as float: 1e39 is a finite double but does not fit.
bool FiniteNumber(const nlohmann::json& value) {
    return value.is_number() && std::isfinite(value.get<double>()) &&
           std::fabs(value.get<double>()) <= std::numeric_limits<float>::max();
}

} // namespace

engine::Result<StreetGraph> StreetGraph::FromJson(const nlohmann::json& doc, std::string_view label) {
    if (!doc.is_object()) {
        return Bad(label, "(document)", "is not an object");
    }
    const auto nodesField = doc.find("nodes");
    if (nodesField == doc.end() || !nodesField->is_array()) {
        return Bad(label, "nodes", "is missing or not an array");
    }
    const auto edgesField = doc.find("edges");
    if (edgesField == doc.end() || !edgesField->is_array()) {
        return Bad(label, "edges", "is missing or not an array");
    }
    // Both sizes are checked before any reserve, so an oversized file is refused before memory is
    // set aside for it.
    if (nodesField->size() > kMaxNodes) {
        return Bad(label, "nodes",
                   fmt::format("has {} entries, more than {}", nodesField->size(), kMaxNodes));
    }
    if (edgesField->size() > kMaxEdges) {
        return Bad(label, "edges",
                   fmt::format("has {} entries, more than {}", edgesField->size(), kMaxEdges));
    }
    StreetGraph graph;
    graph.nodes.reserve(nodesField->size());
    for (size_t i = 0; i < nodesField->size(); ++i) {
        const nlohmann::json& node = (*nodesField)[i];
        if (!node.is_array() || node.size() != 2 || !FiniteNumber(node[0]) || !FiniteNumber(node[1])) {
            return Bad(label, fmt::format("nodes[{}]", i), "is not a pair of finite numbers [x, z]");
        }
        graph.nodes.push_back({node[0].get<float>(), node[1].get<float>()});
    }
    const auto count = static_cast<int64_t>(graph.nodes.size());
    graph.edges.reserve(edgesField->size());
    // Sized by nodes, not edges, so a node where no street ends still has an empty list for
    // EdgesAt.
    graph.edgesAt.resize(graph.nodes.size());
    for (size_t i = 0; i < edgesField->size(); ++i) {
        const nlohmann::json& edge = (*edgesField)[i];
        if (!edge.is_array() || edge.size() != 2 || !edge[0].is_number_integer() ||
            !edge[1].is_number_integer()) {
            return Bad(label, fmt::format("edges[{}]", i), "is not a pair of node indices");
        }
        // Read as 64 bits and range-checked before the narrowing to int, so a huge index is
        // refused instead of wrapping onto a valid node.
        const int64_t a = edge[0].get<int64_t>();
        const int64_t b = edge[1].get<int64_t>();
        if (a < 0 || b < 0 || a >= count || b >= count) {
            return Bad(label, fmt::format("edges[{}]", i),
                       fmt::format("names node {} of {} nodes", a < 0 || a >= count ? a : b, count));
        }
        if (a == b) {
            return Bad(label, fmt::format("edges[{}]", i), "joins a node to itself");
        }
        const Node& from = graph.nodes[static_cast<size_t>(a)];
        const Node& to = graph.nodes[static_cast<size_t>(b)];
        // Two valid coordinates can still lie too far apart for a float: 3e38 and -3e38 differ by
        // more than its maximum, which gives infinity.
        const float length = std::hypot(to.x - from.x, to.z - from.z);
        if (!std::isfinite(length)) {
            return Bad(label, fmt::format("edges[{}]", i), "is too long");
        }
        // Taken before the push, so it is the new edge's own position. Both ends list it, which
        // lets a search leave from either one.
        const int index = static_cast<int>(graph.edges.size());
        graph.edges.push_back({static_cast<int>(a), static_cast<int>(b), length});
        graph.edgesAt[static_cast<size_t>(a)].push_back(index);
        graph.edgesAt[static_cast<size_t>(b)].push_back(index);
    }
    return graph;
}

engine::Result<StreetGraph> StreetGraph::ForScene(const std::string& scene) {
    const std::string name = scene + ".streets.json";
    const engine::Result<std::filesystem::path> file = engine::Paths::Find("scenes", name);
    if (!file) {
        return engine::Error(file.error());
    }
    engine::Result<nlohmann::json> doc = engine::ReadJsonFile(file.value(), name);
    if (!doc) {
        return engine::Error(doc.error());
    }
    return FromJson(doc.value(), name);
}

// The node must be one of the edge's ends; any other node silently yields a.
int StreetGraph::Other(int edge, int node) const {
    const Edge& e = edges[static_cast<size_t>(edge)];
    return e.a == node ? e.b : e.a;
}

// Projects the point onto each edge and clamps to its ends. For an edge from (0, 0) to (10, 0) and
// the point (13, 4), t is 1.3, clamped to 1, and the distance is 5. On a tie the lower edge index
// stays; with no edges, along gets 0.
int StreetGraph::NearestEdge(float x, float z, float* along) const {
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    float bestAlong = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        const Node& a = nodes[static_cast<size_t>(edges[i].a)];
        const Node& b = nodes[static_cast<size_t>(edges[i].b)];
        const float dx = b.x - a.x;
        const float dz = b.z - a.z;
        const float square = dx * dx + dz * dz;
        // Two nodes may share one position, so a zero-length edge is measured from a instead of
        // dividing by zero.
        float t = square > 0 ? ((x - a.x) * dx + (z - a.z) * dz) / square : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const float distance = std::hypot(a.x + dx * t - x, a.z + dz * t - z);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
            bestAlong = t;
        }
    }
    if (along) {
        *along = bestAlong;
    }
    return best;
}

// edgeCost must hold two entries for each edge, as its size is not checked. Starts outside the
// graph are skipped, and of several on one node the cheapest counts.
StreetGraph::Ways StreetGraph::Cheapest(const std::vector<Start>& starts,
                                        const std::vector<float>& edgeCost) const {
    Ways ways;
    ways.cost.assign(nodes.size(), std::numeric_limits<float>::infinity());
    ways.via.assign(nodes.size(), -1);
    using Entry = std::pair<float, int>;
    // std::greater puts the lowest cost on top; equal costs compare by node index.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    for (const Start& start : starts) {
        if (start.node >= 0 && static_cast<size_t>(start.node) < nodes.size() &&
            start.cost < ways.cost[static_cast<size_t>(start.node)]) {
            ways.cost[static_cast<size_t>(start.node)] = start.cost;
            ways.via[static_cast<size_t>(start.node)] = -1;
            open.emplace(start.cost, start.node);
        }
    }
    while (!open.empty()) {
        const auto [cost, node] = open.top();
        open.pop();
        // A node is queued again whenever its cost drops, and the older entries stay in the queue.
        // This skips them, as their cost is now above the recorded one.
        if (cost > ways.cost[static_cast<size_t>(node)]) {
            continue;
        }
        for (const int edge : edgesAt[static_cast<size_t>(node)]) {
            const int next = Other(edge, node);
            const bool forward = edges[static_cast<size_t>(edge)].a == node;
            // Edge 3 walked from b to a reads edgeCost[7]. An infinite cost closes that direction,
            // since the sum is never less than what is recorded.
            const float through = cost + edgeCost[static_cast<size_t>(edge) * 2 + (forward ? 0 : 1)];
            if (through < ways.cost[static_cast<size_t>(next)]) {
                ways.cost[static_cast<size_t>(next)] = through;
                ways.via[static_cast<size_t>(next)] = edge;
                open.emplace(through, next);
            }
        }
    }
    return ways;
}

// ways must come from this same graph, since its edge numbers are followed here. With via leading
// from 2 to 1 to 0, the walk collects 2, 1, 0 and returns 0, 1, 2; a start node gives just itself.
std::vector<int> StreetGraph::NodesTo(const Ways& ways, int node) const {
    std::vector<int> path;
    if (node < 0 || static_cast<size_t>(node) >= nodes.size() ||
        !std::isfinite(ways.cost[static_cast<size_t>(node)])) {
        return path;
    }
    // A way never holds more nodes than the graph; the bound keeps a malformed ways table finite.
    for (size_t step = 0; node >= 0 && step <= nodes.size(); ++step) {
        path.push_back(node);
        const int edge = ways.via[static_cast<size_t>(node)];
        node = edge < 0 ? -1 : Other(edge, node);
    }
    return {path.rbegin(), path.rend()};
}

} // namespace quillory
