#pragma once

#include "engine/core/Result.h"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// A city map's streets as its generator writes them beside the scene (NAME.streets.json): points on
// the ground where streets meet or bend, and straight streets between two of them. The scripted
// driver plans its way on it. It knows nothing of scenes, so the planning is tested alone.
class StreetGraph {
public:
    // Far more than the largest map has; a file past these is damaged, not big.
    static constexpr size_t kMaxNodes = 20000;
    static constexpr size_t kMaxEdges = 40000;

    struct Node {
        float x = 0;
        float z = 0;
    };
    struct Edge {
        int a = 0;
        int b = 0;
        float length = 0;
    };
    // The cheapest ways from a set of starts: per node its cost (infinite where no way leads) and
    // the edge it was reached by (-1 at a start or where unreached).
    struct Ways {
        std::vector<float> cost;
        std::vector<int> via;
    };
    struct Start {
        int node = 0;
        float cost = 0;
    };

    // The file's "nodes" ([x, z] pairs) and "edges" (pairs of node indices); every way it can be
    // wrong is an error naming label and the field.
    static engine::Result<StreetGraph> FromJson(const nlohmann::json& doc, std::string_view label);
    // The street graph beside scene NAME, found as every generated asset is.
    static engine::Result<StreetGraph> ForScene(const std::string& scene);

    const std::vector<Node>& Nodes() const { return nodes; }
    const std::vector<Edge>& Edges() const { return edges; }
    // The edges that meet at node.
    const std::vector<int>& EdgesAt(int node) const { return edgesAt[static_cast<size_t>(node)]; }
    int Other(int edge, int node) const;
    // The edge whose line passes closest to (x, z), -1 when there is none; along gets how far
    // along it (0 at a, 1 at b) the closest point lies.
    int NearestEdge(float x, float z, float* along = nullptr) const;
    // Dijkstra over edgeCost, two non-negative costs per edge: [2e] from a to b, [2e + 1] from b to
    // a. Ties go to the lower node index, so the same input always gives the same ways.
    Ways Cheapest(const std::vector<Start>& starts, const std::vector<float>& edgeCost) const;
    // The nodes from a start to node along ways, empty when node was not reached.
    std::vector<int> NodesTo(const Ways& ways, int node) const;

private:
    std::vector<Node> nodes;
    std::vector<Edge> edges;
    std::vector<std::vector<int>> edgesAt;
};

} // namespace quillory
