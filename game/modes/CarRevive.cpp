#include "game/modes/CarRevive.h"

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
    // Refuelling lifts the dry car's slow stop and lets the traffic drive on.
    car->AddFuel(fuel);
    if (repair) {
        car->AddHealth(1.0f);
    }
}

} // namespace quillory
