#pragma once

#include "engine/core/Component.h"

namespace quillory {

// The native bridge of the start-up scene. On this machine there is no native plug-in to set up,
// so its one duty is to bring in the managers of the scene "Loader" on top of the start-up scene.
class AndroidPlugin : public engine::Component {
public:
    void Awake() override;
};

} // namespace quillory
