#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Ref.h"

namespace engine {
class Camera;
}

namespace quillory {

// Fits a camera's viewport to the safe area, centred, when calibration is on. Authored field:
// camera (object path of the camera it fits).
class OverscanCamera : public engine::Component {
public:
    engine::Ref<engine::Camera> camera;

    engine::Camera* GetCamera() const { return camera.Get(); }
    void Refresh();
    void Start() override;

    // A team match's start: when calibration is on, the main camera gets an adapter (or keeps the
    // one it has) fitted at once. Answers the adapter; none when calibration is off or there is no
    // main camera.
    static OverscanCamera* FitMainCamera();

    static void Describe(engine::FieldList<OverscanCamera>& f);
};

} // namespace quillory
