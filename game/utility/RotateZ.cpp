/*
 * Turns the object each frame in proportion to the frame's time, so the speed does not depend on
 * the frame rate: 15 degrees per second over 0.02 s gives 0.3 degrees.
 */
#include "game/utility/RotateZ.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace quillory {

ENGINE_COMPONENT(RotateZ);

void RotateZ::Describe(engine::FieldList<RotateZ>& f) {
    f.Field("rotateSpeed", &RotateZ::rotateSpeed);
}

void RotateZ::Update() {
    transform->Rotate(0, 0, rotateSpeed * engine::Time::deltaTime, engine::Space::Self);
}

} // namespace quillory
