#pragma once

#include <cstddef>

namespace engine {
class GameObject;
} // namespace engine

namespace quillory {

// The cars a route keeps in circulation, in the order it sent them out: a tank with no police car
// near aims at the last unpainted one close by. The route controller, a floor above the player car,
// answers it.
class IRouteTraffic {
public:
    virtual ~IRouteTraffic() = default;
    virtual size_t SpawnedCarCount() const = 0;
    // Null for a car that is gone.
    virtual engine::GameObject* SpawnedCar(size_t index) const = 0;
};

} // namespace quillory
