/*
 * Moves and scales an element by two curves that share one clock, t. Awake records the resting
 * position and scale, which StopAnimation restores. StartAnimation sets running, without which
 * Update does nothing, and ReverseAnimation makes the clock run down. A forward run has no end of
 * its own and goes on until StopAnimation is called, while a reversed one stops itself when t
 * reaches zero.
 */
#include "game/utility/SimpleAnimation.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace quillory {

ENGINE_COMPONENT(SimpleAnimation);

void SimpleAnimation::Describe(engine::FieldList<SimpleAnimation>& f) {
    f.Field("reparentTo", &SimpleAnimation::reparentTo)
        .Field("lerpTo", &SimpleAnimation::lerpTo)
        .Field("lerpCurve", &SimpleAnimation::lerpCurve)
        .Field("scaleCurve", &SimpleAnimation::scaleCurve)
        .Field("duration", &SimpleAnimation::duration)
        .Field("reverse", &SimpleAnimation::reverse);
    f.Method("StartAnimation", &SimpleAnimation::StartAnimation);
    f.Method("ReverseAnimation", &SimpleAnimation::ReverseAnimation);
    f.Method("StopAnimation", &SimpleAnimation::StopAnimation);
}

engine::Vector2 SimpleAnimation::AnchoredPosition() const {
    if (engine::ui::RectTransform* rect = myRectTransform.Get()) {
        return rect->anchoredPosition;
    }
    const engine::Vector3 at = transform->localPosition();
    return {at.x, at.y};
}

void SimpleAnimation::SetAnchoredPosition(engine::Vector2 position) {
    if (engine::ui::RectTransform* rect = myRectTransform.Get()) {
        rect->anchoredPosition = position;
        return;
    }
    // Without a RectTransform the local position stands in, and its z is kept because the
    // animation is only two-dimensional.
    const engine::Vector3 at = transform->localPosition();
    transform->SetLocalPosition(engine::Vector3(position.x, position.y, at.z));
}

void SimpleAnimation::Awake() {
    myTransform = transform;
    myRectTransform = GetComponent<engine::ui::RectTransform>();
    origPos = AnchoredPosition();
    origScale = transform->localScale();
}

void SimpleAnimation::StartAnimation() {
    running = true;
    if (engine::Transform* to = reparentTo.Get()) {
        // Must be read before SetParent replaces it, as StopAnimation needs it to undo the move.
        originalParent = transform->parent();
        transform->SetParent(to, true);
    }
}

void SimpleAnimation::ReverseAnimation() {
    reverse = true;
    // Starts at the later curve end so that neither curve is cut short: ends of 1 and 1.5 give t =
    // 1.5. Running is left alone, so this plays only if StartAnimation came first.
    t = std::max(lerpCurve.EndTime(), scaleCurve.EndTime());
}

void SimpleAnimation::StopAnimation() {
    running = false;
    if (reparentTo) {
        transform->SetParent(originalParent.Get(), true);
    }
    // Position and scale are relative to the parent, so they are written after the original parent
    // is back.
    SetAnchoredPosition(origPos);
    transform->SetLocalScale(origScale);
}

void SimpleAnimation::Update() {
    if (!running) {
        return;
    }
    if (reverse && t <= 0) {
        StopAnimation();
        return;
    }
    const float along = engine::Mathf::Clamp01(lerpCurve.Evaluate(t));
    SetAnchoredPosition(origPos + (lerpTo - origPos) * along);
    const float s = scaleCurve.Evaluate(t);
    transform->SetLocalScale(engine::Vector3(s, s, 1));
    // Duration is the seconds per unit of curve time: at 2, a curve ending at 1.5 takes 3 seconds.
    // Zero would divide by zero, so it holds t still instead.
    const float step = duration != 0 ? engine::Time::deltaTime / duration : 0.0f;
    t += reverse ? -step : step;
}

} // namespace quillory
