#pragma once

#include "engine/core/FieldList.h"
#include "engine/ui/RectMath.h"
#include "engine/ui/UIBehaviour.h"

#include <vector>

namespace engine::ui {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

// The root of a tree of UI elements, drawn as one list. Authored fields:
//   renderMode    "ScreenSpaceOverlay"  | "ScreenSpaceCamera" | "WorldSpace"
//   sortingOrder  0                     higher canvases draw later (on top) and take pointers first
//   planeDistance 100                   how far in front of its camera a camera canvas sits
//   worldCamera   (object path)         the camera a camera canvas is drawn by
// Overlay and camera canvases cover the screen (in the scaler's units); a world-space canvas keeps
// its RectTransform's own size and takes no pointer input. A canvas inside another one is part of it.
class Canvas : public UIBehaviour {
public:
    Canvas() : UIBehaviour(KindCanvas) {}
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    float planeDistance = 100.0f;
    Ref<GameObject> worldCamera;

    // No canvas above it.
    bool IsRootCanvas() const;
    // Pixels per canvas unit, as of the latest layout.
    float scaleFactor() const { return scale; }
    const RectFrame& RootFrame() const { return rootFrame; }
    void SetRootFrame(const RectFrame& frame, float scaleFactor) {
        rootFrame = frame;
        scale = scaleFactor;
    }

    // Enabled canvases in the order they were enabled.
    static const std::vector<Canvas*>& All();

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(FieldList<Canvas>& f);

private:
    RectFrame rootFrame;
    float scale = 1.0f;
};

} // namespace engine::ui
