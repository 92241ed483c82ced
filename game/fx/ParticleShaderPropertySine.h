#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

#include <string>
#include <vector>

namespace engine {
class MeshRenderer;
}

namespace quillory {

// Drives float properties of its renderer's own material with a slow sine between 0 and 1, one
// phase offset (seconds) per property, with a period of 1 / speed seconds.
class ParticleShaderPropertySine : public engine::Component {
public:
    std::vector<std::string> properties;
    engine::Ref<engine::MeshRenderer> ps;
    float speed = 0.1f;
    std::vector<float> sineOffsets;

    static void Describe(engine::FieldList<ParticleShaderPropertySine>& f);
    void Update() override;

    // The value a property with that offset takes at that game time.
    static float ValueAt(float time, float offset, float speed);
};

// Spins about its local up axis at speed degrees per second.
class Rotate : public engine::Component {
public:
    float speed = 2;
    engine::Ref<engine::Transform> myTransform;

    static void Describe(engine::FieldList<Rotate>& f);
    void Start() override { myTransform = transform; }
    void Update() override;
};

} // namespace quillory
