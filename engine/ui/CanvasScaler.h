#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

namespace engine::ui {

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

// How big a canvas's units are on the screen. Authored fields:
//   uiScaleMode           "ScaleWithScreenSize" | "ConstantPixelSize"
//   referenceResolution   [800, 600]  the screen size the interface was designed at
//   matchWidthOrHeight    0           0 keeps the reference width, 1 the height, between blends them
//   scaleFactor           1           pixels per unit for a constant pixel size
//   referencePixelsPerUnit 100        sprite pixels per canvas unit at a sprite's own pixelsPerUnit
// All may change at run time; the next layout uses them. A zero or bad reference size reads as 1 pixel.
class CanvasScaler : public Component {
public:
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{800.0f, 600.0f};
    float matchWidthOrHeight = 0.0f;
    float scaleFactor = 1.0f;
    float referencePixelsPerUnit = 100.0f;

    // Pixels per canvas unit on a screen of that size.
    float ScaleFor(Vector2 screen) const;

    static void Describe(FieldList<CanvasScaler>& f);
};

} // namespace engine::ui
