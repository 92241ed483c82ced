#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector3.h"

namespace quillory {

// Turns to face the camera every frame (mirrored: the opposite way round), then by offsetRotation.
class Billboarding : public engine::Component {
public:
    engine::Ref<engine::Transform> mainCameraTransform;
    engine::Ref<engine::Transform> myTransform;
    bool mirrored = false;
    // Euler angles in degrees.
    engine::Vector3 offsetRotation;

    static void Describe(engine::FieldList<Billboarding>& f);
    void Start() override;
    void Update() override;
};

// Widens its meshes' bounds by 2.8 times their top height, so a shader that lifts or stretches
// the drawn shape is not culled by the box of the mesh as built.
class ExtrudeBoundaries : public engine::Component {
public:
    static void Describe(engine::FieldList<ExtrudeBoundaries>& f) { (void)f; }
    void Start() override;
};

} // namespace quillory
