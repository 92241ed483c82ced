/*
 * Turns the finished layout into the street graph kept in City::graph. BuildGraph first sets a
 * node at each free crossing of the street centre lines and links neighbours, then appends the
 * nodes of ring roads and avenues and ties them to crossings close by. Blocked and SegmentFree
 * judge what is free from the props, so Layout must have placed them first.
 */
#include "City.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mapgen {

namespace {

// Street centre lines: the edge street and the streets between blocks, on both axes.
std::vector<double> StreetLines(const std::vector<Span>& blocks, double L, double first) {
    // Returns one line more than there are blocks; blocks must not be empty. With L 36 and a first
    // block starting at -27, the first line lies at -31.5.
    std::vector<double> lines;
    lines.push_back((first + blocks.front().a) * 0.5);
    for (size_t k = 0; k + 1 < blocks.size(); ++k) {
        lines.push_back((blocks[k].b + blocks[k + 1].a) * 0.5);
    }
    lines.push_back((blocks.back().b + L) * 0.5);
    return lines;
}
} // namespace

void BuildGraph(City& c) {
    const double L = c.L;
    // On riverEdge the water fills the southern strip, so the edge street is measured from its
    // north bank: with L 36, from -26.
    const double zFirst = c.spec.layout == "riverEdge" ? -L + kBandWidth : -L;
    const std::vector<double> xs = StreetLines(c.xBlocks, L, -L);
    const std::vector<double> zs = StreetLines(c.zBlocks, L, zFirst);
    Street& g = c.graph;
    // Maps a crossing's column and row to its node index; a blocked crossing has no entry, so no
    // edge can start or end there.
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
        // Stepping only to the next column and the next row links each pair of neighbours once.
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
        // k runs up to n inclusive, so the last point falls on the first and the loop below can
        // close the circle.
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
    // Taken before chain nodes are added, so chains are tied to grid crossings only, not to one
    // another.
    const size_t gridNodes = g.gridNodes = g.nodes.size();
    for (const auto& chain : chains) {
        int prev = -1;
        int first = -1;
        for (size_t k = 0; k < chain.size(); ++k) {
            const auto [x, z] = chain[k];
            int id = -1;
            const bool closing = k + 1 == chain.size() && c.ringRadius > 0 && &chain == &chains.front();
            // The ring's last point reuses its first node instead of adding a second one on the
            // same spot.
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
            // A blocked point leaves -1 here, so no edge jumps over the gap it makes.
            prev = id;
        }
    }
}

} // namespace mapgen
