/*
 * Spends blueprints on the car or skin named in popupData. ExecuteYes checks the target against
 * the car table first, then takes the payment, and only then changes the table, saves it and
 * raises OnItemUnlocked. An unknown target closes the popup, while a refused payment leaves it
 * open, so the player can still answer No or try again.
 */
#include "game/ui/popups/UnlockItemPopup.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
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
    // A missing settings hub leaves cars null, so carKnown is false and the early return below
    // keeps the later uses of hub from running.
    CarPreferences* cars = hub ? hub->carPreferences.Get() : nullptr;
    const int car = popupData.carIndex;
    const bool carKnown = cars && cars->IsCarIndex(car);
    const bool forSkin = popupData.popupType == PopupType::UnlockItemCarSkin;
    const int skin = popupData.skinIndex;
    // carKnown is tested first because it guards the carSettings lookup; with 3 skins, indices 0
    // to 2 pass.
    const bool skinKnown =
        carKnown && skin >= 0 &&
        skin < static_cast<int>(cars->carSettings[static_cast<size_t>(car)].skinSettings.size());
    // For a whole car the skin index is not checked, so a value of -1 there does not block the
    // purchase.
    if (!carKnown || (forSkin && !skinKnown)) {
        // Blueprints paid for nothing would be lost.
        engine::Log::Error("UnlockItemPopup: car {} skin {} is not in the car table; nothing is unlocked",
                           car, skin);
        MusicManager::OneShot(MusicManager::SoundType::NoCoins);
        Hide();
        return;
    }
    // The store checked the balance when it asked, but it may have changed while this waited.
    if (!hub->UnlockForBlueprints(popupData.blueprints)) {
        if (MusicManager* music = MusicManager::Instance()) {
            music->PlaySound(MusicManager::SoundType::NoCoins);
        }
        return;
    }
    if (forSkin) {
        cars->carSettings[static_cast<size_t>(car)].skinSettings[static_cast<size_t>(skin)].state =
            SkinState::unlocked;
        cars->Save();
    } else {
        cars->UnlockCar(car);
        cars->CheckAndSetStates();
        hub->data.carIconNotification.show = false;
        cars->Save();
    }
    // Listeners run once the table has been changed and Save called.
    OnItemUnlocked.Invoke();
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
