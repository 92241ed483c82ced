/*
 * Checks StreetGraph through its public calls: reading a street map from JSON, finding cheapest
 * ways and finding the nearest street to a point. Parse turns text that should be valid into a
 * graph for the way and distance tests, which share the small map in kLadder. The refusal tests
 * call FromJson themselves, because they need the error text that Parse would report as a failure.
 * Edge numbers in the expectations are positions in the map's "edges" list, so reordering that
 * list changes what the tests mean.
 */
#include "game/modes/StreetGraph.h"

#include "engine/core/Files.h"

#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using quillory::StreetGraph;

StreetGraph Parse(const std::string& text) {
    engine::Result<nlohmann::json> doc = engine::ParseJson(text, "test.streets.json");
    EXPECT_TRUE(doc) << doc.error();
    engine::Result<StreetGraph> graph = StreetGraph::FromJson(doc.value(), "test.streets.json");
    EXPECT_TRUE(graph) << graph.error();
    // A refused map fails the test above and then yields an empty graph, so value() is not called
    // on a failed result.
    return graph ? std::move(graph).value() : StreetGraph();
}

// A ladder of two streets joined by three rungs, and a node no street reaches:
//   0 --10-- 1 --10-- 2
//   |        |        |
//   3 --10-- 4 --10-- 5        6
const char* kLadder = R"({"nodes": [[0, 0], [10, 0], [20, 0], [0, 4], [10, 4], [20, 4], [50, 50]],
    "edges": [[0, 1], [1, 2], [3, 4], [4, 5], [0, 3], [1, 4], [2, 5]]})";

TEST(StreetGraph, RefusesEveryDamagedFieldByName) {
    struct Case {
        const char* text;
        const char* field;
    };
    // Some values look valid until they are converted. 1e300 fits a double but not a float.
    // 4294967297 is 2^32 + 1, which cut to 32 bits would become 1 and pass as a real node. The
    // nodes at -3e38 and 3e38 each fit a float, but the 6e38 between them does not, so the edge is
    // blamed and not a node.
    const Case cases[] = {
        {R"([1, 2])", "(document)"},
        {R"({"edges": []})", "nodes"},
        {R"({"nodes": {}, "edges": []})", "nodes"},
        {R"({"nodes": [[0, 0]]})", "edges"},
        {R"({"nodes": [[0, 0], [1]], "edges": []})", "nodes[1]"},
        {R"({"nodes": [[0, 0], [1, "2"]], "edges": []})", "nodes[1]"},
        {R"({"nodes": [[0, 0], [1, 2, 3]], "edges": []})", "nodes[1]"},
        {R"({"nodes": [[0, 1e300]], "edges": []})", "nodes[0]"},
        {R"({"nodes": [[0, 0], [1, 0]], "edges": [[0, 2]]})", "edges[0]"},
        {R"({"nodes": [[0, 0], [1, 0]], "edges": [[0, 1], [-1, 0]]})", "edges[1]"},
        {R"({"nodes": [[0, 0], [1, 0]], "edges": [[0, 1.5]]})", "edges[0]"},
        {R"({"nodes": [[0, 0], [1, 0]], "edges": [[1, 1]]})", "edges[0]"},
        {R"({"nodes": [[0, 0], [1, 0]], "edges": [[0, 1], 7]})", "edges[1]"},
        {R"({"nodes": [[0, 0], [1, 0]], "edges": [[0, 4294967297]]})", "edges[0]"},
        {R"({"nodes": [[-3e38, 0], [3e38, 0]], "edges": [[0, 1]]})", "edges[0]"},
    };
    for (const Case& c : cases) {
        engine::Result<nlohmann::json> doc = engine::ParseJson(c.text, "bad.streets.json");
        ASSERT_TRUE(doc) << c.text;
        const engine::Result<StreetGraph> graph = StreetGraph::FromJson(doc.value(), "bad.streets.json");
        ASSERT_FALSE(graph) << c.text;
        // The colon after the field is part of the match, so an error about "nodes[1]" does not
        // satisfy a case that expects "nodes".
        EXPECT_NE(graph.error().find(std::string("bad.streets.json: ") + c.field + ":"), std::string::npos)
            << c.text << " -> " << graph.error();
    }
}

TEST(StreetGraph, RefusesCountsPastItsBounds) {
    nlohmann::json doc;
    doc["nodes"] = nlohmann::json::array();
    // The loop runs up to and including the limit, which makes exactly one node too many.
    for (size_t i = 0; i <= StreetGraph::kMaxNodes; ++i) {
        doc["nodes"].push_back({0, 0});
    }
    doc["edges"] = nlohmann::json::array();
    engine::Result<StreetGraph> graph = StreetGraph::FromJson(doc, "big.streets.json");
    ASSERT_FALSE(graph);
    EXPECT_NE(graph.error().find("big.streets.json: nodes: has"), std::string::npos) << graph.error();

    // Two good nodes replace the oversized list, so only the number of edges is left to refuse.
    doc["nodes"] = {{0, 0}, {1, 0}};
    for (size_t i = 0; i <= StreetGraph::kMaxEdges; ++i) {
        doc["edges"].push_back({0, 1});
    }
    graph = StreetGraph::FromJson(doc, "big.streets.json");
    ASSERT_FALSE(graph);
    EXPECT_NE(graph.error().find("big.streets.json: edges: has"), std::string::npos) << graph.error();
}

