#include "game/ui/popups/UnlockItemPopup.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Text.h"
#include "game/audio/MusicManager.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"

namespace quillory {

ENGINE_COMPONENT(UnlockItemPopup);

void UnlockItemPopup::Describe(engine::FieldList<UnlockItemPopup>& f) {
    f.Base<PopupTemplate>();
    f.Method("ExecuteYes", &UnlockItemPopup::ExecuteYes).Method("ExecuteNo", &UnlockItemPopup::ExecuteNo);
}

void UnlockItemPopup::Awake() {
    PopupTemplate::Awake();
    price = ChildComponent<engine::ui::Text>("Panel/Price/Value");
}

void UnlockItemPopup::Show() {
    PopupTemplate::Show();
    SetText(price.Get(), std::to_string(popupData.blueprints));
}

void UnlockItemPopup::ExecuteYes() {
    if (!IsLive()) {
        return;
    }
    GameSettings* hub = GameSettings::Instance();
    CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    const int car = popupData.carIndex;
    const bool carKnown = cars && car >= 0 && car < static_cast<int>(cars->carSettings.size());
    // The store checked the balance when it asked, but it may have changed while this waited.
    if (!carKnown || !hub->UnlockForBlueprints(popupData.blueprints)) {
        if (MusicManager* music = MusicManager::Instance()) {
            music->PlaySound(MusicManager::SoundType::NoCoins);
        }
        return;
    }
    if (popupData.popupType == PopupType::UnlockItemCarSkin) {
        auto& skins = cars->carSettings[static_cast<size_t>(car)].skinSettings;
        if (popupData.skinIndex >= 0 && popupData.skinIndex < static_cast<int>(skins.size())) {
            skins[static_cast<size_t>(popupData.skinIndex)].state = SkinState::unlocked;
        }
        cars->Save();
    } else {
        cars->UnlockCar(car);
        cars->CheckAndSetStates();
        hub->data.carIconNotification.show = false;
        cars->Save();
    }
    Hide();
    Click();
}

void UnlockItemPopup::ExecuteNo() {
    if (!IsLive()) {
        return;
    }
    Hide();
    Click();
}

} // namespace quillory
