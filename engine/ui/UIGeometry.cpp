/*
 * Turns rectangles into textured quads appended to a list. Plain, sliced and horizontally filled
 * images all end in AddQuad, which drops empty and fully clipped pieces; the radial fill makes
 * those checks itself and emits its own slices. The clip rectangle travels with each quad instead
 * of cutting its corners, so a partly visible quad goes out whole. Existing entries are never
 * touched, so call order becomes drawing order.
 */
#include "engine/ui/UIGeometry.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {

bool Outside(const Rect& r, const QuadStyle& style) {
    return style.clipped && !r.Overlaps(style.clip);
}

Vector2 UvAt(const Rect& rect, const Rect& uv, Vector2 p) {
    const float tx = rect.width != 0.0f ? (p.x - rect.x) / rect.width : 0.0f;
    const float ty = rect.height != 0.0f ? (p.y - rect.y) / rect.height : 0.0f;
    return {uv.x + uv.width * tx, uv.y + uv.height * ty};
}

UIQuad Make(const QuadStyle& style) {
    UIQuad q;
    q.color = style.color;
    q.texture = style.texture;
    q.clip = style.clip;
    q.clipped = style.clipped;
    return q;
}

// NaN would pass through std::clamp unchanged, so it is turned into 0, which draws nothing.
float Clamp01(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

} // namespace

void UIGeometry::AddQuad(std::vector<UIQuad>& out, const Rect& rect, const Rect& uv, const QuadStyle& style) {
    if (rect.width <= 0.0f || rect.height <= 0.0f || Outside(rect, style)) {
        return;
    }
    UIQuad q = Make(style);
    q.corners[0] = {rect.xMin(), rect.yMin()};
    q.corners[1] = {rect.xMax(), rect.yMin()};
    q.corners[2] = {rect.xMax(), rect.yMax()};
    q.corners[3] = {rect.xMin(), rect.yMax()};
    // The uv rectangle is taken as it stands, so a negative height flips the texture.
    q.uvs[0] = {uv.x, uv.y};
    q.uvs[1] = {uv.x + uv.width, uv.y};
    q.uvs[2] = {uv.x + uv.width, uv.y + uv.height};
    q.uvs[3] = {uv.x, uv.y + uv.height};
    out.push_back(q);
}

void UIGeometry::AddSliced(std::vector<UIQuad>& out, const Rect& rect, const Rect& uv, const float border[4],
                           const float uvBorder[4], const QuadStyle& style) {
    float l = std::max(0.0f, border[0]), b = std::max(0.0f, border[1]);
    float r = std::max(0.0f, border[2]), t = std::max(0.0f, border[3]);
    // Borders that do not fit share the rectangle in their proportion.
    if (l + r > rect.width && l + r > 0.0f) {
        const float s = rect.width / (l + r);
        l *= s;
        r *= s;
    }
    if (b + t > rect.height && b + t > 0.0f) {
        const float s = rect.height / (b + t);
        b *= s;
        t *= s;
    }
    const float xs[4] = {rect.xMin(), rect.xMin() + l, rect.xMax() - r, rect.xMax()};
    const float ys[4] = {rect.yMin(), rect.yMin() + b, rect.yMax() - t, rect.yMax()};
    const float us[4] = {uv.xMin(), uv.xMin() + uvBorder[0], uv.xMax() - uvBorder[2], uv.xMax()};
    const float vs[4] = {uv.yMin(), uv.yMin() + uvBorder[1], uv.yMax() - uvBorder[3], uv.yMax()};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Cells without width or height are dropped by AddQuad, so a missing border simply
            // yields fewer than nine quads.
            AddQuad(out, Rect::MinMaxRect(xs[x], ys[y], xs[x + 1], ys[y + 1]),
                    Rect::MinMaxRect(us[x], vs[y], us[x + 1], vs[y + 1]), style);
        }
    }
}

