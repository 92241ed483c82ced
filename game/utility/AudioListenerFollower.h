#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

namespace quillory {

// The audio listener turns with the view: every frame it takes the main camera's rotation.
class AudioListenerFollower : public engine::Component {
public:
    engine::Ref<engine::Transform> camera;
    engine::Ref<engine::Transform> thisTransform;

    static void Describe(engine::FieldList<AudioListenerFollower>& f);
    void Start() override;
    void Update() override;
};

} // namespace quillory
