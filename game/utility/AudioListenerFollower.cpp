/*
 * Copies the camera's rotation onto this object every frame and leaves its position alone. Start
 * looks the camera up once: a main camera replaces an assigned one, and without either Update does
 * nothing.
 */
#include "game/utility/AudioListenerFollower.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace quillory {

ENGINE_COMPONENT(AudioListenerFollower);

void AudioListenerFollower::Describe(engine::FieldList<AudioListenerFollower>& f) {
    f.Field("camera", &AudioListenerFollower::camera);
}

void AudioListenerFollower::Start() {
    if (engine::Camera* main = engine::Camera::main()) {
        camera = main->transform;
    }
    thisTransform = transform;
}

void AudioListenerFollower::Update() {
    if (engine::Transform* view = camera.Get()) {
        transform->SetRotation(view->rotation());
    }
}

} // namespace quillory
