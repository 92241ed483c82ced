/*
 * Fades a canvas group's alpha up or down by a fixed step per frame after an optional delay. The
 * Show and Hide overloads pick the timing and start a coroutine, which sets animating while it
 * runs. Raycasts are off from the start of either fade and return only when a show reaches full
 * alpha. Reaching zero alpha calls onHidingFinished.
 */
#include "game/ui/UiCanvasGroupFader.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(UiCanvasGroupFader);

void UiCanvasGroupFader::Describe(engine::FieldList<UiCanvasGroupFader>& f) {
    f.Field("canvasGroup", &UiCanvasGroupFader::canvasGroup)
        .Field("showDuration", &UiCanvasGroupFader::showDuration)
        .Field("showStartDelay", &UiCanvasGroupFader::showStartDelay)
        .Field("hideDuration", &UiCanvasGroupFader::hideDuration)
        .Field("hideStartDelay", &UiCanvasGroupFader::hideStartDelay);
}

namespace {

// The step per frame, fixed from the frame the fade starts in. A zero duration finishes in one
// step; a frame that took no time (the very first) gives no step, so the next frame's is taken.
float FadeStep(float duration) {
    if (!(duration > 0.0f)) {
        return 1.0f;
    }
    // A frame of 0.02 s with a duration of 0.5 gives 0.04, so a full fade takes about 25 frames.
    return engine::Time::deltaTime / duration;
}

} // namespace

void UiCanvasGroupFader::Show(bool instant) {
    // Zero duration gives a step of 1, so the fade completes in a single pass.
    if (instant) {
        Show(0.0f, 0.0f);
    } else {
        Show(showDuration, showStartDelay);
    }
}

void UiCanvasGroupFader::Show(float duration, float startDelay) {
    StartCoroutine("IE_Show", IE_Show(duration, startDelay));
}

void UiCanvasGroupFader::Hide(bool instant) {
    if (instant) {
        Hide(0.0f, 0.0f);
    } else {
        Hide(hideDuration, hideStartDelay);
    }
}

void UiCanvasGroupFader::Hide(float duration, float startDelay) {
    StartCoroutine("IE_Hide", IE_Hide(duration, startDelay));
}

engine::Routine UiCanvasGroupFader::IE_Show(float duration, float startDelay) {
    animating = true;
    float step = FadeStep(duration);
    float wait = startDelay;
    if (engine::ui::CanvasGroup* group = canvasGroup.Get()) {
        group->blocksRaycasts = false;
        group->interactable = true;
    }
    while (true) {
        engine::ui::CanvasGroup* group = canvasGroup.Get();
        if (!group) {
            // The group is gone: the fade ends without reaching its target, and animating must not
            // stay set.
            animating = false;
            co_return;
        }
        if (!(step > 0.0f)) {
            step = FadeStep(duration);
        }
        // The pass that uses up the delay does not fade yet: 0.05 with frames of 0.02 takes three
        // passes, and alpha moves on the fourth.
        if (wait > 0.0f) {
            wait -= engine::Time::deltaTime;
        } else if (group->alpha < 1.0f) {
            group->alpha = std::min(1.0f, group->alpha + step);
        }
        // Tested during the delay too, so a group already opaque finishes without waiting.
        if (group->alpha >= 1.0f) {
            animating = false;
            group->blocksRaycasts = true;
            co_return;
        }
        co_await engine::WaitForEndOfFrame{};
    }
}

engine::Routine UiCanvasGroupFader::IE_Hide(float duration, float startDelay) {
    animating = true;
    float step = FadeStep(duration);
    float wait = startDelay;
    if (engine::ui::CanvasGroup* group = canvasGroup.Get()) {
        group->blocksRaycasts = false;
        group->interactable = false;
    }
    while (true) {
        engine::ui::CanvasGroup* group = canvasGroup.Get();
        if (!group) {
            animating = false;
            co_return;
        }
        if (!(step > 0.0f)) {
            step = FadeStep(duration);
        }
        if (wait > 0.0f) {
            wait -= engine::Time::deltaTime;
        } else if (group->alpha > 0.0f) {
            group->alpha = std::max(0.0f, group->alpha - step);
        }
        if (group->alpha <= 0.0f) {
            // Cleared before the callback, so a listener already sees the fade as over. A group
            // that starts at zero alpha gets here on the first pass.
            animating = false;
            if (onHidingFinished) {
                onHidingFinished();
            }
            co_return;
        }
        co_await engine::WaitForEndOfFrame{};
    }
}

} // namespace quillory
