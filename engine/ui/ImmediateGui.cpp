/*
 * Turns Label and Button calls into quads of one draw list and decides clicks from the stored
 * press and release. BeginFrame clears the list, the calls after it append, and EndFrame hands it
 * out and drops a completed press and release together; an unreleased press carries over to the
 * next frame. Rectangles are flipped in ToScreen before AddText sees them. Registered drawers sit
 * in one process-wide list, whichever instance runs them.
 */
#include "engine/ui/ImmediateGui.h"

#include "engine/text/fonts/Font.h"
#include "engine/text/fonts/FontSettings.h"
#include "engine/text/fonts/GlyphAtlas.h"
#include "engine/text/fonts/TextLayout.h"
#include "engine/ui/UIGeometry.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace engine::ui {

namespace {

struct Registered {
    uint64_t id;
    ImmediateGui::Drawer drawer;
};

// A function-local static is built on first use, so drawers can be registered even from static
// initialisers of other files.
std::vector<Registered>& Drawers() {
    static std::vector<Registered> drawers;
    return drawers;
}

uint64_t nextId = 1;

constexpr int kFontSize = 16;
const Color kButtonColor{0.25f, 0.25f, 0.28f, 0.85f};
const Color kTextColor{1.0f, 1.0f, 1.0f, 1.0f};

} // namespace

void ImmediateGui::PointerDown(Vector2 position) {
    pressedAt = position;
    // Drops a release not yet reported, which would otherwise pair with the new press.
    releasedAt.reset();
}

void ImmediateGui::PointerUp(Vector2 position) {
    if (pressedAt) {
        releasedAt = position;
    }
}

void ImmediateGui::BeginFrame(Vector2 screenSize) {
    screen = screenSize;
    list = UIDrawList{};
    list.sortingOrder = SortingOrder;
}

// Flips y: on a screen 1080 high, y 10 and height 40 give 1080 - 10 - 40 = 1030, the lower edge
// measured from the bottom.
Rect ImmediateGui::ToScreen(const Rect& rect) const {
    return Rect(rect.x, screen.y - rect.y - rect.height, rect.width, rect.height);
}

void ImmediateGui::AddText(const Rect& screenRect, std::string_view text, bool centred) {
    if (!font) {
        font = Font::Get(FontSettings::Shared().DefaultFont());
    }
    if (!font || text.empty()) {
        return;
    }
    TextSettings settings;
    settings.fontSize = kFontSize;
    settings.alignment = centred ? TextAnchor::MiddleCenter : TextAnchor::UpperLeft;
    const TextLayoutResult layout =
        TextLayout::Build(*font, text, settings, {screenRect.width, screenRect.height});
    QuadStyle style;
    style.color = kTextColor;
    style.texture.kind = UITextureRef::Kind::GlyphPage;
    style.texture.atlas = &font->Atlas();
    style.clip = screenRect;
    style.clipped = true;
    const float left = screenRect.xMin();
    const float top = screenRect.yMax();
    for (const PlacedGlyph& g : layout.glyphs) {
        style.texture.page = g.page;
        // The layout's y runs down from the top, so the glyph's height is subtracted too, to reach
        // the quad's lower edge.
        const Rect quad(left + g.x, top - g.y - g.height, g.width, g.height);
        // Atlas rows run downwards: the quad's top edge samples v0.
        UIGeometry::AddQuad(list.quads, quad, Rect::MinMaxRect(g.u0, g.v1, g.u1, g.v0), style);
    }
}

void ImmediateGui::Label(const Rect& rect, std::string_view text) {
    AddText(ToScreen(rect), text, false);
}

bool ImmediateGui::Button(const Rect& rect, std::string_view text) {
    const Rect area = ToScreen(rect);
    QuadStyle style;
    style.color = kButtonColor;
    UIGeometry::AddQuad(list.quads, area, Rect(0.0f, 0.0f, 1.0f, 1.0f), style);
    AddText(area, text, true);
    // A press on one button and a release on another click neither.
    return pressedAt && releasedAt && area.Contains(*pressedAt) && area.Contains(*releasedAt);
}

UIDrawList ImmediateGui::EndFrame() {
    if (releasedAt) {
        pressedAt.reset();
        releasedAt.reset();
    }
    return std::move(list);
}

uint64_t ImmediateGui::AddDrawer(Drawer drawer) {
    const uint64_t id = nextId++;
    Drawers().push_back({id, std::move(drawer)});
    return id;
}

void ImmediateGui::RemoveDrawer(uint64_t id) {
    auto& drawers = Drawers();
    drawers.erase(
        std::remove_if(drawers.begin(), drawers.end(), [id](const Registered& r) { return r.id == id; }),
        drawers.end());
}

bool ImmediateGui::HasDrawers() {
    return !Drawers().empty();
}

UIDrawList ImmediateGui::RunDrawers(Vector2 screenSize) {
    BeginFrame(screenSize);
    // The loop walks the vector itself, so adding or removing a drawer inside it would invalidate
    // the iteration.
    for (const Registered& r : Drawers()) {
        r.drawer(*this);
    }
    return EndFrame();
}

} // namespace engine::ui
