/*
 * Turns the reported fuel fractions into a blinking icon: Report moves lowFuel, and Loop reads it
 * on each tick to pick the colour. fuelWarningActive must be set before Loop first runs, because
 * it starts out false and the loop would end at once.
 */
#include "game/ui/game/FuelWarning.h"

#include "game/audio/MusicManager.h"
#include "game/core/GameStateManager.h"

namespace quillory {

void FuelWarning::Describe(engine::FieldList<FuelWarning>& f) {
    f.Field("fuelIcon", &FuelWarning::fuelIcon);
}

void FuelWarning::Report(float fraction) {
    // A fraction of exactly LOW_FUEL passes neither test and leaves the flag as it was.
    if (!lowFuel && fraction < LOW_FUEL) {
        lowFuel = true;
    } else if (lowFuel && fraction > LOW_FUEL) {
        lowFuel = false;
    }
}

engine::Routine FuelWarning::Loop() {
    const engine::Color red(1, 0, 0, 1);
    const engine::Color white(1, 1, 1, 1);
    while (fuelWarningActive) {
        if (!GameStateManager::gamePaused) {
            if (engine::ui::Image* icon = fuelIcon.Get()) {
                if (!lowFuel) {
                    icon->color = white;
                } else if (icon->color == red) {
                    icon->color = white;
                } else {
                    icon->color = red;
                    // The icon's own colour is the blink state, so the sound comes with each turn
                    // to red, on every second tick.
                    MusicManager::OneShot(MusicManager::SoundType::LowGas);
                }
            }
        }
        co_await engine::WaitForSeconds(1.0f);
    }
}

} // namespace quillory
