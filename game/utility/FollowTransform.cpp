/*
 * Closes a share of the remaining distance to the target each frame: at 0.75, a gap of 8 units
 * becomes 2, then 0.5. Without a target the object stays where it is.
 */
#include "game/utility/FollowTransform.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"

namespace quillory {

ENGINE_COMPONENT(FollowTransform);

void FollowTransform::Describe(engine::FieldList<FollowTransform>& f) {
    f.Field("target", &FollowTransform::target).Field("lerpSpeed", &FollowTransform::lerpSpeed);
}

void FollowTransform::Update() {
    if (engine::Transform* to = target.Get()) {
        transform->SetPosition(engine::Vector3::Lerp(transform->position(), to->position(), lerpSpeed));
    }
}

} // namespace quillory
