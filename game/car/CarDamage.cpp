// The car's fuel tank, health and damage effects.
#include "engine/core/Mathf.h"
#include "engine/render/ParticleSystem.h"
#include "game/car/Car.h"
#include "game/core/GameControllerManager.h"
#include "game/core/IGameGui.h"
#include "game/settings/GameSettings.h"
#include "game/traffic/PathfindingCarFollow.h"
#include "game/traffic/PathfindingRandomRoam.h"
#include "game/traffic/RouteController.h"

#include <algorithm>

namespace quillory {

// Follows the same steps as CarCondition::Burn on the same fields, so a change to the rates or the
// order here has to be matched there to keep the two alike.
void Car::Fuel(float dt) {
    const float C = GameSettings::DELTA_TIME_COEFF;
    // A tenth of the pending fuel flows in per movement step, whatever the frame time.
    if (targetFuel > 0) {
        currentFuel += 0.1f * targetFuel;
        targetFuel -= 0.1f * targetFuel;
    }
    if (currentFuel > 0) {
        // Burning scales with the frame time, unlike the inflow above, and the clamp stops at an
        // empty or a full tank.
        currentFuel = engine::Mathf::Clamp(currentFuel - dt * C * fuelConsumption, 0.0f, fuelCapacity);
    }
    if (IGameGui* gui = GuiManager::Gui()) {
        // A car with no capacity shows an empty gauge instead of dividing by zero.
        gui->SetFuel(fuelCapacity > 0 ? currentFuel / fuelCapacity : 0.0f, playerID);
    }
    if (currentFuel <= 0) {
        if (IGameController* controller = GameControllerManager::Current()) {
            controller->OutOfFuel(this);
        }
    }
}

void Car::AddFuel(float value) {
    IGameGui* gui = GuiManager::Gui();
    if (gui && gui->OutOfGasActive()) {
        slowingDown = false;
        gui->SetOutOfGasState(false);
        targetAccelerate = 1;
        // The slow stop multiplies these limits down in place, so the originals are the only way
        // back to full speed.
        maxSpeed = maxSpeedOriginal;
        speedWhenSteering = speedWhenSteeringOriginal;
        // The traffic and police that slowed with the dry car drive on.
        if (!InTeamMatch()) {
            // CarCondition::AddFuel raises onRefuelledAfterRunningDry at this point; here the
            // traffic and police are found and restarted directly. The scene searches run only
            // when a dry car is refuelled outside a team match.
            if (RouteController* traffic = engine::Object::FindObjectOfType<RouteController>()) {
                traffic->RunAllTraffic();
            }
            for (PathfindingCarFollow* police : engine::Object::FindObjectsOfType<PathfindingCarFollow>()) {
                police->RestoreSpeed();
            }
            for (PathfindingRandomRoam* roaming :
                 engine::Object::FindObjectsOfType<PathfindingRandomRoam>()) {
                roaming->RestoreSpeed();
            }
        }
    }
    // Capacity 60 with 50 in the tank leaves room for 10, so 4 pending plus 20 more is cut to 10.
    targetFuel = engine::Mathf::Clamp(targetFuel + value, 0.0f, std::max(0.0f, fuelCapacity - currentFuel));
    isActive = true;
}

void Car::StopCarSlowly(float dt) {
    // A scaled step of 0.1 keeps nine tenths; one of 1 or more stops the car at once.
    const float keep = 1 - engine::Mathf::Clamp01(dt * GameSettings::DELTA_TIME_COEFF);
    targetAccelerate *= keep;
    maxSpeed *= keep;
    speedWhenSteering *= keep;
}

void Car::AddHealth(float healthToAdd) {
    health = std::min(health + healthToAdd, 1.0f);
    if (IGameGui* gui = GuiManager::Gui()) {
        gui->SetHealth(health, playerID);
    }
    SetEngineState(EngineStateType::Idle);
}

void Car::AddDamage() {
    if (isInvincible) {
        return;
    }
    // Single precision: fifty steps of 0.02 from 1 leave about 4e-7, not 0, so the fiftieth hit of
    // a 50-hit car leaves the engine and the fire one hit short of their zero-health state.
    health -= damageStep;
    if (health <= 0) {
        health = 0;
    }
    if (IGameGui* gui = GuiManager::Gui()) {
        gui->SetHealth(health, playerID);
    }
}

void Car::SmokeAndFire() {
    engine::ParticleSystem* smoke = smokeParticles.Get();
    engine::ParticleSystem* fire = fireParticles.Get();
    const auto turnOn = [](engine::ParticleSystem* system) {
        // Acts only on a change of state, so repeated calls do not restart a system that is
        // already emitting.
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
    if (health <= 0.5f && !isInvisible) {
        turnOn(smoke);
        if (health <= 0) {
            // Once lit, the fire goes out only when health rises above half or the car turns
            // invisible.
            turnOn(fire);
        }
        if (smoke) {
            // Health 0.25 gives an opacity of 0.65.
            smoke->main.startColor.a = 0.3f + 1.4f * (0.5f - health);
            smoke->main.startSize = engine::Mathf::Clamp01(1.5f - health) * startMinMaxSize.x;
        }
    } else {
        turnOff(smoke);
        turnOff(fire);
    }
}

} // namespace quillory
