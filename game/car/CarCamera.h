#pragma once

#include "engine/core/Component.h"
#include "engine/core/Vector3.h"

namespace quillory {

// The follow camera's side of a car's hits, as the car calls it: the round camera fills these in.
class CarCamera : public engine::Component {
public:
    // Grows a hit offset that is shorter than 1.
    virtual void SetHitOffset(engine::Vector3 offset) { (void)offset; }
    // Ignored while a shake runs.
    virtual void StartCameraShake(float strength) { (void)strength; }
};

} // namespace quillory
