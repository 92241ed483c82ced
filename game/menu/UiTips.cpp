/*
 * Steps a stored index through a list of terms and redraws the label and both buttons from it.
 * Activation moves forward and wraps, while the buttons stop at either end. Each of these checks
 * for an empty list first, because ShowTip indexes the list unconditionally.
 */
#include "game/menu/UiTips.h"

#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/settings/GameSettings.h"

namespace quillory {

ENGINE_COMPONENT(UiTips);

namespace {

void ResetLook(engine::ui::Button* button) {
    if (!button) {
        return;
    }
    button->interactable = true;
    if (auto* animator = button->gameObject->GetComponent<engine::Animator>()) {
        animator->SetTrigger("Normal");
    }
}

} // namespace

void UiTips::Describe(engine::FieldList<UiTips>& f) {
    f.Field("text", &UiTips::text)
        .Field("buttonLeft", &UiTips::buttonLeft)
        .Field("buttonRight", &UiTips::buttonRight)
        .Field("localizedTips", &UiTips::localizedTips);
    f.Method("ExecuteButtonRight", &UiTips::ExecuteButtonRight)
        .Method("ExecuteButtonLeft", &UiTips::ExecuteButtonLeft);
}

// Callers write through this reference, changing the settings' field in place. Without a
// GameSettings instance, one static shared by all panels holds the index until the program ends.
int& UiTips::StoredTip() {
    static int withoutRecord = 0;
    GameSettings* hub = GameSettings::Instance();
    return hub ? hub->data.lastTip : withoutRecord;
}

int& UiTips::LastTip() {
    int& lastTip = StoredTip();
    if (lastTip < 0 || lastTip >= static_cast<int>(localizedTips.size())) {
        lastTip = 0;
    }
    return lastTip;
}

void UiTips::Activate() {
    // Without a tip there is nothing to show: the panel goes rather than showing an empty box.
    if (localizedTips.empty()) {
        gameObject->SetActive(false);
        return;
    }
    const int count = static_cast<int>(localizedTips.size());
    // A stored index outside the list (a shorter list than before) starts again at the first tip.
    int& lastTip = StoredTip();
    // Uses the raw index because LastTip would turn a stored 7 of 5 tips into 0, and the step
    // would then skip to 1. Here 7 gives 0, 3 gives 4 and 4 gives 0.
    lastTip = lastTip >= 0 && lastTip + 1 < count ? lastTip + 1 : 0;
    ShowTip();
}

// Enables even a button disabled at an end of the list; the next ShowTip sets both again from the
// index.
void UiTips::Deactivate() {
    ResetLook(buttonLeft.Get());
    ResetLook(buttonRight.Get());
}

void UiTips::ExecuteButtonRight() {
    if (localizedTips.empty()) {
        return;
    }
    int& lastTip = LastTip();
    if (lastTip + 1 < static_cast<int>(localizedTips.size())) {
        ++lastTip;
    }
    ShowTip();
}

void UiTips::ExecuteButtonLeft() {
    if (localizedTips.empty()) {
        return;
    }
    int& lastTip = LastTip();
    if (lastTip - 1 >= 0) {
        --lastTip;
    }
    ShowTip();
}

void UiTips::ShowTip() {
    const int i = LastTip();
    const int count = static_cast<int>(localizedTips.size());
    if (engine::ui::Text* label = text.Get()) {
        label->text.clear();
        label->term = localizedTips[static_cast<size_t>(i)];
    }
    // With 3 tips, index 2 disables right and index 0 disables left; a single tip disables both.
    if (buttonRight) {
        buttonRight->interactable = i + 1 < count;
    }
    if (buttonLeft) {
        buttonLeft->interactable = i - 1 >= 0;
    }
}

} // namespace quillory
