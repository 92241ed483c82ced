/*
 * Runs the show and hide sequence shared by the menu screens, with two flags that tell the caller
 * how far a hide has got.
 */
#include "game/menu/UiScreen.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace quillory {

void UiScreen::Describe(engine::FieldList<UiScreen>& f) {
    f.Method("AnimationDeactivated", &UiScreen::AnimationDeactivated);
}

void UiScreen::Activate() {
    gameObject->SetActive(true);
    isActivated = true;
    isDeactivating = false;
    animatorObject = transform;
    animator = gameObject->GetComponent<engine::Animator>();
    if (animator) {
        animator->SetBool("Visible", true);
    }
    ScreenActivation();
    SelectFocusOnScreen();
}

void UiScreen::Deactivate() {
    if (animator) {
        animator->SetBool("Visible", false);
    }
    ScreenDeactivation();
    // Set before the no-animator path below, because AnimationDeactivated clears the flag; set
    // afterwards, it would stay true on a screen already off.
    isDeactivating = true;
    if (!animator) {
        AnimationDeactivated();
    }
}

void UiScreen::AnimationDeactivated() {
    isActivated = false;
    isDeactivating = false;
    gameObject->SetActive(false);
}

} // namespace quillory
