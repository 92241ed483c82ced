#pragma once

#include "engine/core/FieldList.h"

namespace quillory {

// How a player car drives, authored on its template under these names. Speeds in world units per
// second, angles in degrees. The car keeps a copy as it started, so the power-ups that lend it
// another car's tuning can give its own back.
struct CarTuning {
    float fuelConsumption = 1;
    float fuelCapacity = 100;
    float power = 100;
    float maxSpeed = 30;
    float speedWhenSteering = 30;
    float accelerateLerp = 0.15f;
    // The car turns at 30 x steerStrength degrees per second at full steer.
    float steerStrength = 30;
    float steerLerp = 0.15f;
    float maxSlide = 0.15f;
    float slidePower = 0.15f;
    float maxLeanAngle = 15;
    float leanPower = 1;
    // Front-wheel angle per degree of steer angle.
    float extraSteer = 4.5f;
    float obstacleHitRecovery = 0.1f;
    float damageHitRecovery = 0.5f;

    static void Describe(engine::FieldList<CarTuning>& f) {
        f.Field("fuelConsumption", &CarTuning::fuelConsumption)
            .Field("fuelCapacity", &CarTuning::fuelCapacity)
            .Field("power", &CarTuning::power)
            .Field("maxSpeed", &CarTuning::maxSpeed)
            .Field("speedWhenSteering", &CarTuning::speedWhenSteering)
            .Field("accelerateLerp", &CarTuning::accelerateLerp)
            .Field("steerStrength", &CarTuning::steerStrength)
            .Field("steerLerp", &CarTuning::steerLerp)
            .Field("maxSlide", &CarTuning::maxSlide)
            .Field("slidePower", &CarTuning::slidePower)
            .Field("maxLeanAngle", &CarTuning::maxLeanAngle)
            .Field("leanPower", &CarTuning::leanPower)
            .Field("extraSteer", &CarTuning::extraSteer)
            .Field("obstacleHitRecovery", &CarTuning::obstacleHitRecovery)
            .Field("damageHitRecovery", &CarTuning::damageHitRecovery);
    }
};

} // namespace quillory
