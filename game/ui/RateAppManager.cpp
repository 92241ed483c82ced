#include "game/ui/RateAppManager.h"

#include "game/settings/GameSettings.h"

namespace quillory {

void RateAppManager::BoughtNewCar() {
    GameSettings* hub = GameSettings::Instance();
    if (!hub) {
        return;
    }
    SL_RateApp& rate = hub->data.rateApp;
    if (!rate.ratedUs && rate.showedAttempt1) {
        rate.boughtNewCar = true;
    }
}

} // namespace quillory
