#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

namespace engine {
class MeshRenderer;
}

namespace quillory {

// The pulsing ring of a power-up pick-up: it contracts and fades in over 1 / speed seconds, then
// starts again. Its local x and y are the ring, its local z the height of the glow. The alpha
// goes on the renderer's shared material, so every pick-up of a type pulses together.
//
// Authored fields: the ones below, and renderer (path).
class PowerUpAura : public engine::Component {
public:
    engine::Transform* myTransform = nullptr;
    float minScale = 2;
    float maxScale = 3.55f;
    float minYScale = 5;
    float maxYScale = 15;
    float speed = 1;
    engine::Ref<engine::MeshRenderer> renderer;
    float minAlpha = 0;
    float maxAlpha = 0.6f;
    bool direction = false;
    float actualTime = 0;

    static void Describe(engine::FieldList<PowerUpAura>& f);
    void Awake() override;
    void Update() override;
};

} // namespace quillory
