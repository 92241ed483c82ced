/*
 * Turns a screen size into pixels per canvas unit, either from a fixed factor or by passing the
 * screen and reference sizes to RectMath.
 */
#include "engine/ui/CanvasScaler.h"

#include "engine/ui/RectMath.h"

namespace engine::ui {

void CanvasScaler::Describe(FieldList<CanvasScaler>& f) {
    f.EnumNames<ScaleMode>({{"ConstantPixelSize", ScaleMode::ConstantPixelSize},
                            {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}});
    f.Field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
}

float CanvasScaler::ScaleFor(Vector2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) {
        // The subtraction is 0 only for a finite factor, so NaN and infinity give 1, as do zero,
        // negatives and anything up to 1e-4; a factor of 2 is returned unchanged. The result in
        // this mode is therefore always finite and positive.
        return scaleFactor - scaleFactor == 0.0f && scaleFactor > 1e-4f ? scaleFactor : 1.0f;
    }
    return RectMath::ScaleWithScreenSize(screen, referenceResolution, matchWidthOrHeight);
}

} // namespace engine::ui