TEST(StreetGraph, CheapestWaysFollowTheCostsAndTheStartsHead) {
    const StreetGraph ladder = Parse(kLadder);
    ASSERT_EQ(ladder.Nodes().size(), 7u);
    ASSERT_EQ(ladder.Edges().size(), 7u);
    EXPECT_FLOAT_EQ(ladder.Edges()[4].length, 4.0f);
    // Edge 5 is [1, 4], the middle rung, so asking from either end gives the opposite one.
    EXPECT_EQ(ladder.Other(5, 1), 4);
    EXPECT_EQ(ladder.Other(5, 4), 1);

    struct Case {
        const char* what;
        std::vector<StreetGraph::Start> starts;
        // The table holds one cost per edge, while Cheapest takes two, one for each direction. The
        // loop below writes each value twice to match.
        std::vector<float> costs; // one per edge, both ways; empty: the lengths
        int to;
        std::vector<int> nodes;
        float cost;
    };
    // A start's second number is a cost paid before setting out. With starts {0, 3} and {2, 9},
    // node 1 costs 3 + 10 = 13 from node 0 and 9 + 10 = 19 from node 2, so the way begins at 0.
    // The dear top street costs 200, against 4 + 10 + 10 + 4 = 28 along the bottom.
    const std::vector<Case> cases = {
        {"by length", {{0, 0}}, {}, 2, {0, 1, 2}, 20},
        {"a dear top street sends the way along the bottom",
         {{0, 0}},
         {100, 100, 10, 10, 4, 4, 4},
         2,
         {0, 3, 4, 5, 2},
         28},
        {"the start already paid for counts", {{0, 30}, {2, 0}}, {}, 1, {2, 1}, 10},
        {"the cheaper of two starts", {{0, 3}, {2, 9}}, {}, 1, {0, 1}, 13},
        {"a street that costs nothing", {{3, 0}}, {10, 10, 0, 10, 4, 4, 4}, 1, {3, 4, 1}, 4},
    };
    for (const Case& c : cases) {
        std::vector<float> costs;
        for (size_t e = 0; e < ladder.Edges().size(); ++e) {
            const float cost = c.costs.empty() ? ladder.Edges()[e].length : c.costs[e];
            costs.insert(costs.end(), {cost, cost});
        }
        const StreetGraph::Ways ways = ladder.Cheapest(c.starts, costs);
        EXPECT_EQ(ladder.NodesTo(ways, c.to), c.nodes) << c.what;
        EXPECT_FLOAT_EQ(ways.cost[static_cast<size_t>(c.to)], c.cost) << c.what;
        // No street reaches node 6, so its cost stays infinite and its way is empty, whatever the
        // starts.
        EXPECT_TRUE(std::isinf(ways.cost[6])) << c.what;
        EXPECT_TRUE(ladder.NodesTo(ways, 6).empty()) << c.what;
    }

    // Each way along a street has its own cost: the middle rung is cheap only downwards.
    std::vector<float> oneWay;
    for (const StreetGraph::Edge& e : ladder.Edges()) {
        oneWay.insert(oneWay.end(), {e.length, e.length});
    }
    // Slot 2 * e is the cost from the edge's first node to its second, and 2 * e + 1 the cost
    // back. Edge 5 therefore costs 1 from node 1 to 4 and 100 from 4 to 1.
    oneWay[2 * 5] = 1;
    oneWay[2 * 5 + 1] = 100;
    // Dearer right rungs break a tie. From 4 to 1 the left way costs 10 + 4 + 10 = 24, and the
    // right way would cost the same with a rung of 4; with 5 it costs 25.
    oneWay[2 * 6] = oneWay[2 * 6 + 1] = 5;
    EXPECT_EQ(ladder.NodesTo(ladder.Cheapest({{1, 0}}, oneWay), 4), (std::vector<int>{1, 4}));
    EXPECT_EQ(ladder.NodesTo(ladder.Cheapest({{4, 0}}, oneWay), 1), (std::vector<int>{4, 3, 0, 1}));
}

TEST(StreetGraph, NearestEdgeAndWhereAlongIt) {
    const StreetGraph ladder = Parse(kLadder);
    struct Case {
        float x, z;
        int edge;
        float along;
    };
    // The fraction runs from the edge's first node to its second: (17, 5) lies nearest to edge 3,
    // from x 10 to x 20, at 7 / 10 = 0.7.
    const Case cases[] = {
        {2.5f, -1, 0, 0.25f}, {17, 5, 3, 0.7f}, {-3, 2, 4, 0.5f}, {21, 1, 6, 0.25f}, {30, 2, 6, 0.5f},
    };
    for (const Case& c : cases) {
        // A fraction outside 0 to 1 to begin with, so a call that leaves it unwritten fails.
        float along = -1;
        EXPECT_EQ(ladder.NearestEdge(c.x, c.z, &along), c.edge) << c.x << ", " << c.z;
        EXPECT_NEAR(along, c.along, 1e-5f) << c.x << ", " << c.z;
    }
    EXPECT_EQ(Parse(R"({"nodes": [[0, 0]], "edges": []})").NearestEdge(0, 0), -1);
}

} // namespace
