/*
 * Fires triggers on a car card's animator. Both play methods test and restart the same
 * animationDelay, which Update counts down by frame time, so a highlight also holds back a tap
 * animation and the reverse.
 */
#include "game/menu/UiCarAnimator.h"

#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "game/menu/UiCarSelector.h"

#include <array>

namespace quillory {

ENGINE_COMPONENT(UiCarAnimator);

void UiCarAnimator::Describe(engine::FieldList<UiCarAnimator>& f) {
    f.Field("animator", &UiCarAnimator::animator).Field("carSelector", &UiCarAnimator::carSelector);
    f.Method("PlayAnimation", &UiCarAnimator::PlayAnimation)
        .Method("PlayHighlightAnimation", &UiCarAnimator::PlayHighlightAnimation)
        .Method("StartRandomAnimation", &UiCarAnimator::StartRandomAnimation);
}

void UiCarAnimator::Update() {
    // The last step may overshoot, say from 0.01 to -0.006; the play methods test for above zero,
    // so a negative rest counts as ready.
    if (animationDelay > 0.0f) {
        animationDelay -= engine::Time::deltaTime;
    }
}

void UiCarAnimator::PlayAnimation(int animationID) {
    if (animationDelay > 0.0f) {
        return;
    }
    static constexpr std::array<const char*, ANIMATION_COUNT> kTriggers{"Horn1", "Shake1", "Shrink",
                                                                        "Shrink2"};
    // The range test keeps the id inside the trigger table before it is used as an index.
    if (animationID >= 0 && animationID < ANIMATION_COUNT && animator) {
        animator->SetTrigger(kTriggers[static_cast<size_t>(animationID)]);
    }
    animationDelay = COOL_DOWN;
}

void UiCarAnimator::PlayHighlightAnimation() {
    if (animationDelay > 0.0f) {
        return;
    }
    if (animator) {
        animator->SetTrigger("Highlight");
    }
    animationDelay = COOL_DOWN;
}

} // namespace quillory
