#pragma once

#include "engine/core/Vector3.h"

namespace quillory {

// A car that something other than its body moves (a navigation agent, a route): its body's
// velocity says nothing, so it reports the way it moved itself. The player car asks it of the
// police car it hits.
class IHandDrivenCar {
public:
    virtual ~IHandDrivenCar() = default;
    // Per second, over the last frames.
    virtual engine::Vector3 GetVelocity() const = 0;
};

} // namespace quillory
