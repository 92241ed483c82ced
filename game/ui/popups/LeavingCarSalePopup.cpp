/*
 * Puts a yes or no question in front of leaving the car offer. Yes rejects the offer and switches
 * to the lobby; No just closes the popup and leaves the offer untouched.
 */
#include "game/ui/popups/LeavingCarSalePopup.h"

#include "engine/core/ComponentRegistry.h"
#include "game/core/IMenuGui.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"

namespace quillory {

ENGINE_COMPONENT(LeavingCarSalePopup);

void LeavingCarSalePopup::Describe(engine::FieldList<LeavingCarSalePopup>& f) {
    f.Base<PopupTemplate>();
    f.Method("ExecuteYes", &LeavingCarSalePopup::ExecuteYes)
        .Method("ExecuteNo", &LeavingCarSalePopup::ExecuteNo);
}

void LeavingCarSalePopup::ExecuteYes() {
    if (!IsLive()) {
        return;
    }
    if (GameSettings* hub = GameSettings::Instance(); hub && hub->carPreferences) {
        // Rejected before the switch, so the lobby is requested with the offer already turned
        // down.
        hub->carPreferences->carSaleManager.RejectOffer();
    }
    if (IMenuGui* menu = MenuGuiManager::Menu()) {
        menu->SwitchToScreen(Screens::Lobby, LOBBY_SWITCH_DELAY);
    }
    Hide();
    Click();
}

void LeavingCarSalePopup::ExecuteNo() {
    if (!IsLive()) {
        return;
    }
    Hide();
    Click();
}

} // namespace quillory
