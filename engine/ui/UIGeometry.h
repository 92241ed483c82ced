#pragma once

#include "engine/ui/UIDrawList.h"

#include <vector>

namespace engine::ui {

// Where a fill starts. Horizontal: Left or Right. Radial: the edge the sweep starts from.
enum class FillOriginHorizontal : int { Left = 0, Right = 1 };
enum class FillOrigin360 : int { Bottom = 0, Right = 1, Top = 2, Left = 3 };

// What every quad of one graphic shares.
struct QuadStyle {
    Color color = Color::white;
    UITextureRef texture;
    Rect clip;
    bool clipped = false;
};

// Builds the quads of images into a list. Rectangles are in screen pixels, uv rectangles in texture
// space; quads wholly outside a clip rectangle are left out.
class UIGeometry {
public:
    static void AddQuad(std::vector<UIQuad>& out, const Rect& rect, const Rect& uv, const QuadStyle& style);
    // A 9-slice: the border (left, bottom, right, top) keeps its size in pixels on screen and its uv
    // share of the sprite; borders wider than the rectangle shrink in proportion. uvBorder is the
    // border in uv units.
    static void AddSliced(std::vector<UIQuad>& out, const Rect& rect, const Rect& uv, const float border[4],
                          const float uvBorder[4], const QuadStyle& style);
    // The part of the rectangle a horizontal fill of amount (0..1) shows, from the origin's side.
    static void AddFilledHorizontal(std::vector<UIQuad>& out, const Rect& rect, const Rect& uv, float amount,
                                    FillOriginHorizontal origin, const QuadStyle& style);
    // A pie of amount × 360 degrees about the centre, starting at the middle of the origin's edge
    // and turning clockwise or not; its outline follows the rectangle's edges. Each slice is a quad
    // with two corners on the centre.
    static void AddFilledRadial360(std::vector<UIQuad>& out, const Rect& rect, const Rect& uv, float amount,
                                   FillOrigin360 origin, bool clockwise, const QuadStyle& style);

    // A quad's area (its corners' polygon), for checks on fills.
    static float Area(const UIQuad& quad);
};

} // namespace engine::ui
