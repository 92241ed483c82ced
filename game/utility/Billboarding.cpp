/*
 * Turns objects towards the camera and enlarges mesh bounds, in two independent components.
 * Billboarding keeps a camera assigned beforehand, looks for the main one only in Start, and
 * rebuilds its rotation from the camera's position each frame. ExtrudeBoundaries does its work
 * once, in Start.
 */
#include "game/utility/Billboarding.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace quillory {

ENGINE_COMPONENT(Billboarding);
ENGINE_COMPONENT(ExtrudeBoundaries);

namespace {

// Brings each angle into the range from 0 up to 360, so -30 becomes 330.
engine::Vector3 Wrapped(engine::Vector3 angles) {
    return {engine::Mathf::Repeat(angles.x, 360), engine::Mathf::Repeat(angles.y, 360),
            engine::Mathf::Repeat(angles.z, 360)};
}

} // namespace

void Billboarding::Describe(engine::FieldList<Billboarding>& f) {
    f.Field("mainCameraTransform", &Billboarding::mainCameraTransform)
        .Field("mirrored", &Billboarding::mirrored)
        .Field("offsetRotation", &Billboarding::offsetRotation);
}

void Billboarding::Start() {
    myTransform = transform;
    if (!mainCameraTransform) {
        if (engine::Camera* main = engine::Camera::main()) {
            mainCameraTransform = main->transform;
        }
    }
}

void Billboarding::Update() {
    engine::Transform* view = mainCameraTransform.Get();
    if (!view) {
        return;
    }
    transform->LookAt(view->position());
    // Negates all three Euler angles: (10, 90, 0) becomes (350, 270, 0).
    if (mirrored) {
        transform->SetRotation(engine::Quaternion::Euler(Wrapped(-transform->eulerAngles())));
    }
    // The offset is added to the Euler angles axis by axis. LookAt sets the rotation afresh each
    // frame, so offsets do not pile up.
    transform->SetRotation(engine::Quaternion::Euler(Wrapped(transform->eulerAngles()) + offsetRotation));
}

void ExtrudeBoundaries::Start() {
    for (engine::MeshRenderer* renderer : GetComponents<engine::MeshRenderer>()) {
        engine::MeshFilter* filter = renderer->filter();
        if (!filter || !filter->sharedMesh) {
            continue;
        }
        std::shared_ptr<engine::Mesh> mesh = filter->mesh();
        // With a centre y of 1 and an extent y of 1 the top is 2, so k is 5.6 and each extent
        // grows by 5.6.
        const float k = 2.8f * (mesh->bounds.center.y + mesh->bounds.extents.y);
        mesh->bounds.extents += engine::Vector3(k, k, k);
    }
}

} // namespace quillory