void UIGeometry::AddFilledHorizontal(std::vector<UIQuad>& out, const Rect& rect, const Rect& uv, float amount,
                                     FillOriginHorizontal origin, const QuadStyle& style) {
    amount = Clamp01(amount);
    Rect part = rect;
    Rect partUv = uv;
    part.width = rect.width * amount;
    // The texture is cut by the same share as the rectangle, so it is revealed rather than
    // squeezed. From the right, 0.25 of a rectangle 200 wide starts at x 150 and at 0.75 of the uv
    // width.
    partUv.width = uv.width * amount;
    if (origin == FillOriginHorizontal::Right) {
        part.x = rect.xMax() - part.width;
        partUv.x = uv.xMax() - partUv.width;
    }
    AddQuad(out, part, partUv, style);
}

void UIGeometry::AddFilledRadial360(std::vector<UIQuad>& out, const Rect& rect, const Rect& uv, float amount,
                                    FillOrigin360 origin, bool clockwise, const QuadStyle& style) {
    amount = Clamp01(amount);
    if (amount <= 0.0f || rect.width <= 0.0f || rect.height <= 0.0f || Outside(rect, style)) {
        return;
    }
    if (amount >= 1.0f) {
        AddQuad(out, rect, uv, style);
        return;
    }
    const Vector2 c = rect.center();
    const float hw = rect.width * 0.5f, hh = rect.height * 0.5f;
    // Angles in a square space (the rectangle squashed to 2 × 2), so an eighth of a turn reaches a corner
    // whatever the rectangle's shape; counter-clockwise positive, 0 pointing right.
    const float pi = 3.14159265358979f;
    // Indexed by FillOrigin360, so the order must stay bottom, right, top, left.
    const float startAngles[4] = {-pi / 2, 0.0f, pi / 2, pi};
    const float start = startAngles[std::clamp(static_cast<int>(origin), 0, 3)];
    const float dir = clockwise ? -1.0f : 1.0f;
    const float sweep = amount * 2.0f * pi;
    // Dividing by the larger component pushes the point from the unit circle out to the square's
    // edge. At an eighth of a turn both are equal, which lands exactly on the top right corner;
    // the divisor is never zero, as sine and cosine do not vanish together.
    auto edgePoint = [&](float a) {
        const float x = std::cos(a), y = std::sin(a);
        const float m = std::max(std::fabs(x), std::fabs(y));
        return Vector2(c.x + hw * x / m, c.y + hh * y / m);
    };
    // The outline: the start point, every corner the sweep passes, the end point. Origins sit at edge
    // middles, so corners come an eighth of a turn after the start and then every quarter.
    Vector2 points[7];
    int count = 0;
    points[count++] = edgePoint(start);
    // A sweep of half a turn passes two corners, giving four points and three slices. At most four
    // corners fit below a full turn, and the count limit keeps a place for the end point.
    for (float along = pi / 4.0f; along < sweep && count < 6; along += pi / 2.0f) {
        points[count++] = edgePoint(start + dir * along);
    }
    points[count++] = edgePoint(start + dir * sweep);
    for (int i = 0; i + 1 < count; ++i) {
        Vector2 a = points[i], b = points[i + 1];
        // Keep each slice's corners counter-clockwise.
        if (clockwise) {
            std::swap(a, b);
        }
        UIQuad q = Make(style);
        q.corners[0] = c;
        q.corners[1] = a;
        q.corners[2] = b;
        q.corners[3] = c;
        for (int k = 0; k < 4; ++k) {
            // Taken from the whole rectangle, so the slices join without a seam in the image.
            q.uvs[k] = UvAt(rect, uv, q.corners[k]);
        }
        out.push_back(q);
    }
}

// Half the sum of the corners' cross products: a 4 by 3 rectangle sums to 24 and gives 12.
// Counter-clockwise quads come out positive, clockwise ones negative, and a repeated corner adds
// nothing.
float UIGeometry::Area(const UIQuad& quad) {
    float twice = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const Vector2 a = quad.corners[i], b = quad.corners[(i + 1) % 4];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice * 0.5f;
}

} // namespace engine::ui
