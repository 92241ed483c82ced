#pragma once

#include "engine/core/Rect.h"
#include "engine/core/Vector2.h"
#include "engine/ui/UIDrawList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace engine {
class Font;
}

namespace engine::ui {

// Labels and buttons drawn from code every frame instead of being authored on a canvas, for
// developer panels. Rectangles are screen pixels from the top-left corner (x, y, width, height).
// Drawers registered with AddDrawer are called once a frame by the UI system after the canvases are
// built; what they draw goes into one list over every canvas. The pointer presses and releases the
// system hands in decide which button was clicked: one whose rectangle holds both the press and the
// release, reported once, in the first frame drawn after the release.
class ImmediateGui {
public:
    using Drawer = std::function<void(ImmediateGui&)>;
    // Above every authored canvas.
    static constexpr int SortingOrder = 32767;

    // Pointer events in screen pixels, origin bottom-left (as UIInput has them).
    void PointerDown(Vector2 position);
    void PointerUp(Vector2 position);

    // Starts a frame's drawing for a screen of this size.
    void BeginFrame(Vector2 screenSize);
    void Label(const Rect& rect, std::string_view text);
    // Draws the button and tells whether it was clicked.
    bool Button(const Rect& rect, std::string_view text);
    // The frame's list; a finished release is forgotten.
    UIDrawList EndFrame();

    // Registered drawers, called in registration order; the id removes one. A drawer adds or
    // removes none while it draws.
    static uint64_t AddDrawer(Drawer drawer);
    static void RemoveDrawer(uint64_t id);
    static bool HasDrawers();
    // BeginFrame, every drawer, EndFrame.
    UIDrawList RunDrawers(Vector2 screenSize);

private:
    Rect ToScreen(const Rect& rect) const;
    void AddText(const Rect& screenRect, std::string_view text, bool centred);

    Vector2 screen;
    UIDrawList list;
    std::shared_ptr<Font> font;
    std::optional<Vector2> pressedAt;
    std::optional<Vector2> releasedAt;
};

} // namespace engine::ui
