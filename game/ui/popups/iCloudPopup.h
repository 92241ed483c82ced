#pragma once

#include "engine/core/Routine.h"
#include "game/ui/popups/PopupTemplate.h"

#include <optional>

namespace quillory {

// The cloud copy of the save record: save it or load it, each after a confirmation. The status
// line waits for the cloud's answer and tells a failure apart from success.
class iCloudPopup : public PopupTemplate {
public:
    // How long the status waits at least, so the player sees the request being made.
    static constexpr float MIN_STATUS_DELAY = 0.5f;

    engine::Ref<engine::ui::Button> loadButton;
    engine::Ref<engine::ui::Button> saveButton;
    engine::Ref<engine::GameObject> closeButton;
    engine::Ref<engine::GameObject> cancelButton;
    engine::Ref<engine::GameObject> confirmButton;
    engine::Ref<engine::ui::Text> iCloudDataText;
    engine::Ref<engine::ui::Text> iCloudStatusText;
    engine::Ref<engine::ui::Text> iCloudStatusConfirmText;
    bool isLoading = false;
    bool isSaving = false;

    static void Describe(engine::FieldList<iCloudPopup>& f);
    void Awake() override;
    void Show() override;
    void ExecuteLoad();
    void ExecuteSave();
    void ExecuteCancel();
    void ExecuteConfirm();
    void ExecuteHide();

    // A request is out and its answer not yet shown.
    bool IsWaiting() const { return waiting; }

private:
    engine::Routine IE_Load();
    engine::Routine IE_Save();
    void AskForConfirmation(bool loading);
    void ShowOutcome(bool ok, const char* successTerm);
    void SetDataLine();

    bool waiting = false;
    // The cloud's answer to the request out, once it has come.
    std::optional<bool> cloudOutcome;
};

} // namespace quillory
