/*
 * Keeps the UI focus and the highlight look in step with whether a pad is in use. Update compares
 * the event system's selection with lastSelected: with a pad it restores a lost focus or adopts
 * one the player moved, and without one it clears the selection. When the pad state flips, it also
 * picks or clears the screen's focus and switches the outlines. Other code sets the focus through
 * SetSelectedObject, which records it in lastSelected so that Update will hold it.
 */
#include "game/ui/Controller.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/input/PlayerInput.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "game/core/IMenuGui.h"
#include "game/settings/BuildPreferences.h"
#include "game/ui/PadController.h"
#include "game/ui/UiLoader.h"
#include "game/ui/popups/PopupManager.h"
#include "game/ui/popups/PopupTemplate.h"

namespace quillory {

ENGINE_COMPONENT(Controller);

void Controller::Describe(engine::FieldList<Controller>& f) {
    f.Field("singlePlayerinput", &Controller::singlePlayerinput)
        .Field("canvasRootObjects", &Controller::canvasRootObjects);
}

bool Controller::IsEnabled() {
    return PadController::IsPadEnabled();
}

namespace {

bool EditingField(const engine::GameObject* selected) {
    const engine::ui::InputField* field = engine::ui::InputField::Editing();
    // True only when the field being typed into is the selected object itself.
    return field && field->gameObject == selected;
}

} // namespace

engine::GameObject* Controller::selectedObject() {
    engine::ui::EventSystem* events = engine::ui::EventSystem::current();
    return events ? events->currentSelectedGameObject() : nullptr;
}

void Controller::SetSelectedObject(engine::GameObject* selection) {
    const BuildPreferences* profile = BuildPreferences::Instance();
    // A real selection needs a build profile with gamePad set, while null always passes, so the
    // focus can be dropped on any build.
    if (selection && !(profile && profile->gamePad)) {
        return;
    }
    if (engine::ui::EventSystem* events = engine::ui::EventSystem::current()) {
        events->SetSelectedGameObject(selection);
    }
    // Recorded even when there is no event system yet, so Update can apply it once one exists and
    // a pad is enabled.
    lastSelected = selection;
}

// Leaves lastSelected alone, unlike SetSelectedObject with null, so the old focus can come back
// with the pad.
void Controller::ClearFocus() {
    if (engine::ui::EventSystem* events = engine::ui::EventSystem::current()) {
        events->SetSelectedGameObject(nullptr);
    }
}

void Controller::SelectFocusOnScreen() {
    // A shown popup keeps the focus (the control it last focused, else its first), so a pad
    // plugged in under it cannot press the screen behind.
    if (PopupManager* popups = PopupManager::Instance(); popups && popups->IsShowingPopUp()) {
        // If no popup object is returned, the choice falls through to the screen below.
        if (PopupTemplate* popup = popups->GetActualPopup()) {
            engine::GameObject* last = lastSelected.Get();
            const bool onPopup = last && last->transform->IsChildOf(popup->transform);
            SetSelectedObject(onPopup ? last : popup->StartFocusObject());
            return;
        }
    }
    const UiLoader* loader = UiLoader::Instance();
    if (!loader) {
        return;
    }
    // Only the menu and the lobby choose a focus here. In other scenes the selection stays as it
    // is.
    if (loader->sceneLoaded == SceneType::Menu) {
        if (IMenuGui* menu = MenuGuiManager::Menu()) {
            menu->SelectFocusOnScreen();
        }
    } else if (loader->sceneLoaded == SceneType::MpLobby) {
        OnLobbyFocus.Invoke();
    }
}

void Controller::SetAllowInputs(bool allow) {
    // Input reaches the UI by two routes, the pad controller and the event system's navigation, so
    // both are switched together.
    if (PadController* p = pad()) {
        p->isInputAllowed = allow;
    }
    if (engine::ui::EventSystem* events = engine::ui::EventSystem::current()) {
        events->sendNavigationEvents = allow;
    }
}

void Controller::SetIsEnabledOutline(bool enabled) {
    mIsEnabledOutline = enabled;
    SetOutlineVisibilityAtAllScene(enabled);
}

// Applies the stored state again, for controls added under the canvases since the last pass.
void Controller::UpdateOutlines() {
    SetOutlineVisibilityAtAllScene(mIsEnabledOutline);
}

void Controller::SetOutlineVisibilityAtAllScene(bool enabled) {
    // In touch mode a hovered or pressed-over button plays its normal state.
    const char* trigger = enabled ? "Highlighted" : "Normal";
    for (const engine::Ref<engine::GameObject>& root : canvasRootObjects) {
        engine::GameObject* go = root.Get();
        if (!go) {
            continue;
        }
        // Inactive children are included, so a panel hidden now has the right trigger when it is
        // shown.
        for (engine::ui::Selectable* s : go->GetComponentsInChildren<engine::ui::Selectable>(true)) {
            s->animationTriggers.highlightedTrigger = trigger;
        }
    }
}

bool Controller::isSelectable(const engine::ui::Selectable* selectable) {
    return selectable && selectable->gameObject && selectable->gameObject->activeInHierarchy() &&
           selectable->enabled && selectable->IsInteractable();
}

void Controller::SetPlayerInputActive(bool state) {
    if (engine::PlayerInput* input = singlePlayerinput.Get()) {
        input->enabled = state;
    }
}

void Controller::Awake() {
    padController = GetComponent<PadController>();
    mIsEnabledOutline = PadController::IsPadEnabled();
    SetOutlineVisibilityAtAllScene(mIsEnabledOutline);
}

void Controller::Update() {
    const bool gamepad = PadController::IsPadEnabled();
    engine::ui::EventSystem* events = engine::ui::EventSystem::current();
    engine::GameObject* current = events ? events->currentSelectedGameObject() : nullptr;
    if (events && gamepad) {
        engine::GameObject* last = lastSelected.Get();
        // A selection lost, say with a control that was closed, goes back to the last one. It is
        // then read again, because the comparison below needs what the event system really holds.
        if (!current && last) {
            events->SetSelectedGameObject(last);
        }
        current = events->currentSelectedGameObject();
        if (current != last) {
            if (!current) {
                events->SetSelectedGameObject(last);
            } else {
                // The player moved the focus.
                lastSelected = current;
            }
        }
    } else if (events && current && !EditingField(current)) {
        // Without a pad nothing keeps a focus, except a text field being typed into: losing the
        // selection would end its edit at once.
        events->SetSelectedGameObject(nullptr);
    }
    // Acts only on a change, because the outline pass walks all controls under the canvases. It
    // comes after the focus upkeep above, so the choice made by SelectFocusOnScreen has the last
    // word in this frame.
    if (gamepad != mIsEnabled) {
        mIsEnabled = gamepad;
        if (gamepad) {
            SelectFocusOnScreen();
            mIsEnabledOutline = true;
        } else {
            ClearFocus();
            mIsEnabledOutline = false;
        }
        SetOutlineVisibilityAtAllScene(gamepad);
    }
}

} // namespace quillory
