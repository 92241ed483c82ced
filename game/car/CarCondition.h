#pragma once

namespace quillory {

class Car;

// A player car's fuel tank and health: fuel burns while it drives and refills over a few steps,
// a dry car coasts to a stop, hits wear it down, and smoke and fire show how worn it is.
class CarCondition {
public:
    explicit CarCondition(Car& car) : car(car) {}

    // One movement step of the tank: pending fuel flows in, fuel burns, the HUD's gauge follows and
    // an empty tank tells the round.
    void Burn(float dt);
    // Pending fuel, never more than the free room in the tank; ends a slow stop.
    void AddFuel(float value);
    void AddHealth(float healthToAdd);
    // One damaging hit; nothing while invincible.
    void AddDamage();
    // Eases the throttle and the speed limits towards zero.
    void StopCarSlowly(float dt);
    // Smoke from half health down, fire at none; neither while the car is invisible.
    void SmokeAndFire();

private:
    Car& car;
};

} // namespace quillory
