/*
 * Works out a car's fuel, health and damage effects, keeping no state but a reference to the Car
 * whose fields it changes. AddFuel only raises targetFuel; Burn moves that into currentFuel step
 * by step, burns some and reports the level to the HUD and the round. AddHealth and AddDamage
 * change health, and the smoke and fire follow at the next SmokeAndFire call.
 */
#include "game/car/CarCondition.h"

#include "engine/core/Mathf.h"
#include "engine/render/ParticleSystem.h"
#include "game/car/Car.h"
#include "game/core/GameControllerManager.h"
#include "game/core/IGameGui.h"
#include "game/settings/GameSettings.h"

#include <algorithm>

namespace quillory {

void CarCondition::Burn(float dt) {
    const float C = GameSettings::DELTA_TIME_COEFF;
    // A tenth of the pending fuel flows in per movement step, whatever the frame time.
    if (car.targetFuel > 0) {
        // Both lines must use the same targetFuel, so the tank is filled before the pending amount
        // shrinks: 10 pending gives 1, then 0.9, then 0.81.
        car.currentFuel += 0.1f * car.targetFuel;
        car.targetFuel -= 0.1f * car.targetFuel;
    }
    if (car.currentFuel > 0) {
        car.currentFuel =
            engine::Mathf::Clamp(car.currentFuel - dt * C * car.fuelConsumption, 0.0f, car.fuelCapacity);
    }
    if (IGameGui* gui = GuiManager::Gui()) {
        gui->SetFuel(car.fuelCapacity > 0 ? car.currentFuel / car.fuelCapacity : 0.0f, car.playerID);
    }
    if (car.currentFuel <= 0) {
        if (IGameController* controller = GameControllerManager::Current()) {
            // Called on every dry step, not just the first.
            controller->OutOfFuel(&car);
        }
    }
}

void CarCondition::AddFuel(float value) {
    IGameGui* gui = GuiManager::Gui();
    if (gui && gui->OutOfGasActive()) {
        car.slowingDown = false;
        gui->SetOutOfGasState(false);
        car.targetAccelerate = 1;
        // StopCarSlowly scales the working limits down, so they can only be regained from the
        // stored originals.
        car.maxSpeed = car.maxSpeedOriginal;
        car.speedWhenSteering = car.speedWhenSteeringOriginal;
        if (!Car::InTeamMatch()) {
            Car::onRefuelledAfterRunningDry.Invoke(car);
        }
    }
    // With capacity 100, 80 in the tank and 15 pending, adding 10 leaves 20 pending, not 25. The
    // inner max keeps the upper bound from going negative.
    car.targetFuel = engine::Mathf::Clamp(car.targetFuel + value, 0.0f,
                                          std::max(0.0f, car.fuelCapacity - car.currentFuel));
    car.isActive = true;
}

void CarCondition::StopCarSlowly(float dt) {
    // A scaled step of 0.02 keeps 98 per cent, about 36 per cent after fifty steps. The clamp
    // stops a long step from turning the values negative.
    const float keep = 1 - engine::Mathf::Clamp01(dt * GameSettings::DELTA_TIME_COEFF);
    car.targetAccelerate *= keep;
    car.maxSpeed *= keep;
    car.speedWhenSteering *= keep;
}

void CarCondition::AddHealth(float healthToAdd) {
    car.health = std::min(car.health + healthToAdd, 1.0f);
    if (IGameGui* gui = GuiManager::Gui()) {
        gui->SetHealth(car.health, car.playerID);
    }
    car.SetEngineState(Car::EngineStateType::Idle);
}

void CarCondition::AddDamage() {
    if (car.isInvincible) {
        return;
    }
    // Single precision: fifty steps of 0.02 from 1 leave about 4e-7, not 0, so the fiftieth hit of
    // a 50-hit car leaves the engine and the fire one hit short of their zero-health state.
    car.health -= car.damageStep;
    if (car.health <= 0) {
        car.health = 0;
    }
    if (IGameGui* gui = GuiManager::Gui()) {
        gui->SetHealth(car.health, car.playerID);
    }
}

void CarCondition::SmokeAndFire() {
    engine::ParticleSystem* smoke = car.smokeParticles.Get();
    engine::ParticleSystem* fire = car.fireParticles.Get();
    const auto turnOn = [](engine::ParticleSystem* system) {
        if (system && !system->emission.enabled) {
            system->emission.enabled = true;
            system->Play();
        }
    };
    const auto turnOff = [](engine::ParticleSystem* system) {
        if (system && system->emission.enabled) {
            system->emission.enabled = false;
            system->Stop();
        }
    };
    if (car.health <= 0.5f && !car.isInvisible) {
        turnOn(smoke);
        if (car.health <= 0) {
            turnOn(fire);
        }
        if (smoke) {
            // Opacity rises from 0.3 at half health to 1 at none.
            smoke->main.startColor.a = 0.3f + 1.4f * (0.5f - car.health);
            smoke->main.startSize = engine::Mathf::Clamp01(1.5f - car.health) * car.startMinMaxSize.x;
        }
    } else {
        turnOff(smoke);
        turnOff(fire);
    }
}

} // namespace quillory
