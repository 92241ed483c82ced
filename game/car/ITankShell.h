#pragma once

#include "engine/core/Vector3.h"

namespace quillory {

class MaskCamera;

// What a tank turret tells the shell it fires: the grid it paints and where it lands.
class ITankShell {
public:
    virtual ~ITankShell() = default;
    virtual void Aim(MaskCamera* grid, engine::Vector3 destination) = 0;
};

} // namespace quillory
