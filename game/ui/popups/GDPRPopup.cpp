/*
 * Holds the start-up until the player agrees: the OK button records the consent and asks UiLoader
 * for the next scene, while the other button only shows the terms.
 */
#include "game/ui/popups/GDPRPopup.h"

#include "engine/core/ComponentRegistry.h"
#include "game/settings/GameSettings.h"
#include "game/ui/UiLoader.h"
#include "game/utility/Functions.h"

namespace quillory {

ENGINE_COMPONENT(GDPRPopup);

void GDPRPopup::Describe(engine::FieldList<GDPRPopup>& f) {
    f.Base<PopupTemplate>();
    f.Method("OnGDPROkayButton", &GDPRPopup::OnGDPROkayButton)
        .Method("OnGDPRToSButton", &GDPRPopup::OnGDPRToSButton);
}

void GDPRPopup::OnGDPROkayButton() {
    if (!IsLive()) {
        return;
    }
    if (GameSettings* hub = GameSettings::Instance()) {
        hub->data.gdprAccepted = true;
        // Saved before the next scene is requested, so the consent is already stored when loading
        // begins.
        hub->SaveAll();
    }
    Hide();
    if (UiLoader* loader = UiLoader::Instance()) {
        loader->LoadNextScene();
    }
}

void GDPRPopup::OnGDPRToSButton() {
    if (IsLive()) {
        Functions::ShowToS();
    }
}

void GDPRPopup::Hide() {
    PopupTemplate::Hide();
}

} // namespace quillory
