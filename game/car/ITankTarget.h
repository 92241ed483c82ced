#pragma once

#include "engine/core/Event.h"

namespace engine {
class GameObject;
} // namespace engine

namespace quillory {

// What a tank's turret asks of a car it may aim at. Police cars and route cars live a floor above
// the player car and answer it; a car without it is always fair game, at the lowest rank.
class ITankTarget {
public:
    virtual ~ITankTarget() = default;
    // A frozen police car or a painted route car is left alone.
    virtual bool MayBeAimedAt() const = 0;
    // Among the police in range the highest rank is aimed at: the police car's vehicle type.
    virtual int AimRank() const { return 0; }

    // Raised with a police car's object when it wakes. The round makes the player's car, and a tank
    // starts its turret, before the level spawns its police, so a tank learns of them this way.
    static inline engine::Event<engine::GameObject&> policeAppeared;
};

} // namespace quillory
