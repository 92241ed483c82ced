/*
 * Moves the live pick-ups within reach of the car by a fraction of their remaining distance, so
 * they start fast and ease in.
 */
#include "game/pickups/CashOMagnet.h"

#include "engine/core/Mathf.h"
#include "engine/core/Transform.h"
#include "game/car/Car.h"
#include "game/pickups/Collectable.h"
#include "game/settings/AchievementsPreferences.h"
#include "game/settings/GameSettings.h"

namespace quillory {

void CashOMagnet::Pull(Car& car, float dt) {
    AchievementsPreferences* chain = AchievementsPreferences::Instance();
    const float bonus = chain ? chain->GetAchievementValue(AchievementType::magnetSizeBonus) : 0.0f;
    const float reach = 15 + 3 * bonus;
    // Clamping to 1 puts a pick-up exactly on the car after a long frame instead of past it. A
    // pull of 0.25 brings one from 8 units away to 6.
    const float pull = engine::Mathf::Clamp01(8 * dt * GameSettings::DELTA_TIME_COEFF);
    const engine::Vector3 at = car.transform->position();
    for (const engine::Ref<Collectable>& ref : car.allCollectables) {
        Collectable* c = ref.Get();
        if (!c) {
            continue;
        }
        const engine::Vector3 from = c->transform->position();
        if ((at - from).magnitude() < reach) {
            c->transform->SetPosition(from + (at - from) * pull);
        }
    }
}

} // namespace quillory
