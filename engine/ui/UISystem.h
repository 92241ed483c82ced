#pragma once

#include "engine/core/Vector2.h"
#include "engine/ui/UIDrawList.h"
#include "engine/ui/UIInput.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {
class Engine;
class GameObject;
} // namespace engine

namespace engine::ui {

struct UISystemOptions {
    // The screen in pixels; zero takes the engine's window size.
    Vector2 screenSize;
};

// The interface for an engine, from its start to Shutdown (or destruction). In the Input phase the
// running input system's fingers, mouse, keys and pads are queued (UIInputReader), then the
// current EventSystem takes the queued input (pointers hit what the latest draw lists showed); in the
// Render phase every root canvas is laid out (rectangles, layout groups, scrollbar handles, texts) and
// drawn into one list per canvas, in sorting order; the renderer asks for this frame's lists, so the
// two may be created in either order. Create it after the input system, so input reaches the
// canvases in the frame it happens. One at a time; it registers the UI component types so scenes can
// name them.
class UISystem {
public:
    explicit UISystem(Engine& engine, UISystemOptions options = {});
    ~UISystem();
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    void Shutdown();
    bool IsRunning() const;

    // The window changed size (pixels).
    void SetScreenSize(Vector2 size);
    Vector2 ScreenSize() const;

    // Where the input layer sends pointers and navigation.
    UIInput& Input();

    // Lays out and draws every canvas now; the Render phase does this every frame.
    void Rebuild();
    // Rebuilds unless the lists were already built in this frame: the renderer calls it, so its
    // hook sees this frame's lists whichever of the two was created first.
    void RebuildForFrame();
    // The latest lists, lowest sorting order first.
    const std::vector<UIDrawList>& DrawLists() const;
    // The topmost raycast target under a screen point in the latest lists, or null.
    GameObject* Raycast(Vector2 screen) const;

    // The running system, or null.
    static UISystem* Current();

    // Where a camera object's viewport lies (x, y, width, height as fractions of the screen); false
    // when the object is no enabled camera. The renderer provides it; camera canvases are laid out
    // in their camera's viewport, full screen without it.
    using CameraViewport = std::function<bool(GameObject* camera, Rect* viewport)>;
    static void SetCameraViewport(CameraViewport viewport);

private:
    struct State;
    std::shared_ptr<State> state;
};

// Registers the UI component types with the component registry (once); UISystem does it too.
void RegisterUIComponents();

} // namespace engine::ui
