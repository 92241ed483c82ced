/*
 * Drives the cloud popup through its steps with isLoading, isSaving and waiting. Load or Save
 * picks a direction and brings up the confirm and cancel buttons; Confirm starts the matching
 * coroutine, which sends the request and waits for cloudOutcome; ShowOutcome then leaves the
 * status text and the close button. While waiting is set, choosing, cancelling and confirming are
 * ignored. Show returns the buttons and these flags to the first step.
 */
#include "game/ui/popups/iCloudPopup.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/text/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/online/iCloudSave.h"

#include <optional>

namespace quillory {

ENGINE_COMPONENT(iCloudPopup);

void iCloudPopup::Describe(engine::FieldList<iCloudPopup>& f) {
    f.Base<PopupTemplate>();
    f.Method("ExecuteLoad", &iCloudPopup::ExecuteLoad)
        .Method("ExecuteSave", &iCloudPopup::ExecuteSave)
        .Method("ExecuteCancel", &iCloudPopup::ExecuteCancel)
        .Method("ExecuteConfirm", &iCloudPopup::ExecuteConfirm)
        .Method("ExecuteHide", &iCloudPopup::ExecuteHide);
}

void iCloudPopup::Awake() {
    PopupTemplate::Awake();
    loadButton = ChildComponent<engine::ui::Button>("Panel/Load");
    saveButton = ChildComponent<engine::ui::Button>("Panel/Save");
    closeButton = Child("Panel/Close");
    cancelButton = Child("Panel/Cancel");
    confirmButton = Child("Panel/Confirm");
    iCloudDataText = ChildComponent<engine::ui::Text>("Panel/Data");
    iCloudStatusText = ChildComponent<engine::ui::Text>("Panel/Status");
    iCloudStatusConfirmText = ChildComponent<engine::ui::Text>("Panel/ConfirmText");
}

void iCloudPopup::SetDataLine() {
    iCloudSave* cloud = iCloudSave::Instance();
    // Without a cloud instance or a saved date the line ends in the translated NONE.
    std::optional<std::string> date = cloud ? cloud->GetiCloudSaveDate() : std::nullopt;
    SetText(iCloudDataText.Get(), engine::Localization::GetTranslation("iCLOUD DATA:") + " " +
                                      (date ? *date : engine::Localization::GetTranslation("NONE")));
}

void iCloudPopup::Show() {
    PopupTemplate::Show();
    isLoading = false;
    isSaving = false;
    waiting = false;
    SetActive(cancelButton.Get(), false);
    SetActive(confirmButton.Get(), false);
    SetActive(closeButton.Get(), false);
    SetActive(iCloudStatusText ? iCloudStatusText->gameObject : nullptr, false);
    SetActive(iCloudStatusConfirmText ? iCloudStatusConfirmText->gameObject : nullptr, false);
    // An earlier outcome may have hidden these two and an earlier choice disabled them, so both
    // are undone here.
    for (engine::ui::Button* button : {loadButton.Get(), saveButton.Get()}) {
        if (button) {
            button->gameObject->SetActive(true);
            button->interactable = true;
        }
    }
    SetDataLine();
}

void iCloudPopup::AskForConfirmation(bool loading) {
    if (!IsLive() || waiting) {
        return;
    }
    // Disabled rather than hidden: the two buttons stay in place but cannot switch direction while
    // the question is open.
    SetInteractable(loadButton.Get(), false);
    SetInteractable(saveButton.Get(), false);
    SetActive(cancelButton.Get(), true);
    SetActive(confirmButton.Get(), true);
    SetActive(iCloudStatusConfirmText ? iCloudStatusConfirmText->gameObject : nullptr, true);
    isLoading = loading;
    isSaving = !loading;
    Focus(cancelButton.Get());
}

void iCloudPopup::ExecuteLoad() {
    AskForConfirmation(true);
}

void iCloudPopup::ExecuteSave() {
    AskForConfirmation(false);
}

void iCloudPopup::ExecuteCancel() {
    if (!IsLive() || waiting) {
        return;
    }
    isLoading = false;
    isSaving = false;
    SetActive(cancelButton.Get(), false);
    SetActive(confirmButton.Get(), false);
    SetActive(closeButton.Get(), false);
    SetActive(iCloudStatusText ? iCloudStatusText->gameObject : nullptr, false);
    SetActive(iCloudStatusConfirmText ? iCloudStatusConfirmText->gameObject : nullptr, false);
    SetInteractable(loadButton.Get(), true);
    SetInteractable(saveButton.Get(), true);
    Focus(loadButton ? loadButton->gameObject : nullptr);
}

void iCloudPopup::ExecuteConfirm() {
    if (!IsLive() || waiting) {
        return;
    }
    // Both flags are false until a direction has been chosen, and then nothing starts.
    if (isLoading) {
        StartCoroutine(IE_Load());
    } else if (isSaving) {
        StartCoroutine(IE_Save());
    } else {
        return;
    }
    Click();
}

void iCloudPopup::ExecuteHide() {
    if (!IsLive()) {
        return;
    }
    Hide();
    Click();
}

// Last step of both coroutines. Load and Save end up hidden, so another request needs the popup to
// be shown again; successTerm is used only when ok.
void iCloudPopup::ShowOutcome(bool ok, const char* successTerm) {
    waiting = false;
    isLoading = false;
    isSaving = false;
    SetActive(closeButton.Get(), true);
    SetActive(saveButton ? saveButton->gameObject : nullptr, false);
    SetActive(loadButton ? loadButton->gameObject : nullptr, false);
    SetActive(cancelButton.Get(), false);
    SetActive(confirmButton.Get(), false);
    SetActive(iCloudStatusConfirmText ? iCloudStatusConfirmText->gameObject : nullptr, false);
    SetActive(iCloudStatusText ? iCloudStatusText->gameObject : nullptr, true);
    SetTerm(iCloudStatusText.Get(), ok ? successTerm : "CLOUD FAILED");
    Focus(closeButton.Get());
}

engine::Routine iCloudPopup::IE_Load() {
    waiting = true;
    // Emptied before the request goes out, so an old answer cannot end the wait below and an
    // answer given at once is kept.
    cloudOutcome.reset();
    engine::Ref<iCloudPopup> self(this);
    if (iCloudSave* cloud = iCloudSave::Instance()) {
        // The callback holds a Ref rather than a bare pointer, so an answer that comes after the
        // popup is destroyed finds null and is dropped.
        cloud->LoadFromCloud(false, [self](bool loaded) {
            if (iCloudPopup* popup = self.Get()) {
                popup->cloudOutcome = loaded;
            }
        });
    } else {
        // No cloud instance counts as a failed request, shown after the same minimum delay.
        cloudOutcome = false;
    }
    // An answer after 0.2 s is shown at about 0.5 s, one after 2 s on the next frame check. The
    // loop has no time limit, so it relies on the callback being called on failure too.
    co_await engine::WaitForSeconds(MIN_STATUS_DELAY);
    while (!cloudOutcome) {
        co_await engine::NextFrame{};
    }
    ShowOutcome(*cloudOutcome, "LOADED!");
}

engine::Routine iCloudPopup::IE_Save() {
    waiting = true;
    cloudOutcome.reset();
    engine::Ref<iCloudPopup> self(this);
    if (iCloudSave* cloud = iCloudSave::Instance()) {
        cloud->SaveToCloud([self](bool saved) {
            if (iCloudPopup* popup = self.Get()) {
                popup->cloudOutcome = saved;
            }
        });
    } else {
        cloudOutcome = false;
    }
    co_await engine::WaitForSeconds(MIN_STATUS_DELAY);
    while (!cloudOutcome) {
        co_await engine::NextFrame{};
    }
    const bool saved = *cloudOutcome;
    ShowOutcome(saved, "SAVED!");
    // The date on the data line was read before this save, so success reads it again; after a
    // failure the line stays as it was.
    if (saved) {
        SetDataLine();
    }
}

} // namespace quillory
