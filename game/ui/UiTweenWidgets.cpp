/*
 * Drives a set of independent interface behaviours, which work on their own object or on
 * references filled in through Describe. Those that need sibling components fetch them and skip
 * the work when one is absent, so an incomplete object is left alone. Timing differs between them:
 * the move and the button flash add up delta time, the alpha pulse reads a running clock, and the
 * spinner turns by a fixed step per frame. The classes share no state, so one can be changed
 * without touching the others.
 */
#include "game/ui/UiTweenWidgets.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "game/utility/Functions.h"

#include <algorithm>
#include <cmath>

namespace quillory {

ENGINE_COMPONENT(MoveUIObject);
ENGINE_COMPONENT(AlphaPulseUIObject);
ENGINE_COMPONENT(UiButtonFlash);
ENGINE_COMPONENT(UiButtonAlphaInteraction);
ENGINE_COMPONENT(SpinnerRotator);
ENGINE_COMPONENT(UIFollow);
ENGINE_COMPONENT(SetUIAnchor);
ENGINE_COMPONENT(UiRectSizeChanger);
ENGINE_COMPONENT(UIGridCellSizeFix);
ENGINE_COMPONENT(ObjectController);

void MoveUIObject::Describe(engine::FieldList<MoveUIObject>& f) {
    f.Field("relativePos", &MoveUIObject::relativePos).Field("moveDuration", &MoveUIObject::moveDuration);
}

void MoveUIObject::Start() {
    // The move is measured from this local position, so a position given to the object later is
    // overwritten by the next Update.
    startPos = transform->localPosition();
}

void MoveUIObject::Update() {
    // Progress is a fraction of the move: with a duration of 2, a frame of 0.5 seconds adds 0.25.
    // A duration of zero or less adds 1, which finishes the move in one frame and avoids dividing
    // by zero.
    t += moveDuration > 0.0f ? engine::Time::deltaTime / moveDuration : 1.0f;
    const float k = std::clamp(t, 0.0f, 1.0f);
    transform->SetLocalPosition(startPos + relativePos * k);
}

void AlphaPulseUIObject::Describe(engine::FieldList<AlphaPulseUIObject>& f) {
    f.Field("alphaMin", &AlphaPulseUIObject::alphaMin)
        .Field("alphaMax", &AlphaPulseUIObject::alphaMax)
        .Field("pulseDuration", &AlphaPulseUIObject::pulseDuration);
}

void AlphaPulseUIObject::Start() {
    text = GetComponent<engine::ui::Text>();
    image = GetComponent<engine::ui::Image>();
    rawImage = GetComponent<engine::ui::RawImage>();
    group = GetComponent<engine::ui::CanvasGroup>();
}

void AlphaPulseUIObject::Update() {
    // The phase comes from a shared clock rather than a timer kept here, so objects with equal
    // durations pulse in step.
    const float t = Functions::PingPong01(engine::Time::realtimeSinceStartup, pulseDuration);
    // From 0.2 to 1.0, a t of 0.5 gives 0.6.
    const float alpha = alphaMin + (alphaMax - alphaMin) * t;
    for (engine::ui::Graphic* g :
         {static_cast<engine::ui::Graphic*>(text.Get()), static_cast<engine::ui::Graphic*>(image.Get()),
          static_cast<engine::ui::Graphic*>(rawImage.Get())}) {
        if (g) {
            g->color.a = alpha;
        }
    }
    if (engine::ui::CanvasGroup* g = group.Get()) {
        g->alpha = alpha;
    }
}

void UiButtonFlash::Describe(engine::FieldList<UiButtonFlash>& f) {
    f.Field("button", &UiButtonFlash::button)
        .Field("animator", &UiButtonFlash::animator)
        .Field("startDelay", &UiButtonFlash::startDelay)
        .Field("delay", &UiButtonFlash::delay);
}

void UiButtonFlash::Update() {
    if (engine::ui::Button* b = button.Get()) {
        // Returning before the timers freezes both of them, so the wait resumes where it stopped.
        // With no button assigned, the flash runs unconditionally.
        if (!b->enabled || !b->IsInteractable()) {
            return;
        }
    }
    // This delay is served once, as startTimer is not reset. The first trigger therefore comes
    // after startDelay plus a full delay.
    if (startTimer < startDelay) {
        startTimer += engine::Time::deltaTime;
        return;
    }
    timer += engine::Time::deltaTime;
    if (timer >= delay) {
        if (engine::Animator* a = animator.Get()) {
            a->SetTrigger("Anim");
        }
        timer = 0.0f;
    }
}

void UiButtonAlphaInteraction::Start() {
    button = GetComponent<engine::ui::Button>();
    group = GetComponent<engine::ui::CanvasGroup>();
}

void UiButtonAlphaInteraction::Update() {
    engine::ui::Button* b = button.Get();
    engine::ui::CanvasGroup* g = group.Get();
    if (!b || !g) {
        return;
    }
    // Between 0 and 0.5 the button keeps its last state: fading in, it turns on at 0.5; fading
    // out, it stays on until exactly 0.
    if (g->alpha == 0.0f) {
        b->enabled = false;
    } else if (g->alpha >= 0.5f) {
        b->enabled = true;
    }
}

void SpinnerRotator::Describe(engine::FieldList<SpinnerRotator>& f) {
    f.Field("spinner", &SpinnerRotator::spinner);
}

void SpinnerRotator::Update() {
    if (engine::Transform* s = spinner.Get()) {
        // The step ignores frame time: a full turn takes 72 frames.
        s->Rotate(engine::Vector3(0, 0, -5.0f));
    }
}

void UIFollow::Describe(engine::FieldList<UIFollow>& f) {
    f.Field("canvasRectT", &UIFollow::canvasRectT).Field("objectToFollow", &UIFollow::objectToFollow);
}

void UIFollow::Start() {
    rect = GetComponent<engine::ui::RectTransform>();
}

void UIFollow::Update() {
    engine::Transform* target = objectToFollow.Get();
    engine::ui::RectTransform* own = rect.Get();
    engine::ui::RectTransform* canvas = canvasRectT.Get();
    engine::Camera* camera = engine::Camera::main();
    if (!target || !own || !canvas || !camera) {
        return;
    }
    const engine::Vector3 screen = camera->WorldToScreenPoint(target->position());
    // Screen points count from a corner and this position from the centre, so half the canvas is
    // taken off: on a 1920 by 1080 canvas, (960, 540) becomes (0, 0). This relies on a centred
    // anchor and on canvas units matching screen pixels.
    own->anchoredPosition = engine::Vector2(screen.x, screen.y) - canvas->sizeDelta * 0.5f;
}

void SetUIAnchor::Start() {
    // The search starts at the parent, so a canvas on this object itself does not count. With no
    // canvas above, the parent stays as it is.
    for (engine::Transform* t = transform->parent(); t; t = t->parent()) {
        if (t->GetComponent<engine::ui::Canvas>()) {
            transform->SetParent(t, false);
            return;
        }
    }
}

void UiRectSizeChanger::Describe(engine::FieldList<UiRectSizeChanger>& f) {
    f.Field("rect", &UiRectSizeChanger::rect)
        .Field("mirroredRect", &UiRectSizeChanger::mirroredRect)
        .Field("relativeWidth", &UiRectSizeChanger::relativeWidth)
        .Field("relativeHeight", &UiRectSizeChanger::relativeHeight);
}

void UiRectSizeChanger::Start() {
    // Sizing once without a test also fills lastSize before Update compares against it.
    Resize();
}

void UiRectSizeChanger::Update() {
    if (engine::ui::RectTransform* m = mirroredRect.Get()) {
        const engine::Vector2 d = m->sizeDelta - lastSize;
        // Compares squared lengths, so changes below about 0.00001 units are ignored. Changing
        // relativeWidth or relativeHeight alone does not trigger a resize.
        if (d.x * d.x + d.y * d.y >= 9.9999994e-11f) {
            Resize();
        }
    }
}

void UiRectSizeChanger::Resize() {
    engine::ui::RectTransform* r = rect.Get();
    engine::ui::RectTransform* m = mirroredRect.Get();
    if (!r || !m) {
        return;
    }
    lastSize = m->sizeDelta;
    r->sizeDelta = m->sizeDelta + engine::Vector2(relativeWidth, relativeHeight);
}

void UIGridCellSizeFix::Update() {
    auto* grid = GetComponent<engine::ui::GridLayoutGroup>();
    auto* rect = GetComponent<engine::ui::RectTransform>();
    if (!grid || !rect) {
        return;
    }
    const float w = rect->sizeDelta.x;
    if (w > 0.0f) {
        // The cell approaches 330 as the rectangle widens: a width of 330 gives 320, and 660 gives
        // 325. The test above keeps a zero width out of the division.
        grid->cellSize.x = 330.0f - 3300.0f / w;
    }
}

void ObjectController::Describe(engine::FieldList<ObjectController>& f) {
    f.Method("Destroy", &ObjectController::Destroy).Method("Deactivate", &ObjectController::Deactivate);
}

void ObjectController::Destroy() {
    // Takes the whole game object, not just this component; Deactivate can be undone.
    engine::Object::Destroy(gameObject);
}

void ObjectController::Deactivate() {
    gameObject->SetActive(false);
}

} // namespace quillory
