// The menu's picture of a map: the laid-out city seen from straight above, as the player will find
// it once painted, drawn as SVG for quillory_uiart to rasterise with the interface art.

#include "City.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace mapgen {

namespace {

// Painted walls, in the saturated colours the paint brings; a building's own seed picks one.
constexpr const char* kBuildingColours[] = {"#ff5a5f", "#ffb400", "#3ec1d3", "#7ac74f", "#a06cd5", "#ff7b39"};

std::string Num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

std::string RectSvg(const Rect& r, double L, const char* fill, double radius = 0.0) {
    // Map z grows northwards; the picture's y grows downwards.
    return "<rect x=\"" + Num(r.x0 + L) + "\" y=\"" + Num(L - r.z1) + "\" width=\"" + Num(r.W()) +
           "\" height=\"" + Num(r.D()) + "\" rx=\"" + Num(radius) + "\" fill=\"" + fill + "\"/>\n";
}

} // namespace

std::string CardSvg(const City& c, int width, int height) {
    const double L = c.L > 0 ? c.L : c.spec.size->halfSize;
    const double side = 2.0 * L;
    // The card is wider than the square map: the whole map stands centred, the sides stay clear.
    const double margin = side * 0.04;
    const double viewH = side + 2 * margin;
    const double viewW = viewH * width / height;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                      "\" height=\"" + std::to_string(height) + "\" viewBox=\"" + Num(-(viewW - side) / 2) +
                      " " + Num(-margin) + " " + Num(viewW) + " " + Num(viewH) + "\">\n";
    svg += "<rect x=\"" + Num(-margin) + "\" y=\"" + Num(-margin) + "\" width=\"" + Num(side + 2 * margin) +
           "\" height=\"" + Num(side + 2 * margin) + "\" rx=\"" + Num(margin * 2) + "\" fill=\"#1b1f3b\"/>\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + Num(side) + "\" height=\"" + Num(side) + "\" rx=\"" +
           Num(margin) + "\" fill=\"#6d7380\"/>\n";
    for (const Rect& r : c.pavements) {
        svg += RectSvg(r, L, "#b8bcc6", 1.0);
    }
    for (const Rect& r : c.plazas) {
        svg += RectSvg(r, L, "#e9dcc0", 1.0);
    }
    for (const Rect& r : c.parks) {
        svg += RectSvg(r, L, "#5dbb63", 1.5);
    }
    size_t building = 0;
    for (const Prop& p : c.props) {
        switch (p.kind) {
        case PropKind::Water:
            svg += RectSvg(p.solid, L, "#3a8fd9");
            break;
        case PropKind::Tree:
            svg += "<circle cx=\"" + Num(p.solid.Cx() + L) + "\" cy=\"" + Num(L - p.solid.Cz()) + "\" r=\"" +
                   Num(p.solid.W() * 1.4) + "\" fill=\"#2f8a3c\"/>\n";
            break;
        case PropKind::Monument:
            svg += RectSvg(p.solid, L, "#ffd166", 1.0);
            break;
        case PropKind::Building: {
            const uint64_t pick = (c.spec.seed * 31 + building++) % std::size(kBuildingColours);
            svg += RectSvg(p.solid, L, kBuildingColours[pick], 0.6);
            // Roofs a touch lighter than the walls, as in the round.
            svg += RectSvg(p.solid.Grown(-0.9), L, "#ffffff40", 0.4);
            break;
        }
        }
    }
    // The car's start, so every card shows where a round begins.
    svg += "<circle cx=\"" + Num(c.spawnX + L) + "\" cy=\"" + Num(L - c.spawnZ) + "\" r=\"" + Num(side / 45) +
           "\" fill=\"#ffffff\" stroke=\"#1b1f2a\" stroke-width=\"" + Num(side / 150) + "\"/>\n";
    svg += "</svg>\n";
    return svg;
}

} // namespace mapgen
