#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

namespace quillory {

// A police car. Here only the switches the power-ups throw: frozen (it stands) and cop time (it
// looks civil and paints). The chase itself comes with the police.
class PathfindingCarFollow : public engine::Component {
public:
    bool isFrozen = false;
    bool isCopTime = false;

    static void Describe(engine::FieldList<PathfindingCarFollow>& f);

    void Freeze() { isFrozen = true; }
    void Unfreeze() { isFrozen = false; }
    void ActivateCopTime() { isCopTime = true; }
    void DeactivateCopTime() { isCopTime = false; }
};

} // namespace quillory
