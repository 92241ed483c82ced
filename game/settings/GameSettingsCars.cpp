// The hub's car-icon badge: one pending notice that tells the menu which car just became cheaper to
// reach or affordable.

#include "engine/core/Log.h"
#include "game/settings/CarPreferences.h"
#include "game/settings/GameSettings.h"

namespace quillory {

void GameSettings::SetCarIconNotification(int index, CarState previousState, CarState currentState,
                                          bool hasEnoughtCoins) {
    if (CarPreferences* cars = carPreferences.Get(); cars && !cars->IsCarIndex(index)) {
        engine::Log::Warning("GameSettings: car badge for car {} ignored, the car table has {} cars", index,
                             cars->carSettings.size());
        return;
    }
    SL_CarIconNotification& pending = data.carIconNotification;
    if (pending.show) {
        // The same car reaching its price only adds the coins note to the pending badge.
        if (pending.index == index && pending.currentState == currentState && hasEnoughtCoins) {
            pending.hasEnoughtCoins = true;
            return;
        }
        // "Enough coins for an unlocked car" outranks everything until a store screen clears it.
        if (pending.previousState == CarState::unlocked) {
            return;
        }
        // An unlock gives way only to a later car's unlock.
        if (pending.previousState == CarState::earlyAccess && pending.currentState == CarState::unlocked) {
            if (previousState == CarState::earlyAccess && currentState == CarState::unlocked &&
                index > pending.index) {
                pending = SL_CarIconNotification(index, previousState, currentState, false);
            }
            return;
        }
    }
    pending = SL_CarIconNotification(index, previousState, currentState, hasEnoughtCoins);
}

} // namespace quillory
