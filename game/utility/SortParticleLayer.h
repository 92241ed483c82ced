#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

namespace quillory {

// Puts its particle system's renderer on the interface's sorting layer when it starts.
class SortParticleLayer : public engine::Component {
public:
    enum class SortLayers { ui = 0, uiparticle = 1 };

    SortLayers sortLayer = SortLayers::ui;

    static void Describe(engine::FieldList<SortParticleLayer>& f);
    void Start() override;
};

} // namespace quillory
