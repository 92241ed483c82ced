/*
 * Eases a graphic's tint: CrossFadeColor sets the end colours and restarts the clock, and Update
 * advances it until fadeDuration is back at zero, which means no fade is running.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Time.h"

namespace engine::ui {

void Graphic::Describe(FieldList<Graphic>& f) {
    f.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

void Graphic::CrossFadeColor(Color target, float duration) {
    // Written as a negation so that NaN also takes the immediate path.
    if (!(duration > 0.0f)) {
        currentTint = fromTint = toTint = target;
        fadeDuration = fadeElapsed = 0.0f;
        return;
    }
    // Starting from the tint shown now keeps an interrupted fade from jumping.
    fromTint = currentTint;
    toTint = target;
    fadeDuration = duration;
    fadeElapsed = 0.0f;
}

void Graphic::Update() {
    if (fadeDuration <= 0.0f) {
        return;
    }
    fadeElapsed += Time::unscaledDeltaTime;
    currentTint = Color::Lerp(fromTint, toTint, fadeElapsed / fadeDuration);
    if (fadeElapsed >= fadeDuration) {
        currentTint = toTint;
        fadeDuration = 0.0f;
    }
}

} // namespace engine::ui
