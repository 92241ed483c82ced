/*
 * Runs the life of a single popup: Show makes it live and fades it in, Hide makes it inert and
 * starts the fade-out, and DeactivatePopup frees the queue and switches the object off. The
 * showing flag guards that cycle, and the manager is told at both closing steps. The remaining
 * helpers let derived popups find and change their parts without failing when one is missing.
 */
#include "game/ui/popups/PopupTemplate.h"

#include "engine/animation/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/ui/Controller.h"
#include "game/ui/popups/PopupManager.h"

namespace quillory {

ENGINE_COMPONENT(PopupTemplate);

void PopupTemplate::Describe(engine::FieldList<PopupTemplate>& f) {
    f.Field("startFocus", &PopupTemplate::startFocus)
        .Method("Show", &PopupTemplate::Show)
        .Method("Hide", &PopupTemplate::Hide)
        .Method("DeactivatePopup", &PopupTemplate::DeactivatePopup);
}

void PopupTemplate::Awake() {
    myRectTransform = GetComponent<engine::ui::RectTransform>();
    myAnimator = GetComponent<engine::Animator>();
    myCanvasGroup = GetComponent<engine::ui::CanvasGroup>();
    if (!myAnimator) {
        // Without its fades the popup still shows and hides, at once.
        ReportMissing("", "Animator");
    }
}

void PopupTemplate::Show() {
    showing = true;
    SetInert(false);
    if (engine::Animator* animator = myAnimator.Get()) {
        animator->SetBool("IsDailyBonus", false);
        // Clears a fade-out request still pending from an earlier Hide, which could otherwise
        // close the popup just as it opens. Hide does the reverse with FadeIn.
        animator->ResetTrigger("FadeOut");
        animator->SetTrigger("FadeIn");
    } else {
        // The manager leaves waiting popups at scale zero, so without a fade the popup must be
        // scaled up here to be visible.
        transform->SetLocalScale({1.0f, 1.0f, 1.0f});
    }
    if (!startFocus.empty()) {
        Focus(Child(startFocus));
    }
}

engine::GameObject* PopupTemplate::StartFocusObject() {
    return startFocus.empty() ? nullptr : Child(startFocus);
}

// Does nothing unless the popup is showing, so repeated calls notify the manager and start the
// fade-out once.
void PopupTemplate::Hide() {
    if (!showing) {
        return;
    }
    showing = false;
    SetInert(true);
    if (PopupManager* manager = PopupManager::Instance()) {
        manager->PopupHiding(this);
    }
    if (engine::Animator* animator = myAnimator.Get()) {
        animator->ResetTrigger("FadeIn");
        animator->SetTrigger("FadeOut");
    } else {
        transform->SetLocalScale({0.0f, 0.0f, 0.0f});
        // With no animator there is no fade-out event to call this, and the queue would wait
        // forever.
        DeactivatePopup();
    }
    if (Controller* focus = Controller::Instance()) {
        focus->SelectFocusOnScreen();
    }
}

// Releases the queue; the next request is picked up by the manager's next poll, not from here.
void PopupTemplate::DeactivatePopup() {
    if (PopupManager* manager = PopupManager::Instance()) {
        manager->TryClearActualPopup(this);
    }
    gameObject->SetActive(false);
}

// Without a canvas group the controls keep taking input, so handlers must still check IsLive.
void PopupTemplate::SetInert(bool inert) {
    if (engine::ui::CanvasGroup* group = myCanvasGroup.Get()) {
        group->interactable = !inert;
        group->blocksRaycasts = !inert;
    }
}

// An empty path means the popup's own object, not an error.
engine::GameObject* PopupTemplate::Child(std::string_view path) {
    if (path.empty()) {
        return gameObject;
    }
    if (engine::Transform* found = transform->Find(path)) {
        return found->gameObject;
    }
    ReportMissing(path, "child");
    return nullptr;
}

void PopupTemplate::ReportMissing(std::string_view path, std::string_view what) {
    // The kind is part of the key: "child:Panel" and "component:Panel" are each logged once,
    // however often the part is asked for.
    const std::string key = std::string(what) + ":" + std::string(path);
    if (!reported.insert(key).second) {
        return;
    }
    // Named as its template, without the copy's suffix.
    std::string_view name = gameObject->name;
    if (constexpr std::string_view clone = "(Clone)"; name.ends_with(clone)) {
        name.remove_suffix(clone.size());
    }
    if (path.empty()) {
        engine::Log::Error("Popup {}: no {}", name, what);
    } else {
        engine::Log::Error("Popup {}: missing {} \"{}\"", name, what, path);
    }
}

void PopupTemplate::SetText(engine::ui::Text* text, const std::string& value) {
    if (text) {
        // Literal text replaces a term set earlier, so the term is cleared with it.
        text->term.clear();
        text->text = value;
    }
}

void PopupTemplate::SetTerm(engine::ui::Text* text, const std::string& term) {
    if (text) {
        text->term = term;
    }
}

void PopupTemplate::SetActive(engine::GameObject* go, bool active) {
    if (go) {
        go->SetActive(active);
    }
}

void PopupTemplate::SetInteractable(engine::ui::Button* button, bool interactable) {
    if (button) {
        button->interactable = interactable;
    }
}

void PopupTemplate::Focus(engine::GameObject* go) {
    // Through the focus manager, which remembers it for restoring and keeps touch builds unfocused.
    Controller::SetSelectedObject(go);
}

void PopupTemplate::Click() {
    if (MusicManager* music = MusicManager::Instance()) {
        music->PlaySound(MusicManager::SoundType::Click);
    }
}

} // namespace quillory
