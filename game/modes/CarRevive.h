#pragma once

namespace quillory {

class Car;

// The revive the last-save offer and a rewarded video give the player's car: fuel (in the car's
// fuel units), and with repair a full repair. The one place the offer touches the car.
class CarRevive {
public:
    // 30 plus 0.3 times the claimed upgrades of the last-save fuel bonus.
    static float FuelAmount();
    static void Revive(Car* car, float fuel, bool repair);
    // What the latest revive gave, for the screens that show it.
    static inline float lastFuel = 0.0f;
    static inline int revives = 0;
};

} // namespace quillory
