/*
 * Drives a three-button chooser: ExecuteButton takes the menu's input and starts a routine that
 * fades the buttons out, shows the look through the card's ChangeSkin, brings the two unchosen
 * buttons back and returns the input. The running flag goes with that input lock and tells
 * OnDisable whether there is a lock to undo. Init reaches the same end layout at once, without
 * fades or input changes.
 */
#include "game/menu/UiSkinAnimator.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "game/menu/UiManagerMenu.h"
#include "game/menu/UiStoreItemCar.h"

namespace quillory {

ENGINE_COMPONENT(UiSkinAnimator);

namespace {

engine::ui::CanvasGroup* GroupOf(engine::Transform* button) {
    return button ? button->gameObject->GetComponent<engine::ui::CanvasGroup>() : nullptr;
}

} // namespace

void UiSkinAnimator::Describe(engine::FieldList<UiSkinAnimator>& f) {
    f.Field("car", &UiSkinAnimator::car).Field("buttonTransforms", &UiSkinAnimator::buttonTransforms);
    f.Method("ExecuteButton", &UiSkinAnimator::ExecuteButton)
        .Method("Init", &UiSkinAnimator::Init)
        .Method("SetButtonPosition", &UiSkinAnimator::SetButtonPosition);
}

void UiSkinAnimator::SetMenuInput(bool allow) {
    if (UiManagerMenu* menu = UiManagerMenu::Instance()) {
        menu->SetAllowInputs(allow);
    }
}

void UiSkinAnimator::OnDisable() {
    if (running) {
        // Its routine stops with it and would never turn the input back on.
        engine::Log::Warning("UiSkinAnimator: switched off while choosing a skin; input is on again");
        running = false;
        SetMenuInput(true);
    }
}

void UiSkinAnimator::ExecuteButton(int button) {
    SetMenuInput(false);
    running = true;
    // A second press replaces the waiting routine, so one press's look is not applied after
    // another's.
    StopCoroutine("IE_ExecuteButton");
    StartCoroutine("IE_ExecuteButton", IE_ExecuteButton(button));
}

engine::Routine UiSkinAnimator::IE_ExecuteButton(int button) {
    // The chosen button fades too. At FADE_RATE 5 a full fade takes about 0.2 s, which fits in the
    // 0.3 s wait, so these fades are over before the opposite ones start on the same groups.
    for (const engine::Ref<engine::Transform>& t : buttonTransforms) {
        StartCoroutine(IE_ChangeAlpha(t.Get(), 0.0f));
    }
    co_await engine::WaitForSeconds(FADE_DELAY);
    // Button numbers are one above skin numbers: button 2 shows skin 1, and button 0 gives -1, the
    // car's own look.
    if (UiStoreItemCar* card = car.Get()) {
        card->ChangeSkin(button - 1);
    }
    for (size_t i = 0; i < buttonTransforms.size(); ++i) {
        if (static_cast<int>(i) != button) {
            StartCoroutine(IE_ChangeAlpha(buttonTransforms[i].Get(), 1.0f));
        }
    }
    // Moved while the buttons are still nearly transparent, so the jump to the new places is not
    // seen.
    SetButtonPosition(button);
    running = false;
    SetMenuInput(true);
}

engine::Routine UiSkinAnimator::IE_ChangeAlpha(engine::Transform* target, float toAlpha) {
    engine::ui::CanvasGroup* group = GroupOf(target);
    if (!group) {
        co_return;
    }
    // The direction is settled once. A group already at its target counts as falling, steps past
    // it, is clamped back and ends at once.
    const bool falling = group->alpha >= toAlpha;
    for (;;) {
        const float step = FADE_RATE * engine::Time::deltaTime;
        group->alpha += falling ? -step : step;
        if (falling ? group->alpha <= toAlpha : group->alpha >= toAlpha) {
            group->alpha = toAlpha;
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

// The row is the chosen button and the column the button being moved: choosing 1 puts button 0 at
// -260 and button 2 at 260. The chosen button keeps its place.
void UiSkinAnimator::SetButtonPosition(int button) {
    // x of the two other buttons for each chosen one.
    static constexpr float kPlaces[3][3] = {
        {0.0f, 260.0f, 440.0f}, {-260.0f, 0.0f, 260.0f}, {-440.0f, -260.0f, 0.0f}};
    if (button < 0 || button > 2) {
        return;
    }
    for (size_t i = 0; i < buttonTransforms.size() && i < 3; ++i) {
        engine::Transform* t = buttonTransforms[i].Get();
        if (!t) {
            continue;
        }
        if (static_cast<int>(i) != button) {
            const engine::Vector3 at = t->localPosition();
            t->SetLocalPosition({kPlaces[button][i], at.y, 0.0f});
        }
        if (engine::ui::CanvasGroup* group = GroupOf(t)) {
            // Zero alpha hides the chosen button but does not stop it catching taps, so its
            // raycasts go off as well.
            group->blocksRaycasts = static_cast<int>(i) != button;
        }
    }
}

// A selectedButton outside 0 to 2 shows all the buttons and leaves their places unchanged.
void UiSkinAnimator::Init(int selectedButton) {
    for (size_t i = 0; i < buttonTransforms.size(); ++i) {
        if (engine::ui::CanvasGroup* group = GroupOf(buttonTransforms[i].Get())) {
            group->alpha = static_cast<int>(i) == selectedButton ? 0.0f : 1.0f;
        }
    }
    SetButtonPosition(selectedButton);
}

} // namespace quillory
