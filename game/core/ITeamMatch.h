#pragma once

#include "engine/core/Object.h"
#include "engine/core/Vector2.h"

#include <vector>

namespace quillory {

class Car;
class Collectable;

// What pick-ups and power-ups ask of a local team match's round controller.
class ITeamMatch {
public:
    virtual ~ITeamMatch() = default;
    // The cars of that team (1 colour, 2 grey) in slot order; slots without a car are left out.
    virtual std::vector<Car*> TeamCars(int team) const = 0;
    // Every match car's magnet pulls these.
    virtual void UpdateCachedCollectables(const std::vector<Collectable*>& cached) = 0;
    virtual void RequestGeneratePowerups(int team, int groupIndex,
                                         const std::vector<engine::Vector2>& positions) = 0;

    // The team match of the running round; nullptr outside one.
    static ITeamMatch* Current() { return engine::Object::FindObjectOfType<ITeamMatch>(); }
};

} // namespace quillory
