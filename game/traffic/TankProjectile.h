#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"
#include "game/round/MaskCamera.h"

namespace quillory {

// A tank shell as the firing car sets it up: it paints with the car's mask camera where it lands.
class TankProjectile : public engine::Component {
public:
    engine::Ref<MaskCamera> maskCamera;

    engine::Vector3 DestinationPos() const { return destinationPos; }
    // Shells land on the ground: the height is always 0.2.
    void SetDestinationPos(engine::Vector3 value) {
        destinationPos = engine::Vector3(value.x, 0.2f, value.z);
    }

protected:
    engine::Vector3 destinationPos;
};

} // namespace quillory
