#include "game/ui/game/CarRevive.h"

#include "game/car/Car.h"
#include "game/settings/AchievementsPreferences.h"

namespace quillory {

float CarRevive::FuelAmount() {
    float bonus = 0.0f;
    if (AchievementsPreferences* chain = AchievementsPreferences::Instance()) {
        bonus = chain->GetAchievementValue(AchievementType::lastSaveFuelBonus);
    }
    return 30.0f + 0.3f * bonus;
}

void CarRevive::Revive(Car* car, float fuel, bool repair) {
    lastFuel = fuel;
    ++revives;
    if (!car) {
        return;
    }
    // The car's tank is not modelled yet; a revive lifts the dry car's slow stop.
    car->slowingDown = false;
    if (repair) {
        car->health = 1.0f;
    }
}

} // namespace quillory
