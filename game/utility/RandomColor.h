#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

namespace engine {
class MeshRenderer;
}

namespace quillory {

// Gives its renderer's own material a random opaque "_Color" when it starts.
class RandomColor : public engine::Component {
public:
    engine::Ref<engine::MeshRenderer> myRenderer;

    static void Describe(engine::FieldList<RandomColor>& f);
    void Start() override;
};

} // namespace quillory
